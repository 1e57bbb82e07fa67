/*
 * Describes each workspace's record grid as a list of column definitions and a title, and turns
 * one of those grids into a list workbook. The column builders start from plain field columns and
 * pass them through small helpers, each of which switches one property. Lookup columns take their
 * code-to-name dictionaries from dm or from an already-run query. WriteListWorkbook picks the
 * builders, the record source and the exporter layout from the record kind of dm's current stage.
 * It wraps the table and columns in a list source and hands that source to the exporter, which
 * writes the file.
 */
#include "WorkspaceLists.h"

#include "DBGridEhToExcel.h"
#include "ListSource.h"
#include "app/KelvaraError.h"
#include "app/uSysEnv.h"
#include "db/CertificateKinds.h"
#include "db/MemTable.h"
#include "db/RecordKinds.h"
#include "db/dbOpt.h"

#include <QDir>
#include <QFileInfo>
#include <tuple>

namespace WorkspaceLists {

// Sorted by catalog name, so the catalog list comes out in name order; the other queries set no
// order.
const QString kCatalogSql = QStringLiteral("select * from sysgl_zjps_mljbxx a where 1=1 order by mlmc");
const QString kProcessSql = QStringLiteral("select * from sysgl_jhys_tgxmjbxx");
const QString kMemberSql = QStringLiteral("select * from sysgl_sbdwxx_xmzcy ");
const QString kUnitSql = QStringLiteral("select * from sysgl_sbdwxx_sbdwzzdcb");
const QString kMemberCatalogSql = QStringLiteral("select * from sysgl_zjps_mljbxx");

namespace {

// The five per-year budget fields, in year order; ProjectColumns indexes this array with 0..4, so
// its loop count and this array must keep the same length.
const char* const kYearFields[] = {"JFAP_1ND", "JFAP_2ND", "JFAP_3ND", "JFAP_4ND", "JFAP_5ND"};

// Each helper takes a column by value, changes one property and returns the copy, so the helpers
// nest around TGridColumn::Field, as in Unfiltered(RightAligned(...)).
TGridColumn Hidden(TGridColumn c)
{
    c.visible = false;
    return c;
}

TGridColumn Memo(TGridColumn c)
{
    c.memo = true;
    return c;
}

// Used on the name column of the process list, whose footer counts records, centred, instead of
// carrying the total label the other lists use.
TGridColumn Counted(TGridColumn c)
{
    c.footer = TFooterKind::Count;
    c.footerAlignment = Qt::AlignCenter;
    return c;
}

// Takes the column out of filtering; the project year columns and the later catalog columns use
// it.
TGridColumn Unfiltered(TGridColumn c)
{
    c.filterable = false;
    return c;
}

TGridColumn RightAligned(TGridColumn c)
{
    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

// The stage's name without "评审", as the process workspace names its stage.
QString StageName(const TDatabaseOpt& dm) { return QString(dm.g_jdname()).remove(QStringLiteral("评审")); }

} // namespace

// The name column carries the footer label and the budget columns carry sums, so the footer line
// reads as a totals row.
QVector<TGridColumn> ProjectColumns(TDatabaseOpt& dm)
{
    QVector<TGridColumn> cols;
    cols << TGridColumn::Field("XMMC", "项目名称", 240).WithFooterText(QStringLiteral("合计"));
    // Built property by property instead of with WithLookup: its names come from the catalog
    // memory table, values outside that list are allowed, and it drops down the named form instead
    // of a plain list.
    TGridColumn catalog = TGridColumn::Field("SSML", "所属目录", 160);
    catalog.hasLookup = true;
    catalog.lookup = LookupFromTable(dm.Sets.MemTblEh_catalog, "dm", "mc");
    catalog.listValuesOnly = false;
    catalog.dropDownForm = QStringLiteral("TDDFKyml");
    cols << catalog;
    cols << TGridColumn::Field("FGBM", "分管部门", 100).WithLookup(dm.Lookups.Qry_fgbm, "dm", "mc");
    cols << TGridColumn::Field("ZY", "专业", 100).WithLookup(dm.Lookups.Qry_zy, "dm", "mc");
    cols << TGridColumn::Field("ZYCDDW", "主要承担单位", 180);
    cols << TGridColumn::Field("XMFZR", "项目负责人", 90);
    cols << TGridColumn::Field("YJQZSJ_LXSJ", "研究起止时间|立项时间", 90);
    cols << TGridColumn::Field("YJQZSJ_JTSJ", "研究起止时间|结题时间", 90);
    cols << TGridColumn::Field("XMXZ", "项目性质", 90).WithLookup(dm.Lookups.Qry_xz, "dm", "mc");
    cols << TGridColumn::Field("XMJB", "项目级别", 90).WithLookup(dm.Lookups.Qry_jb, "dm", "mc");
    cols << Memo(TGridColumn::Field("XMJJJNDJDYQ", "项目简介及年度进度要求", 240));
    // The total is right-aligned, summed in the footer and read-only in the grid, unlike the year
    // columns that follow.
    TGridColumn total = RightAligned(TGridColumn::Field("JFAP_ZGSCalc", "经费安排|总概算", 90).WithSum());
    total.readOnly = true;
    cols << total;
    // The five budget years start with the work year; without a usable one they
    // are only numbered (the actions that write them refuse).
    const int year = dm.WorkYear();
    // Example: work year 2024 titles the columns 2024年度 through 2028年度 under 经费安排; a work year of
    // 0 or less gives 第1年度 through 第5年度.
    for (int i = 0; i < 5; ++i) {
        const QString title =
            QStringLiteral("经费安排|") + (year > 0 ? QString::number(year + i) + QStringLiteral("年度") : QStringLiteral("第%1年度").arg(i + 1));
        cols << Unfiltered(RightAligned(TGridColumn::Field(kYearFields[i], title, 80).WithSum()));
    }
    cols << TGridColumn::Field("XMLB", "项目类别", 90).WithLookup(dm.Lookups.Qry_lb, "dm", "mc");
    cols << TGridColumn::Field("ZTC", "主题词", 120);
    cols << TGridColumn::Field("BZ", "备注", 120);
    cols << Hidden(TGridColumn::Field("XMID", "XMID", 80));
    cols << Hidden(TGridColumn::Field("TYSHXYDM", "统一社会信用代码", 150));
    return cols;
}

QVector<TGridColumn> CatalogColumns(TDatabaseOpt& dm)
{
    QVector<TGridColumn> cols;
    cols << TGridColumn::Field("mlmc", "目录名称", 220).WithFooterText(QStringLiteral("合计"));
    cols << TGridColumn::Field("yjly", "研究领域", 110).WithLookup(dm.Lookups.Qry_yjly, "id", "yjlymc");
    cols << TGridColumn::Field("mlzy", "目录专业", 100).WithLookup(dm.Lookups.Qry_zy, "dm", "mc");
    cols << TGridColumn::Field("xtzd", "选题重点", 160).WithLookup(dm.Lookups.Qry_Xtzd, "id", "xtzd");
    // The five long text fields share width 200 and memo display, so they are added from one list.
    for (const auto& [field, title] : {QPair<const char*, const char*>{"yjmd", "研究目的"},
                                       {"jynr", "研究内容"},
                                       {"zyxnzb", "主要性能指标"},
                                       {"cgyy", "成果应用"},
                                       {"cgxs", "成果形式"}})
        cols << Memo(TGridColumn::Field(field, title, 200));
    cols << TGridColumn::Field("sbbm", "申报部门", 110).WithLookup(dm.Lookups.Qry_lsddw, "dm", "mc");
    cols << TGridColumn::Field("sbdw", "申报单位", 150);
    cols << TGridColumn::Field("kssj", "研究起止时间|开始时间", 90);
    // From the end-time column on, these catalog columns are excluded from filtering, except for
    // nature and the columns after it.
    cols << Unfiltered(TGridColumn::Field("jtsj", "研究起止时间|结题时间", 90));
    cols << Unfiltered(TGridColumn::Field("xmjb", "项目级别", 90).WithLookup(dm.Lookups.Qry_jb, "dm", "mc"));
    cols << Unfiltered(TGridColumn::Field("xmly", "项目来源", 100));
    cols << Unfiltered(TGridColumn::Field("xmlb", "项目类别", 90).WithLookup(dm.Lookups.Qry_lb, "dm", "mc"));
    cols << TGridColumn::Field("xmxz", "项目性质", 90).WithLookup(dm.Lookups.Qry_xz, "dm", "mc");
    cols << Memo(TGridColumn::Field("yjyq", "研究要求", 200));
    cols << RightAligned(TGridColumn::Field("mljf", "经费安排|目录经费", 90).WithSum());
    cols << TGridColumn::Field("mlnd", "经费安排|年度", 60);
    cols << TGridColumn::Field("fgbm", "分管部门", 100).WithLookup(dm.Lookups.Qry_fgbm, "dm", "mc");
    cols << Memo(TGridColumn::Field("bz", "备注", 150));
    cols << Hidden(TGridColumn::Field("id", "MLID", 80));
    return cols;
}

// No column of the process list sums; only the record count appears in the footer.
QVector<TGridColumn> ProcessColumns(TDatabaseOpt& dm)
{
    QVector<TGridColumn> cols;
    cols << Counted(TGridColumn::Field("xmmc", "项目名称", 220));
    cols << TGridColumn::Field("fgbm", "分管部门", 90).WithLookup(dm.Lookups.Qry_fgbm, "dm", "mc");
    cols << TGridColumn::Field("xmzy", "专业", 90).WithLookup(dm.Lookups.Qry_zy, "dm", "mc");
    cols << TGridColumn::Field("zycddw", "主要承担单位", 150);
    cols << TGridColumn::Field("dywcdw", "第一完成单位", 150);
    cols << TGridColumn::Field("lsddw", "隶属大单位", 110).WithLookup(dm.Lookups.Qry_lsddw, "dm", "mc");
    cols << TGridColumn::Field("xmfzr", "项目负责人", 80);
    cols << TGridColumn::Field("kyzddw", "科研指导单位", 120);
    cols << TGridColumn::Field("lxsj", "研究起止时间|立项时间", 90);
    cols << TGridColumn::Field("jtsj", "研究起止时间|结题时间", 90);
    cols << TGridColumn::Field("xmxz", "项目性质", 90).WithLookup(dm.Lookups.Qry_xz, "dm", "mc");
    cols << TGridColumn::Field("xmjb", "项目级别", 90).WithLookup(dm.Lookups.Qry_jb, "dm", "mc");
    cols << TGridColumn::Field("xmlb", "项目类别", 90).WithLookup(dm.Lookups.Qry_lb, "dm", "mc");
    cols << TGridColumn::Field("xmbh", "项目编号", 100);
    cols << Memo(TGridColumn::Field("bgsm", "变更说明", 200));
    cols << TGridColumn::Field("bgr", "变更人", 80);
    cols << TGridColumn::Field("bgsj", "变更时间", 90);
    cols << TGridColumn::Field("xmid", "XMID", 120);
    return cols;
}

// Takes its catalog dictionary from a query the caller has already run, not from dm;
// WriteListWorkbook passes the result of kMemberCatalogSql.
QVector<TGridColumn> MemberColumns(const TQuery& catalogs)
{
    QVector<TGridColumn> cols;
    cols << TGridColumn::Field("name", "姓名", 90).WithFooterText(QStringLiteral("合计"));
    for (const auto& [field, caption, width] : {std::tuple<const char*, const char*, int>{"lxfs", "联系方式", 110},
                                                {"sfzh", "身份证号", 150},
                                                {"zc", "职称", 80},
                                                {"xl", "学历", 70},
                                                {"age", "年龄", 50},
                                                {"zy", "专业", 90},
                                                {"sfzsmj", "身份证扫描件", 130},
                                                {"xlzssmj", "学历证书扫描件", 130},
                                                {"pyhtsmj", "聘用合同扫描件", 130},
                                                {"zczssmj", "职称证书扫描件", 130},
                                                {"sbjnzm", "社保缴纳证明", 130},
                                                {"rylx", "人员类型", 70},
                                                {"tyshxydm", "统一社会信用代码", 150}})
        cols << TGridColumn::Field(field, caption, width);
    // ssml shows the catalog's mlmc for the stored id; as with the project catalog column, the
    // lookup is set by hand instead of through WithLookup.
    TGridColumn ssml = TGridColumn::Field("ssml", "所属目录", 200);
    ssml.hasLookup = true;
    ssml.lookup = LookupFromQuery(catalogs, "id", "mlmc");
    cols << ssml;
    cols << TGridColumn::Field("gznd", "工作年度", 70);
    cols << Hidden(TGridColumn::Field("id", QString(), 80));
    return cols;
}

QVector<TGridColumn> UnitColumns()
{
    QVector<TGridColumn> cols;
    cols << TGridColumn::Field("dwxh", "单位序号", 60);
    cols << TGridColumn::Field("dwmc", "单位名称", 200).WithFooterText(QStringLiteral("合计"));
    for (const auto& [field, caption, width] : {std::tuple<const char*, const char*, int>{"dwbc", "单位别称", 100},
                                                {"tyshxydm", "统一社会信用代码", 150},
                                                {"fddbr", "法定代表人", 80},
                                                {"dwdz", "单位地址", 220},
                                                {"khyh", "开户银行", 150},
                                                {"zhmc", "帐户名称", 150},
                                                {"yhzh", "银行帐号", 150},
                                                {"lxr", "联系人", 70},
                                                {"lxdh", "联系电话", 110},
                                                {"dwxz", "单位性质", 90}})
        cols << TGridColumn::Field(field, caption, width);
    // Work year and id stay among the unit columns but are hidden in the grid.
    cols << Hidden(TGridColumn::Field("gznd", "工作年度", 70));
    cols << Hidden(TGridColumn::Field("id", QString(), 70));
    return cols;
}

// Each title starts with dm's work year text, so a work year of 2024 gives a title beginning
// 2024年度; only the unit title carries no year.
QString ProjectTitle(const TDatabaseOpt& dm) { return dm.g_Gznd() + QStringLiteral("年度Corvessa科研计划项目申报表"); }
QString CatalogTitle(const TDatabaseOpt& dm) { return dm.g_Gznd() + QStringLiteral("年度Corvessa科研目录申报表"); }
// The stage name, with 评审 removed, sits between the fixed parts of the title.
QString ProcessTitle(const TDatabaseOpt& dm)
{
    return dm.g_Gznd() + QStringLiteral("年度Corvessa科研项目") + StageName(dm) + QStringLiteral("申报表");
}
QString MemberTitle(const TDatabaseOpt& dm) { return dm.g_Gznd() + QStringLiteral("年度Corvessa科研项目组成员采集表"); }
QString UnitTitle() { return QStringLiteral("Talvenor开放研究项目申报单位信息采集"); }

// Queries project kinds whose name lacks 开放; open mode holds exactly when no such row comes back,
// an empty dictionary included.
bool IsOpenProject(TDatabaseOpt& dm) { return dm.RunSQL(QStringLiteral("select * from tbm_xmxz where mc not like '%开放%' ")).IsEmpty(); }

void ExportUnits(TDatabaseOpt& dm, TDBGridEhToExcel& exporter)
{
    QStringList selects;
    QVector<TTextItems> captions;
    // For each certificate kind in order, collects its list query and its captions paired with
    // widths as text (width 120 becomes "120"); the call below uses the first four of each, so
    // at() needs at least four kinds.
    for (const TCertificateKind& kind : CertificateKinds()) {
        selects << kind.ListSelect();
        TTextItems items;
        for (const TCertColumn& c : std::as_const(kind.listColumns))
            items.append({c.caption, QString::number(c.width)});
        captions << items;
    }
    exporter.SbdwExportToExcel(dm, selects.at(0), selects.at(1), selects.at(2), selects.at(3), captions.at(0), captions.at(1), captions.at(2),
                               captions.at(3));
}

void WriteListWorkbook(TDatabaseOpt& dm, const QString& file)
{
    // Refuses an existing file before anything is read, so an earlier workbook is never written
    // over.
    if (QFileInfo::exists(file))
        throw EKelvaraError(QStringLiteral("已存在文件（%1），请换一个文件名或先删除它。").arg(QDir::toNativeSeparators(file)));
    // own serves every kind except projects, which use dm's shared project table; table points at
    // whichever one is used, and own, as a local, outlives the source and the exporter.
    TMemTable own(&dm.UniConn);
    TMemTable* table = &own;
    QVector<TGridColumn> columns;
    QString title;
    int nameColumn = -1; // the review layouts that name each record themselves leave the name out
    std::function<void(TDBGridEhToExcel&)> layout;
    // Each case fills the same four things: the table (own with its query, or the project table),
    // the columns, the title, and the layout that calls the matching exporter method.
    switch (RecordKindOfStage(dm.g_jdKey()).kind) {
    case ERecordKind::Projects: {
        // The project columns title the budget years from the work year, so a work-year problem
        // stops the export before any column is built.
        if (!dm.WorkYearProblem().isEmpty())
            throw EKelvaraError(QStringLiteral("项目列表要按工作年度计算各年度经费的标题，暂时不能导出。\n") + dm.WorkYearProblem());
        table = &dm.Sets.MemTblEh_projs;
        columns = ProjectColumns(dm);
        title = ProjectTitle(dm);
        // Open mode is decided here and captured by value, so its query runs once, before writing
        // starts.
        const bool open = IsOpenProject(dm);
        layout = [open](TDBGridEhToExcel& e) { e.ExportToExcel(open); };
        break;
    }
    case ERecordKind::Catalog:
        own.SetSQL(kCatalogSql);
        columns = CatalogColumns(dm);
        title = CatalogTitle(dm);
        // Column 0 is the name column; the catalog and process layouts name each record
        // themselves, so the name is hidden in the source.
        nameColumn = 0;
        layout = [](TDBGridEhToExcel& e) { e.MlExportToExcel(); };
        break;
    case ERecordKind::ProcessProjects:
        own.SetSQL(kProcessSql);
        columns = ProcessColumns(dm);
        title = ProcessTitle(dm);
        nameColumn = 0;
        layout = [](TDBGridEhToExcel& e) { e.JdExportToExcel(); };
        break;
    case ERecordKind::Members:
        own.SetSQL(kMemberSql);
        // The member catalog dictionary is queried now, while the columns are built.
        columns = MemberColumns(dm.RunSQL(kMemberCatalogSql));
        title = MemberTitle(dm);
        layout = [](TDBGridEhToExcel& e) { e.XmcyExportToExcel(); };
        break;
    case ERecordKind::Units:
        own.SetSQL(kUnitSql);
        columns = UnitColumns();
        title = UnitTitle();
        // dm is captured by reference, which holds because layout runs before this function
        // returns.
        layout = [&dm](TDBGridEhToExcel& e) { ExportUnits(dm, e); };
        break;
    }
    // The shared project table may already be open with its current records and is then used as it
    // stands; own is opened here with its query.
    if (!table->Active())
        table->Open();
    // The name column is hidden on the source, not removed from the list, so column indexes keep
    // the builders' order.
    TListSource source(*table, columns);
    if (nameColumn >= 0)
        source.SetColumnVisible(nameColumn, false);
    TDBGridEhToExcel exporter;
    exporter.SetDBGridEh(&source);
    exporter.SetFileName(file);
    exporter.SetTitleName(title);
    exporter.FExpAll = true;
    // A stamp of the moment of writing, fourteen digits from year down to second.
    exporter.FDateTimeStamp = CurrentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    layout(exporter);
    // The result is checked on disk: if no file exists after the layout ran, the export counts as
    // failed.
    if (!QFileInfo::exists(file))
        throw EKelvaraError(QStringLiteral("列表未能写出：%1").arg(QDir::toNativeSeparators(file)));
}

} // namespace WorkspaceLists

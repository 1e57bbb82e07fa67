/*
 * Builds a sample program folder from a SampleOptions set. It creates the db/files and export
 * directories, copies the template document, creates a fresh SQLite database with the prepared
 * schema, and fills it with dictionaries, a three-level catalog and stage-dependent records, each
 * with its files on disk. Every random choice is drawn from one std::mt19937 seeded with
 * options.seed. Generator keeps lists built by earlier steps (catalog leaf ids and names,
 * organisation credit codes) that later steps read, so Catalog runs before the record steps and
 * Organisations before Members. Attach writes each file plus its tjl_files and tjl_filesMapping
 * rows and counts it toward the quota that WantDocument checks.
 */
#include "SampleDb.h"
#include "SampleDocuments.h"

#include "app/IdentifierCheck.h"
#include "db/SchemaResource.h"
#include "db/SqliteDb.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <random>

// Each stage is id, key and display name. Dictionaries writes every entry into tbm_psjd and looks
// up options.stage among the keys to find the stage id.
const SampleStage kSampleStages[] = {
    {"1", "dwcj", "单位信息采集阶段"}, {"2", "cycj", "项目成员信息采集阶段"}, {"3", "mlps", "目录评审阶段"}, {"4", "lxps", "立项评审阶段"},
    {"5", "ktbg", "开题报告阶段"},     {"6", "zqjc", "中期检查阶段"},         {"7", "jtys", "结题验收阶段"},
};
// The element count comes from sizeof, so it follows the array when stages are added or removed.
const int kSampleStageCount = int(sizeof(kSampleStages) / sizeof(kSampleStages[0]));

namespace {

using Rows = QList<QStringList>;

// Dictionary tables are code/name pairs written by Dictionaries. Records store only the code in
// column 0, except where a name in column 1 is picked on purpose.
const Rows kFgbm = {{"01", "科技处"}, {"02", "装备处"}, {"03", "计划处"}, {"04", "质量处"}, {"05", "信息化处"}};
const Rows kZy = {{"01", "机械工程"}, {"02", "电子信息"}, {"03", "材料科学与工程"}, {"04", "计算机软件"},
                  {"05", "化学工程"}, {"06", "生物医药"}, {"07", "能源动力"},       {"08", "土木工程"}};
const Rows kXmjb = {{"01", "重点项目"}, {"02", "一般项目"}, {"03", "青年项目"}};
const Rows kXmxz = {{"01", "基础研究"}, {"02", "应用研究"}, {"03", "技术开发"}, {"04", "开放研究"}};
const Rows kXmxzOpen = {{"01", "开放基金项目"}, {"02", "开放课题"}, {"03", "开放合作研究"}};
const Rows kXmlb = {{"01", "目录项目"}, {"02", "技术革新项目"}, {"03", "软科学项目"}};
const Rows kKymu = {{"01", "年度科研目录"}, {"02", "专项科研目录"}};
const Rows kDwjb = {{"01", "部级"}, {"02", "省级"}, {"03", "市级"}, {"04", "县级"}};
const Rows kDwlb = {{"01", "高等院校"}, {"02", "科研院所"}, {"03", "企业"}, {"04", "事业单位"}};
// dm, mc, lsdm, lsdm_parent
const Rows kDwls = {{"10", "中央单位", "10", ""},       {"1001", "部属高校", "1001", "10"}, {"1002", "部属科研院所", "1002", "10"},
                    {"20", "地方单位", "20", ""},       {"2001", "省属高校", "2001", "20"}, {"2002", "省属企业", "2002", "20"},
                    {"2003", "市属单位", "2003", "20"}, {"30", "其他单位", "30", ""}};
const Rows kDwgy = {{"01", "中央财政"}, {"02", "地方财政"}, {"03", "单位自筹"}};
const Rows kLsddw = {{"01", "第一研究院"}, {"02", "第二研究院"}, {"03", "第三研究院"}, {"04", "综合保障部"}};
const Rows kYjly = {{"01", "信息技术"}, {"02", "先进制造"}, {"03", "新材料"}, {"04", "能源与环境"}};
// id, xtzd, yjlyid
const Rows kXtzd = {{"0101", "人工智能与大数据应用", "01"}, {"0102", "网络与信息安全", "01"},    {"0201", "智能制造与数字化工艺", "02"},
                    {"0202", "精密加工与检测", "02"},       {"0301", "高性能结构材料", "03"},    {"0302", "功能材料与器件", "03"},
                    {"0401", "新能源与储能技术", "04"},     {"0402", "节能减排与环境治理", "04"}};
// Document type codes. Two-digit codes head a group and four-digit codes extend it, matching the
// ids used in kWdxx below.
const Rows kFtype = {{"01", "立项报告"},           {"0101", "立项报告(匿名版)"}, {"0102", "预算"},         {"0103", "其他"},
                     {"02", "承研单位资质调查表"}, {"0201", "质量保证体系认证"}, {"0202", "保密资质证书"}, {"0203", "其他文档"}};
const Rows kDwxz = {{"01", "国有企业"}, {"02", "民营企业"}, {"03", "事业单位"}, {"04", "高等院校"}};
const Rows kZslx = {{"01", "营业执照"}, {"02", "事业单位法人证书"}, {"03", "民办非企业单位登记证书"}};
const Rows kBmzs = {{"01", "一级保密资格证书"}, {"02", "二级保密资格证书"}, {"03", "三级保密资格证书"}};
const Rows kZzdj = {{"01", "一级"}, {"02", "二级"}, {"03", "三级"}};
const Rows kZlzs = {{"01", "质量管理体系认证证书"}, {"02", "环境管理体系认证证书"}, {"03", "职业健康安全管理体系认证证书"}};
// id, wdlx, wdsx, xmzt
const Rows kWdxx = {{"01", "立项报告", "1", "700501"},       {"0101", "立项报告(匿名版)", "2", "700501"}, {"0102", "预算", "3", "700501"},
                    {"0103", "其他", "4", "700501"},         {"02", "承研单位资质调查表", "1", "700509"}, {"0201", "质量保证体系认证", "2", "700509"},
                    {"0202", "保密资质证书", "3", "700509"}, {"0203", "其他文档", "4", "700509"},         {"03", "目录建议书", "1", "700502"},
                    {"0301", "目录论证报告", "2", "700502"}, {"04", "开题报告", "1", "700503"},           {"05", "中期检查报告", "1", "700504"},
                    {"06", "结题验收报告", "1", "700505"},   {"0601", "经费决算表", "2", "700505"}};

// The document type ids a stage's checklist expects. Dictionaries stores them as check rows, and
// the record steps attach documents of these types. Any stage not named here, such as ktbg or a
// caller's own process stage, falls through to {"04"}. dwcj and cycj get an empty list, so no
// check rows are written for them.
QStringList ChecklistOf(const QString& stage)
{
    if (stage == QLatin1String("lxps"))
        return {"01", "0101", "0102"};
    if (stage == QLatin1String("mlps"))
        return {"03", "0301"};
    if (stage == QLatin1String("dwcj") || stage == QLatin1String("cycj"))
        return {};
    if (stage == QLatin1String("zqjc"))
        return {"05"};
    if (stage == QLatin1String("jtys"))
        return {"06", "0601"};
    return {"04"};
}

// Fragments for fake names, places and titles. Pick joins them at random, so the results can
// repeat; Projects handles duplicate unit names itself.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                 "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
const char* const kGiven[] = {"伟", "芳",   "娜",   "敏",   "静",   "磊",   "强",   "洋",   "军",   "杰",   "涛",   "明",
                              "超", "秀英", "志强", "建华", "海燕", "晓东", "文博", "雪梅", "国庆", "立新", "宏伟", "丽华"};
const char* const kCities[] = {"北京",   "上海", "天津", "西安", "南京", "武汉", "成都", "长沙",
                               "哈尔滨", "沈阳", "合肥", "杭州", "广州", "重庆", "太原", "兰州"};
const char* const kUnitKinds[] = {"理工大学",       "工业大学",         "电子研究所",       "材料研究院",
                                  "精密机械研究所", "智能装备有限公司", "信息技术有限公司", "新能源科技股份有限公司"};
const char* const kMethods[] = {"基于深度学习的", "面向复杂环境的", "多源数据融合的", "高可靠", "低功耗", "基于数字孪生的", "轻量化", "自适应"};
const char* const kSubjects[] = {"装备故障诊断", "目标识别",     "结构健康监测", "电池管理系统", "复合材料成型工艺",
                                 "无线传感网络", "软件缺陷预测", "精密测量",     "热防护涂层",   "光纤传感"};
const char* const kSuffixes[] = {"关键技术研究", "方法研究", "系统研制", "试验验证", "应用研究"};
const char* const kTitles[] = {"教授", "研究员", "副教授", "副研究员", "高级工程师", "工程师", "讲师"};
const char* const kEducation[] = {"博士研究生", "硕士研究生", "大学本科", "大学专科"};

// One generator per sample. Run drives the steps in order, and the private steps share the random
// engine, the open database and the lists that later steps read.
class Generator {
public:
    // The options are held by reference, so they must outlive the generator. WriteSampleFolder
    // keeps them alive for the whole run.
    explicit Generator(const SampleOptions& o) : m_o(o), m_rng(o.seed) {}
    void Run();

private:
    // Uniform draw in [0, n-1], so n must be at least 1. For example, Rand(12) yields 0 to 11.
    int Rand(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // The template deduces the array length, so every fragment array can be passed without a size.
    // Strings are taken as UTF-8.
    template <size_t N> QString Pick(const char* const (&a)[N]) { return QString::fromUtf8(a[Rand(int(N))]); }
    QString Id(bool hyphens = true);
    QString Person() { return Pick(kSurnames) + Pick(kGiven); }
    // Eleven digits: "1", then a digit from 3 to 8, then nine zero-padded digits. For example,
    // draws of 2 and 12345 give 15000012345.
    QString Phone() { return QStringLiteral("1%1%2").arg(3 + Rand(6)).arg(Rand(1000000000), 9, 10, QLatin1Char('0')); }
    // A valid credit code; wrong: its check character is wrong.
    QString CreditCode(bool wrong = false);
    QString Date(int yearOffset, int month, int day) const;
    void Insert(const QString& table, const QStringList& cols, const QVariantList& values);
    void Dict(const QString& table, const QStringList& cols, const Rows& rows);
    void Dictionaries();
    void Catalog();
    void Projects();
    void ProcessProjects();
    void Organisations();
    void Members();
    void CatalogDocuments();
    // Attaches one real file to an owner under a document type.
    void Attach(const QString& owner, const QString& ftype, const QString& fname, const QString& fext);
    // Decides whether an optional checklist document is attached.
    bool WantDocument();
    QByteArray PdfContent(const QString& fileId);

    // The options are held by reference; see the constructor.
    const SampleOptions& m_o;
    std::mt19937 m_rng;
    SqliteDb m_db;
    // Absolute path of db/files/ with a trailing slash, set by Run before any Attach.
    QString m_store;
    // Ids of the catalog's leaf entries. Projects, process projects and members point at them, and
    // CatalogDocuments attaches to them.
    QStringList m_leaves;
    // Names of the leaves, in the same order as m_leaves.
    QStringList m_leafNames;
    // Credit codes of the organisations made so far. Members hand them out round-robin.
    QStringList m_orgCodes;
    // Files attached so far, counting every Attach call, including those not gated by
    // WantDocument.
    int m_attached = 0;
    int m_wanted = 0;
};

// Always draws 16 bytes, whether or not hyphens are wanted, so the draw count per id stays fixed.
// The bytes become 32 uppercase hex digits, split 8-4-4-4-12 when hyphens are wanted.
QString Generator::Id(bool hyphens)
{
    // Deterministic ids from the seed, in the program's GUID form.
    QByteArray bytes(16, 0);
    for (auto& b : bytes)
        b = char(Rand(256));
    QString hex = QString::fromLatin1(bytes.toHex()).toUpper();
    if (!hyphens)
        return hex;
    return hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20);
}

// The identifier with its last (check) character replaced by another one.
QString WrongCheck(QString valid)
{
    // A last character of '1' becomes '2' and anything else becomes '1', so the result always
    // differs from the valid code.
    valid.back() = valid.back() == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
    return valid;
}

// Builds an 18-character code: "91", a six-digit number, ten characters from the 31-character set,
// and then the last one overwritten by the check character. With wrong set, that check character
// is swapped for another.
QString Generator::CreditCode(bool wrong)
{
    static const QString chars = QStringLiteral("0123456789ABCDEFGHJKLMNPQRTUWXY");
    // Rand(540000) gives 0 to 539999, so the number runs from 110000 to 649999 and always has six
    // digits. Together with "91" this makes 8 characters, and the loop adds 10 more.
    QString code = QStringLiteral("91%1").arg(110000 + Rand(540000));
    // As many draws as characters, the last one replaced by the check character:
    // the rest of the sample stays the same for a seed.
    while (code.size() < 18)
        code += chars.at(Rand(int(chars.size())));
    // The check character is computed over the code as built and replaces the placeholder drawn
    // last.
    code.back() = TIdentifierCheck::CreditCodeCheckCharacter(code);
    return wrong ? WrongCheck(code) : code;
}

QString Generator::Date(int yearOffset, int month, int day) const
{
    // The year comes from options.year as a number, plus the offset. For example, Date(2, 12, 31)
    // is the last day of the year two after the sample year.
    return QDate(m_o.year.toInt() + yearOffset, month, day).toString(QStringLiteral("yyyy-MM-dd"));
}

void Generator::Insert(const QString& table, const QStringList& cols, const QVariantList& values)
{
    // One positional placeholder per column, so values must hold exactly one entry per column, in
    // column order.
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    m_db.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), marks.join(',')), values);
}

void Generator::Dict(const QString& table, const QStringList& cols, const Rows& rows)
{
    // Every string in a row is bound as-is, so each row must be as wide as cols.
    for (const QStringList& r : rows) {
        QVariantList v;
        for (const QString& s : r)
            v << s;
        Insert(table, cols, v);
    }
}

// Prepares the folder, then writes every row inside one transaction that is committed only after
// all steps have succeeded.
void Generator::Run()
{
    // The absolute path with a trailing slash lets the later paths be built by plain
    // concatenation.
    const QString root = QDir(m_o.folder).absolutePath() + '/';
    if (!QDir().mkpath(root + QStringLiteral("db/files")) || !QDir().mkpath(root + QStringLiteral("export")))
        throw std::runtime_error("cannot create the program folder");
    m_store = root + QStringLiteral("db/files/");
    const QString dbFile = root + QStringLiteral("db/drovik.db");
    // Removing the old database and template lets a rerun on the same folder start empty. It also
    // lets QFile::copy succeed, because QFile::copy does not overwrite an existing file.
    QFile::remove(dbFile);
    QFile::remove(root + QStringLiteral("db/template.doc"));
    if (!QFile::copy(QStringLiteral(":/data/template.doc"), root + QStringLiteral("db/template.doc")))
        throw std::runtime_error("cannot write db/template.doc");
    // A file copied out of Qt resources keeps the resource's read-only permission, so the owner is
    // given write access here.
    QFile::setPermissions(root + QStringLiteral("db/template.doc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    m_db.Open(dbFile, true);
    // In DELETE journal mode the rollback journal is removed after each transaction, so only
    // drovik.db remains in db/.
    m_db.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    CreatePreparedSchema(m_db);
    // All inserts share this transaction; it is committed at the end of Run.
    Transaction tr(m_db);
    Dictionaries();
    Catalog();
    // Dictionaries and the catalog are always written. Records depend on the stage, and any stage
    // other than lxps, mlps, dwcj and cycj gets process projects.
    if (m_o.withRecords) {
        const QString s = m_o.stage;
        if (s == QLatin1String("lxps"))
            Projects();
        else if (s == QLatin1String("mlps"))
            CatalogDocuments();
        else if (s == QLatin1String("dwcj"))
            Organisations();
        else if (s == QLatin1String("cycj")) {
            // Organisations come first so that m_orgCodes is filled before Members picks credit
            // codes from it.
            Organisations();
            Members();
        } else
            ProcessProjects();
        // Members can be added to any other stage. cycj is excluded because it already made them
        // above.
        if (m_o.membersInAnyStage && s != QLatin1String("cycj"))
            Members();
    }
    tr.Commit();
    m_db.Close();
}

// Fills the code tables, the stage table, the current stage's year row and its checklist.
void Generator::Dictionaries()
{
    const QStringList dmMc = {"dm", "mc"};
    Dict("tbm_fgbm", dmMc, kFgbm);
    Dict("tbm_zy", dmMc, kZy);
    Dict("tbm_xmjb", dmMc, kXmjb);
    // openProjects swaps the project-nature dictionary. Catalog and Projects make the same choice,
    // so the codes they store exist in this table.
    Dict("tbm_xmxz", dmMc, m_o.openProjects ? kXmxzOpen : kXmxz);
    Dict("tbm_xmlb", dmMc, kXmlb);
    Dict("tbm_kymu", dmMc, kKymu);
    Dict("tbm_dwjb", dmMc, kDwjb);
    Dict("tbm_dwlb", dmMc, kDwlb);
    Dict("tbm_dwls", {"dm", "mc", "lsdm", "lsdm_parent"}, kDwls);
    Dict("tbm_dwgy", dmMc, kDwgy);
    Dict("tbm_lsddw", dmMc, kLsddw);
    Dict("tbm_yjly", {"id", "yjlymc"}, kYjly);
    Dict("tbm_xtzd", {"id", "xtzd", "yjlyid"}, kXtzd);
    Dict("tbm_ftype", dmMc, kFtype);
    Dict("sbdwxx_dwxz", dmMc, kDwxz);
    Dict("Sbdwxx_zslx", dmMc, kZslx);
    Dict("Sbdwxx_bmzs", dmMc, kBmzs);
    Dict("Sbdwxx_zzdj", dmMc, kZzdj);
    Dict("Sbdwxx_zlzs", dmMc, kZlzs);
    Dict("sbdwxx_rylx", {"mc"}, {{"组长"}, {"组员"}});
    Dict("sbdwxx_xl", {"mc"}, {{"博士研究生"}, {"硕士研究生"}, {"大学本科"}, {"大学专科"}});
    Dict("sysgl_gcgl_wdxx", {"id", "wdlx", "wdsx", "xmzt"}, kWdxx);

    QString stageId;
    for (int i = 0; i < kSampleStageCount; ++i) {
        const SampleStage& s = kSampleStages[i];
        Insert("tbm_psjd", {"id", "dictkey", "dictvalue"}, {s.id, s.key, QString::fromUtf8(s.name)});
        if (m_o.stage == QLatin1String(s.key))
            stageId = s.id;
    }
    // options.stage matched no known key, so it is registered as a process-report stage with id 8.
    if (stageId.isEmpty()) {
        // A process-report stage of the caller's own naming.
        stageId = QStringLiteral("8");
        Insert("tbm_psjd", {"id", "dictkey", "dictvalue"}, {stageId, m_o.stage, QStringLiteral("过程检查阶段")});
    }
    // One row ties the sample year to the current stage id.
    Insert("sysgl_gcgl_jdcjgl", {"gznd", "psjd"}, {m_o.year, stageId});
    // Checklist rows are numbered 1, 2, … in the order ChecklistOf returns them.
    int n = 1;
    for (const QString& wdid : ChecklistOf(m_o.stage))
        Insert("sysgl_gcgl_jdwdzjb", {"id", "wdid"}, {QString::number(n++), wdid});
}

// Each root is a research field. Under it sit up to three directions, and under each direction sit
// leaf entries, filled root by root until catalogLeaves leaves exist. For example, with 400
// leaves: perRoot is 100, directions is 3 and here is 34. Roots 0 to 2 get 102 leaves each, and
// root 3 gets 34, 34 and 26.
void Generator::Catalog()
{
    // Three levels: research field → direction → catalog entry (the leaves that
    // projects and members point to).
    const int leaves = std::max(1, m_o.catalogLeaves);
    // One root per kYjly field: four.
    const int roots = int(kYjly.size());
    // Ceiling division. For example, 10 leaves over 4 roots gives 3.
    const int perRoot = (leaves + roots - 1) / roots;
    // Between one and three directions per root, even when only a single leaf is asked for.
    const int directions = std::max(1, std::min(3, perRoot));
    const QStringList cols = {"id",   "xh",   "yjly", "mlmc", "xtzd", "yjmd", "jynr", "zyxnzb", "cgyy", "cgxs", "sbbm", "sbdw", "kssj", "jtsj",
                              "mljf", "xmly", "xmlb", "xmjb", "sftg", "yjyq", "xmxz", "mlbh",   "mlyq", "mlnd", "mlzy", "pid",  "fgbm", "bz"};
    const Rows& xmxz = m_o.openProjects ? kXmxzOpen : kXmxz;
    int xh = 0;
    int made = 0;
    // Every loop also stops once made reaches leaves, so the last root may have fewer directions
    // and leaves, or none at all.
    for (int r = 0; r < roots && made < leaves; ++r) {
        const QString field = kYjly.at(r).at(1);
        const QString rootId = Id(false);
        // A root row fills only id, xh, yjly and mlmc. The rest is padded with nulls, except mlnd.
        QVariantList rootRow = {rootId, QString::number(++xh), kYjly.at(r).at(0), QStringLiteral("%1年度%2领域科研目录").arg(m_o.year, field)};
        // Padding to the column count keeps one value per column, as Insert requires.
        while (rootRow.size() < cols.size())
            rootRow << QVariant();
        rootRow[cols.indexOf("mlnd")] = m_o.year.toInt();
        Insert("sysgl_zjps_mljbxx", cols, rootRow);
        for (int d = 0; d < directions && made < leaves; ++d) {
            const QString dirId = Id(false);
            // kXtzd holds two topics per field, at r*2 and r*2+1. A third direction (d = 2)
            // therefore reuses the first topic, and only the number in its name differs.
            const QString topic = kXtzd.at(r * 2 + d % 2).at(1);
            QVariantList dirRow = {dirId, QString::number(++xh), kYjly.at(r).at(0), QStringLiteral("%1方向（%2）").arg(topic).arg(d + 1)};
            while (dirRow.size() < cols.size())
                dirRow << QVariant();
            // pid links a direction to its root, and each leaf's pid holds its direction's id.
            dirRow[cols.indexOf("pid")] = rootId;
            dirRow[cols.indexOf("mlnd")] = m_o.year.toInt();
            Insert("sysgl_zjps_mljbxx", cols, dirRow);
            // Leaves per direction, by ceiling division, so the directions of a root cover
            // perRoot.
            const int here = (perRoot + directions - 1) / directions;
            for (int e = 0; e < here && made < leaves; ++e, ++made) {
                const QString id = Id(false);
                const QString name = Pick(kMethods) + Pick(kSubjects) + Pick(kSuffixes);
                // Values follow cols one by one, 28 in all. mljf runs from 20 to 165 in steps of
                // 5. mlbh pads xh to four digits, so xh 7 becomes ML<year>-0007. Because xh counts
                // every row, roots and directions included, leaf numbers have gaps. xmlb draws
                // only the first two kXmlb codes.
                const QVariantList row = {id,
                                          QString::number(++xh),
                                          kYjly.at(r).at(0),
                                          name,
                                          kXtzd.at(r * 2 + d % 2).at(0),
                                          QStringLiteral("突破%1中的关键技术瓶颈，形成自主可控的技术方案。").arg(topic),
                                          QStringLiteral("开展%1的理论分析、方案设计、样机研制与试验验证。").arg(name),
                                          QStringLiteral("关键指标达到国内先进水平，可靠性不低于 0.95。"),
                                          QStringLiteral("成果可应用于%1等领域的型号研制。").arg(field),
                                          QStringLiteral("研究报告、样机、软件著作权、发明专利"),
                                          kLsddw.at(Rand(int(kLsddw.size()))).at(0),
                                          Pick(kCities) + Pick(kUnitKinds),
                                          Date(0, 7, 1),
                                          Date(2, 12, 31),
                                          double(20 + Rand(30) * 5),
                                          QStringLiteral("年度科研计划"),
                                          kXmlb.at(Rand(2)).at(0),
                                          kXmjb.at(Rand(int(kXmjb.size()))).at(0),
                                          1,
                                          QStringLiteral("研究周期两年，须提交研究报告并通过专家验收。"),
                                          xmxz.at(Rand(int(xmxz.size()))).at(0),
                                          QStringLiteral("ML%1-%2").arg(m_o.year).arg(xh, 4, 10, QLatin1Char('0')),
                                          QVariant(),
                                          m_o.year.toInt(),
                                          kZy.at(Rand(int(kZy.size()))).at(0),
                                          dirId,
                                          kFgbm.at(Rand(int(kFgbm.size()))).at(0),
                                          QString()};
                Insert("sysgl_zjps_mljbxx", cols, row);
                // Only leaves are recorded. Later steps read m_leaves, and Catalog always makes at
                // least one leaf, so the Rand(m_leaves.size()) calls there get n ≥ 1.
                m_leaves << id;
                m_leafNames << name;
            }
        }
    }
}

// A negative count means random presence. Otherwise documents are wanted until m_attached reaches
// the count, so zero yields none. Attach calls that bypass this check still use up the quota.
bool Generator::WantDocument()
{
    // Without a count every checklist document is there except about one in twelve,
    // so a check of the sample finds something to report.
    if (m_o.attachments < 0)
        return Rand(12) != 0;
    return m_attached < m_o.attachments;
}

// Objects 1 to 5 form the page. A sixth, unreferenced stream carries filler so the file grows to
// attachKiB KiB, with a minimum of 1 KiB.
QByteArray Generator::PdfContent(const QString& fileId)
{
    // A one-page PDF with a correct cross-reference table, padded by an unused
    // stream object up to the wanted size.
    const QByteArray text = "BT /F1 18 Tf 72 720 Td (Kelvara sample document " + fileId.toLatin1() + ") Tj ET";
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
    objects << "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // For example, attachKiB 200 gives a target of 204800 bytes.
    const qsizetype target = qsizetype(std::max(1, m_o.attachKiB)) * 1024;
    QByteArray filler;
    QByteArray out;
    // The length numbers and offsets grow with the filler; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        QList<QByteArray> all = objects;
        all << "<< /Length " + QByteArray::number(filler.size()) + " >>\nstream\n" + filler + "\nendstream";
        out = SampleDocuments::PdfFile(all, "1.4");
        const qsizetype missing = target - out.size();
        if (missing <= 0)
            break;
        const qsizetype want = filler.size() + missing;
        // Each SHA-256 hash adds 64 hex characters keyed by fileId and the current length, so
        // different files get different filler. The truncation then lands on the exact size.
        while (filler.size() < want)
            filler += QCryptographicHash::hash(fileId.toLatin1() + QByteArray::number(filler.size()), QCryptographicHash::Sha256).toHex();
        filler.truncate(want);
    }
    return out;
}

// Stores the file under m_store/<first two id characters>/<id><ext>. .txt files get a short text.
// Otherwise the file is a padded PDF, or, with realDocuments, a PDF six times in ten, a scanned
// JPEG three in ten and a .docx one in ten. The extension recorded is the one actually written.
void Generator::Attach(const QString& owner, const QString& ftype, const QString& fname, const QString& fext)
{
    const QString fileId = Id();
    const QString folder = m_store + fileId.left(2) + '/';
    QDir().mkpath(folder);
    QString ext = fext;
    QByteArray content;
    if (fext == QLatin1String(".txt")) {
        content = QStringLiteral("%1\r\n\r\n（示例文档，内容仅供演示。）\r\n").arg(fname).toUtf8();
    } else if (!m_o.realDocuments) {
        content = PdfContent(fileId);
    } else {
        const int kind = Rand(10);
        if (kind < 6) {
            // Real PDFs range from 30 to 149 KiB.
            content = SampleDocuments::Pdf(m_rng, fname, qsizetype(30 + Rand(120)) * 1024);
        } else if (kind < 9) {
            ext = QStringLiteral(".jpg");
            content = SampleDocuments::ScanJpeg(m_rng);
        } else {
            ext = QStringLiteral(".docx");
            // WriteDocx writes the file itself and content stays empty, which the check below
            // relies on.
            SampleDocuments::WriteDocx(m_rng, fname, folder + fileId + ext);
        }
    }
    // Writes every kind except a .docx that was already written to disk. A short write throws,
    // which leaves the transaction uncommitted.
    if (!content.isEmpty() || ext != QLatin1String(".docx")) {
        QFile f(folder + fileId + ext);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            throw std::runtime_error(("cannot write " + f.fileName()).toStdString());
    }
    // The file record and its link to the owner's id under the document type. Catalog documents,
    // for instance, are linked through the leaf ids in sysgl_zjps_mljbxx.
    Insert("tjl_files", {"FileID", "fname", "fext"}, {fileId, fname, ext});
    Insert("tjl_filesMapping", {"FileID", "ID", "ftype"}, {fileId, owner, ftype});
    ++m_attached;
}

// Display name of a kWdxx document type. An unknown id is returned unchanged.
QString WdxxName(const QString& id)
{
    for (const QStringList& r : kWdxx)
        if (r.at(0) == id)
            return r.at(1);
    return id;
}

// Writes units and then projects. Each project links to a random leaf and to a unit chosen
// round-robin, and gets its checklist documents. When options.attachments is positive, further
// "other" files are then spread over the projects in turn, each with a fresh ZZ type, until the
// quota is met.
void Generator::Projects()
{
    const QStringList unitCols = {"DWID", "CWDM", "dwmc", "dwjb", "dwlx", "dwls", "gydw", "dwdz", "dwld", "lxr", "lxdh", "tyshxydm", "bz"};
    QStringList unitIds, unitNames, unitCodes, unitCwdm;
    // A repeated random name gets a branch suffix. For example, a second 北京理工大学 at i = 3 becomes
    // 北京理工大学（4分部）.
    for (int i = 0; i < m_o.units; ++i) {
        const QString id = Id();
        QString name = Pick(kCities) + Pick(kUnitKinds);
        if (unitNames.contains(name))
            name += QStringLiteral("（%1分部）").arg(i + 1);
        // With wrongIdentifiers, only the first unit gets a credit code with a bad check
        // character.
        const QString code = CreditCode(m_o.wrongIdentifiers && i == 0);
        // Unit codes run CW100000, CW100001, … by index.
        const QString cwdm = QStringLiteral("CW%1").arg(100000 + i);
        // The affiliation skips index 0: 1 + Rand(size - 1) picks indices 1 to 7. The address uses
        // the first two characters of the unit name.
        Insert("tjl_dw", unitCols,
               {id, cwdm, name, kDwjb.at(Rand(int(kDwjb.size()))).at(0), kDwlb.at(Rand(int(kDwlb.size()))).at(0),
                kDwls.at(1 + Rand(int(kDwls.size()) - 1)).at(0), kDwgy.at(Rand(int(kDwgy.size()))).at(0),
                QStringLiteral("%1市科技路%2号").arg(name.left(2)).arg(1 + Rand(300)), Person(), Person(), Phone(), code, QString()});
        unitIds << id;
        unitNames << name;
        unitCodes << code;
        unitCwdm << cwdm;
        // Open projects also give each unit its qualification documents: types 02, 0201 and 0202,
        // each subject to WantDocument.
        if (m_o.openProjects) {
            for (const QStringList& w : kWdxx)
                if (w.at(3) == QLatin1String("700509") && w.at(0) != QLatin1String("0203") && WantDocument())
                    Attach(id, w.at(0), name + w.at(1), QStringLiteral(".pdf"));
        }
    }
    // 26 columns. The row below supplies 15 values, then the five yearly amounts, then six more.
    const QStringList cols = {"XMID",        "XH",          "XMMC", "SSML",        "FGBM", "ZY",       "ZYCDDW",   "XZDW",     "XMFZR",
                              "YJQZSJ_LXSJ", "YJQZSJ_JTSJ", "XMJB", "XMJJJNDJDYQ", "XMXZ", "JFAP_ZGS", "JFAP_1ND", "JFAP_2ND", "JFAP_3ND",
                              "JFAP_4ND",    "JFAP_5ND",    "XMNM", "XMLB",        "LXND", "ZTC",      "BZ",       "TYSHXYDM"};
    const Rows& xmxz = m_o.openProjects ? kXmxzOpen : kXmxz;
    const QStringList checklist = ChecklistOf(QStringLiteral("lxps"));
    QStringList projectIds;
    for (int i = 0; i < m_o.projects; ++i) {
        const QString id = Id();
        projectIds << id;
        const int leaf = Rand(int(m_leaves.size()));
        // Units are assigned round-robin, or -1 when there are none, which leaves the unit columns
        // empty and skips the mapping row.
        const int unit = unitIds.isEmpty() ? -1 : i % int(unitIds.size());
        double amounts[5];
        double total = 0;
        // Two or three funded years.
        const int years = 2 + Rand(2);
        for (int y = 0; y < 5; ++y) {
            // A funded year gets 5 to 44, plus 0 or 0.5; other years get 0. For example, years = 2
            // with [12.5, 30, 0, 0, 0] stores a total of 42.5, two amounts and three nulls.
            amounts[y] = y < years ? double(5 + Rand(40)) + 0.5 * Rand(2) : 0.0;
            total += amounts[y];
        }
        const QString name = Pick(kMethods) + Pick(kSubjects) + Pick(kSuffixes);
        QVariantList row = {id,
                            i + 1,
                            name,
                            m_leaves.at(leaf),
                            kFgbm.at(Rand(int(kFgbm.size()))).at(0),
                            kZy.at(Rand(int(kZy.size()))).at(0),
                            unit >= 0 ? unitNames.at(unit) : QString(),
                            unitNames.size() > 1 ? unitNames.at((unit + 1) % unitNames.size()) : QString(),
                            Person() + QStringLiteral("、") + Person(),
                            Date(0, 6, 1),
                            Date(years, 12, 31),
                            kXmjb.at(Rand(int(kXmjb.size()))).at(0),
                            QStringLiteral("本项目围绕%1开展研究。第一年完成方案论证与关键技术攻关；第二年完成样机研制与试验验证，提交研究报告。")
                                .arg(m_leafNames.at(leaf)),
                            xmxz.at(Rand(int(xmxz.size()))).at(0),
                            total};
        for (double a : amounts)
            row << (a == 0.0 ? QVariant() : QVariant(a));
        row << QString() << kXmlb.at(Rand(2)).at(0) << m_o.year << QStringLiteral("%1；可靠性").arg(Pick(kSubjects)) << QString()
            << (unit < 0 ? QString() : (m_o.openProjects ? unitCodes.at(unit) : unitCwdm.at(unit)));
        Insert("tjl_xm", cols, row);
        if (unit >= 0)
            Insert("tjl_xmMapping", {"XMID", "DWID"}, {id, unitIds.at(unit)});
        // lxps checklist documents (01, 0101 and 0102) are named after the type and the project.
        for (const QString& t : checklist)
            if (WantDocument())
                Attach(id, t, WdxxName(t) + QStringLiteral("-") + name, QStringLiteral(".pdf"));
    }
    // With an explicit count, the rest of the documents go to projects as "other" files.
    for (int i = 0; m_o.attachments > 0 && m_attached < m_o.attachments && !projectIds.isEmpty(); ++i)
        Attach(projectIds.at(i % projectIds.size()), QStringLiteral("ZZ") + Id(false), QStringLiteral("其他材料%1").arg(i + 1),
               QStringLiteral(".pdf"));
}

// Each catalog leaf gets the mlps checklist documents (03 and 0301), each subject to WantDocument,
// with the leaf id as owner.
void Generator::CatalogDocuments()
{
    const QStringList checklist = ChecklistOf(QStringLiteral("mlps"));
    for (int i = 0; i < m_leaves.size(); ++i)
        for (const QString& t : checklist)
            if (WantDocument())
                Attach(m_leaves.at(i), t, WdxxName(t) + QStringLiteral("-") + m_leafNames.at(i), QStringLiteral(".pdf"));
}

// Process-stage projects: one row in sysgl_jhys_tgxmjbxx per project, with the current stage's
// checklist documents. About one project in four carries a change request.
void Generator::ProcessProjects()
{
    // 24 columns. The braced list in the Insert below supplies 24 values in the same order.
    const QStringList cols = {"id",    "xmxh",  "xmbh",   "xmmc", "jfzgs", "gznd", "xmzt", "xmid", "fgbm", "xmzy", "zycddw", "dywcdw",
                              "lsddw", "xmfzr", "kyzddw", "xmxz", "xmjb",  "xmlb", "lxsj", "jtsj", "ssml", "bgr",  "bgsj",   "bgsm"};
    const QStringList checklist = ChecklistOf(m_o.stage);
    for (int i = 0; i < m_o.projects; ++i) {
        const QString id = Id(false);
        const QString name = Pick(kMethods) + Pick(kSubjects) + Pick(kSuffixes);
        const QString unit = Pick(kCities) + Pick(kUnitKinds);
        // Rand(4) == 0 gives roughly a quarter of the projects. Those projects fill bgr, bgsj and
        // bgsm and get an extra document.
        const bool changed = Rand(4) == 0;
        Insert("sysgl_jhys_tgxmjbxx", cols,
               {id,
                QString::number(i + 1),
                QStringLiteral("KY%1-%2").arg(m_o.year).arg(i + 1, 3, 10, QLatin1Char('0')),
                name,
                double(30 + Rand(120)),
                m_o.year.toInt() - 1,
                1,
                Id(),
                kFgbm.at(Rand(int(kFgbm.size()))).at(0),
                kZy.at(Rand(int(kZy.size()))).at(0),
                unit,
                unit,
                kLsddw.at(Rand(int(kLsddw.size()))).at(0),
                Person(),
                kLsddw.at(Rand(int(kLsddw.size()))).at(1),
                kXmxz.at(Rand(int(kXmxz.size()))).at(0),
                kXmjb.at(Rand(int(kXmjb.size()))).at(0),
                kXmlb.at(Rand(2)).at(0),
                Date(-1, 7, 1),
                Date(1, 12, 31),
                m_leaves.at(Rand(int(m_leaves.size()))),
                changed ? Person() : QString(),
                changed ? Date(0, 3, 1 + Rand(28)) : QString(),
                changed ? QStringLiteral("因关键器件供货周期延长，申请将结题时间顺延六个月。") : QString()});
        for (const QString& t : checklist)
            if (WantDocument())
                Attach(id, t, WdxxName(t) + QStringLiteral("-") + name, QStringLiteral(".pdf"));
        // The change request is attached whether or not WantDocument agrees, and it still counts
        // toward m_attached.
        if (changed)
            Attach(id, QStringLiteral("9009"), QStringLiteral("项目变更申请-") + name, QStringLiteral(".pdf"));
    }
}

// One sbdwzzdcb row per organisation, with its credit code collected for Members. Only the dwcj
// stage also gets documents, certificates and financial records for each organisation.
void Generator::Organisations()
{
    const QStringList cols = {"id",   "dwmc", "dwbc", "tyshxydm", "fddbr", "dwdz", "khyh", "zhmc",
                              "yhzh", "lxr",  "lxdh", "file",     "dwxz",  "gznd", "dwxh"};
    for (int i = 0; i < m_o.organisations; ++i) {
        const QString id = Id(false);
        const QString name = Pick(kCities) + Pick(kUnitKinds);
        // With wrongIdentifiers, only the first organisation's code has a bad check character.
        const QString code = CreditCode(m_o.wrongIdentifiers && i == 0);
        m_orgCodes << code;
        const bool docs = m_o.stage == QLatin1String("dwcj");
        const QString fileName = docs ? name + QStringLiteral("资质调查表") : QString();
        // The file column names the survey PDF only in dwcj, and stays empty otherwise.
        Insert("sysgl_sbdwxx_sbdwzzdcb", cols,
               {id, name, name.left(2) + name.right(2), code, Person(), QStringLiteral("%1市高新区创新大道%2号").arg(name.left(2)).arg(1 + Rand(500)),
                QStringLiteral("中国工商银行%1分行").arg(name.left(2)), name,
                QStringLiteral("62220%1").arg(Rand(1000000000), 14, 10, QLatin1Char('0')), Person(), Phone(),
                docs ? fileName + QStringLiteral(".pdf") : QString(), kDwxz.at(Rand(int(kDwxz.size()))).at(1), m_o.year, i + 1});
        if (!docs)
            continue;
        if (WantDocument())
            Attach(id, QStringLiteral("SBDW"), fileName, QStringLiteral(".pdf"));
        // About half the organisations also get a text list, under a freshly drawn type id.
        if (Rand(2) == 0)
            Attach(id, Id(false), name + QStringLiteral("近三年科研项目清单"), QStringLiteral(".txt"));
        // Adds a certificate row: a new id first, then the given values, the file name, the owning
        // organisation's id and the year, then any trailing columns. The PDF is attached with the
        // certificate id as both owner and type.
        auto cert = [&](const QString& table, const QStringList& c, QVariantList v, const QString& label, const QVariantList& after = {}) {
            const QString certId = Id(false);
            const QString file = name + label;
            v.prepend(certId);
            v << file + QStringLiteral(".pdf") << id << m_o.year << after;
            Insert(table, c, v);
            Attach(certId, certId, file, QStringLiteral(".pdf"));
        };
        // Some units keep as many records of a kind as allowed (three), others fewer.
        auto count = [&] { return i == 0 ? 3 : 1 + Rand(3); };
        // Licence kinds cycle through kZslx by record index.
        for (int n = count(), k = 0; k < n; ++k)
            cert("sysgl_sbdwxx_yyzz", {"id", "zslx", "yyqx", "zczj", "clrq", "file", "sbdwzzdcbId", "gznd"},
                 {kZslx.at(k % kZslx.size()).at(1), QStringLiteral("长期"), QString::number(500 + Rand(5000)), Date(-10 - Rand(20), 3, 15)},
                 QStringLiteral("营业执照%1").arg(k + 1));
        for (int n = count(), k = 0; k < n; ++k)
            cert("sysgl_sbdwxx_bmzzzs", {"id", "zsmc", "zsbh", "ywzl", "zzdj", "yxq", "file", "sbdwzzdcbId", "gznd"},
                 {kBmzs.at(Rand(3)).at(1), QStringLiteral("BM%1").arg(Rand(1000000), 7, 10, QLatin1Char('0')), QStringLiteral("科研、生产"),
                  kZzdj.at(Rand(3)).at(1), Date(3, 12, 31)},
                 QStringLiteral("保密资格证书%1").arg(k + 1));
        for (int n = count(), k = 0; k < n; ++k)
            cert("sysgl_sbdwxx_zltxrzzs", {"id", "zsmc", "zch", "fhbz", "syyw", "fzrq", "yxq", "file", "sbdwzzdcbId", "gznd", "rzjg"},
                 {kZlzs.at(0).at(1), QStringLiteral("ZL%1").arg(Rand(1000000), 7, 10, QLatin1Char('0')), QStringLiteral("GB/T 19001-2016"),
                  QStringLiteral("产品的设计、开发和生产"), Date(-1, 5, 20), Date(2, 5, 19)},
                 QStringLiteral("质量体系认证证书%1").arg(k + 1), {QStringLiteral("中国新时代认证中心")});
        // Audited financial data of the last years, one record a year.
        for (int n = count(), k = 0; k < n; ++k) {
            // Figures stay consistent with one another. For example, assets 10000 with Rand(8) = 2
            // gives debt 3000 and net assets 7000. Total profit 800 equals tax 200 plus net profit
            // 600, and the debt-ratio column stores qRound(30.0) = 30.
            const QString finId = Id(false);
            QVariantList fin = {finId};
            const double assets = 5000 + Rand(50000);
            const double debt = assets * (0.2 + 0.05 * Rand(8));
            fin << assets << assets * 0.4 << assets * 0.6 << debt << assets - debt << assets * 0.3 << assets * 0.2 << assets * 0.05 << 0.0 << 0.0
                << 0.0 << assets * 0.8 << assets * 0.08 << assets * 0.02 << assets * 0.06 << assets * 0.07 << 6.5 << qRound(debt / assets * 100)
                << assets * 2.1;
            // Record k covers the sample year minus k, so the records count back from the sample
            // year.
            const QString year = QString::number(m_o.year.toInt() - k);
            fin << name + QStringLiteral("审计报告") + year + QStringLiteral(".pdf") << id << year;
            Insert("sysgl_sbdwxx_cwsjbb",
                   {"id",    "zcze", "gdzc", "ldzc", "fzze", "jzc",    "sszb",    "gyzb",      "frzb", "grzb",        "gatzb", "wszb",
                    "qyzsr", "lrze", "sds",  "jlr",  "yylr", "jzcsyl", "zcbzzzl", "qyjsnjssr", "file", "sbdwzzdcbId", "gznd"},
                   fin);
            Attach(finId, finId, name + QStringLiteral("审计报告") + year, QStringLiteral(".pdf"));
        }
    }
}

// One sysgl_sbdwxx_xmzcy row per member, with five scan file names and an 18-character resident
// id. Each scan is attached as a PDF when WantDocument agrees.
void Generator::Members()
{
    const QStringList cols = {"name",    "lxfs",    "sfzh",   "zc",   "xl", "age",      "zy",   "sfzsmj", "xlzssmj",
                              "pyhtsmj", "zczssmj", "sbjnzm", "rylx", "id", "tyshxydm", "ssml", "gznd"};
    const QStringList scanCodes = {"RYsfzsmj", "RYxlzssmj", "RYpyhtsmj", "RYzczssmj", "RYsbjnzm"};
    const QStringList scanNames = {"身份证扫描件", "学历证书扫描件", "聘用合同扫描件", "职称证书扫描件", "社保缴纳证明"};
    for (int i = 0; i < m_o.members; ++i) {
        const QString id = Id(false);
        const QString name = Person();
        const int age = 26 + Rand(34);
        // Six-digit area code (110101 to 610100), four-digit birth year (the sample year minus
        // age), month 01 to 09, day 10 to 27, a three-digit sequence and one digit that is
        // overwritten next: 6 + 4 + 2 + 2 + 3 + 1 = 18 characters.
        QString sfzh =
            QStringLiteral("%1%2%3%4")
                .arg(110101 + Rand(500000))
                .arg(m_o.year.toInt() - age)
                .arg(QStringLiteral("0%1").arg(1 + Rand(9)))
                .arg(QStringLiteral("%1").arg(10 + Rand(18)) + QString::number(Rand(1000)).rightJustified(3, '0') + QString::number(Rand(10)));
        // The check character is computed over the assembled id and replaces the final placeholder
        // digit.
        sfzh.back() = TIdentifierCheck::ResidentIdCheckCharacter(sfzh);
        if (m_o.wrongIdentifiers && i == 0)
            sfzh = WrongCheck(sfzh);
        QStringList files;
        for (const QString& s : scanNames)
            files << name + s;
        QVariantList row = {name, Phone(), sfzh, Pick(kTitles), Pick(kEducation), age, kZy.at(Rand(int(kZy.size()))).at(1)};
        for (const QString& f : files)
            row << f;
        // Every fourth member (i % 4 == 0) is a group leader. Members are grouped four to a leaf,
        // so i = 0 to 3 share leaf 0 and i = 4 to 7 share leaf 1. Organisation codes are handed
        // out round-robin, or left empty when no organisations exist.
        row << (i % 4 == 0 ? QStringLiteral("组长") : QStringLiteral("组员")) << id
            << (m_orgCodes.isEmpty() ? QString() : m_orgCodes.at(i % m_orgCodes.size())) << m_leaves.at((i / 4) % m_leaves.size()) << m_o.year;
        Insert("sysgl_sbdwxx_xmzcy", cols, row);
        // Scan codes and scan names share an index, so each file keeps its matching type code.
        for (int s = 0; s < scanCodes.size(); ++s)
            if (WantDocument())
                Attach(id, scanCodes.at(s), files.at(s), QStringLiteral(".pdf"));
    }
}

} // namespace

// A large preset: 5000 projects, 2000 units and 400 catalog leaves. The file count and size come
// from the caller, and every other field keeps its SampleOptions default.
SampleOptions LargeSample(int attachments, int attachKiB)
{
    SampleOptions o;
    o.projects = 5000;
    o.units = 2000;
    o.catalogLeaves = 400;
    o.attachments = attachments;
    o.attachKiB = attachKiB;
    return o;
}

// attachments is scaled only when positive, so a negative count (random presence) and zero keep
// their meaning.
SampleOptions TenTimes(SampleOptions o)
{
    o.projects *= 10;
    o.units *= 10;
    o.members *= 10;
    if (o.attachments > 0)
        o.attachments *= 10;
    return o;
}

// Options are passed by reference and stay alive for the whole run, which the generator's stored
// reference needs.
void WriteSampleFolder(const SampleOptions& options)
{
    Generator g(options);
    g.Run();
}

#include "SearchIndex.h"

#include "SqliteDb.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace {
// One source of the index: a table, the record a hit opens, the name shown, and
// the short identifying texts indexed. Expressions use "%1" for the row ("t." in
// a query, "new." / "old." in a trigger).
struct TSearchField {
    const char* expr;
    const char* caption;
};
struct TSearchSource {
    ESearchGroup group;
    const char* table;
    const char* id;
    const char* title;
    const char* columns; // the columns the fields read: an update of others leaves the index alone
    std::vector<TSearchField> fields;
};

const std::vector<TSearchSource>& Sources()
{
    // The order is the order of the groups and, inside a group, of the results.
    static const std::vector<TSearchSource> sources = {
        {ESearchGroup::Projects,
         "tjl_xm",
         "%1XMID",
         "%1XMMC",
         "XMMC, XMFZR, ZYCDDW, XZDW, XMNM, ZTC, TYSHXYDM",
         {{"%1XMMC", "项目名称"},
          {"%1XMFZR", "项目负责人"},
          {"%1ZYCDDW", "主要承担单位"},
          {"%1XZDW", "协作单位"},
          {"%1XMNM", "项目内码"},
          {"%1ZTC", "主题词"},
          {"%1TYSHXYDM", "统一社会信用代码"}}},
        {ESearchGroup::Projects,
         "sysgl_jhys_tgxmjbxx",
         "%1id",
         "%1xmmc",
         "xmmc, xmbh, xmfzr, zycddw, dywcdw",
         {{"%1xmmc", "项目名称"}, {"%1xmbh", "项目编号"}, {"%1xmfzr", "项目负责人"}, {"%1zycddw", "主要承担单位"}, {"%1dywcdw", "第一完成单位"}}},
        {ESearchGroup::Catalog,
         "sysgl_zjps_mljbxx",
         "%1id",
         "%1mlmc",
         "mlmc, mlbh, yjly, sbdw, sbbm",
         {{"%1mlmc", "目录名称"}, {"%1mlbh", "目录编号"}, {"%1yjly", "研究领域"}, {"%1sbdw", "申报单位"}, {"%1sbbm", "申报部门"}}},
        {ESearchGroup::Units,
         "tjl_dw",
         "%1DWID",
         "%1dwmc",
         "dwmc, tyshxydm, CWDM, dwld, lxr, lxdh, dwdz",
         {{"%1dwmc", "单位名称"},
          {"%1tyshxydm", "统一社会信用代码"},
          {"%1CWDM", "财务单位代码"},
          {"%1dwld", "单位领导（法人）"},
          {"%1lxr", "联系人"},
          {"%1lxdh", "联系电话"},
          {"%1dwdz", "单位地址"}}},
        {ESearchGroup::Units,
         "sysgl_sbdwxx_sbdwzzdcb",
         "%1id",
         "%1dwmc",
         "dwmc, dwbc, tyshxydm, fddbr, lxr, lxdh, dwdz, khyh, yhzh",
         {{"%1dwmc", "单位名称"},
          {"%1dwbc", "单位别称"},
          {"%1tyshxydm", "统一社会信用代码"},
          {"%1fddbr", "法定代表人"},
          {"%1lxr", "联系人"},
          {"%1lxdh", "联系电话"},
          {"%1dwdz", "单位地址"},
          {"%1khyh", "开户银行"},
          {"%1yhzh", "银行帐号"}}},
        {ESearchGroup::Units,
         "sysgl_sbdwxx_yyzz",
         "%1sbdwzzdcbId",
         "(select u.dwmc from sysgl_sbdwxx_sbdwzzdcb u where u.id = %1sbdwzzdcbId)",
         "zslx, zczj",
         {{"%1zslx", "营业执照：证书类型"}, {"%1zczj", "营业执照：开办资金/注册成本"}}},
        {ESearchGroup::Units,
         "sysgl_sbdwxx_bmzzzs",
         "%1sbdwzzdcbId",
         "(select u.dwmc from sysgl_sbdwxx_sbdwzzdcb u where u.id = %1sbdwzzdcbId)",
         "zsmc, zsbh",
         {{"%1zsmc", "保密资质证书：证书名称"}, {"%1zsbh", "保密资质证书：编号"}}},
        {ESearchGroup::Units,
         "sysgl_sbdwxx_zltxrzzs",
         "%1sbdwzzdcbId",
         "(select u.dwmc from sysgl_sbdwxx_sbdwzzdcb u where u.id = %1sbdwzzdcbId)",
         "zsmc, zch, rzjg",
         {{"%1zsmc", "质量体系认证证书：证书名称"}, {"%1zch", "质量体系认证证书：注册号"}, {"%1rzjg", "质量体系认证证书：认证机构"}}},
        {ESearchGroup::Members,
         "sysgl_sbdwxx_xmzcy",
         "%1id",
         "%1name",
         "name, sfzh, tyshxydm, lxfs, zc, zy",
         {{"%1name", "姓名"},
          {"%1sfzh", "身份证号"},
          {"%1tyshxydm", "统一社会信用代码"},
          {"%1lxfs", "联系方式"},
          {"%1zc", "职称"},
          {"%1zy", "专业"}}},
        {ESearchGroup::Documents,
         "tjl_files",
         "(select m.ID from tjl_filesMapping m where m.FileID = %1FileID limit 1)",
         "coalesce(%1fname, '') || coalesce(%1fext, '')",
         "fname, fext",
         {{"coalesce(%1fname, '') || coalesce(%1fext, '')", "附件名称"}}},
    };
    return sources;
}

constexpr qint64 kRowidSpan = qint64(1) << 40;

qint64 Base(int source) { return kRowidSpan * (source + 1); }

QString Expr(const char* expr, const QString& row) { return QString::fromUtf8(expr).arg(row); }

// The indexed text of a row: its fields one per line.
QString Body(const TSearchSource& s, const QString& row)
{
    QStringList parts;
    for (const TSearchField& f : s.fields)
        parts << QStringLiteral("coalesce(%1, '')").arg(Expr(f.expr, row));
    return parts.join(QStringLiteral(" || char(10) || "));
}

bool TableExists(SqliteDb& db, const QString& table)
{
    Statement q(db, QStringLiteral("select count(*) from main.sqlite_master where type = 'table' and name = ? collate nocase"));
    q.Bind({table});
    return q.Step() && q.Value(0).toLongLong() > 0;
}

// The FTS query of a text: the AND of its trigrams, each a quoted string.
QString TrigramQuery(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    QStringList terms;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        QString gram = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
        gram.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        terms << QLatin1Char('"') + gram + QLatin1Char('"');
    }
    terms.removeDuplicates();
    return terms.join(QStringLiteral(" AND "));
}

QString LikePattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
} // namespace

QString SearchGroupName(ESearchGroup group)
{
    switch (group) {
    case ESearchGroup::Projects:
        return QStringLiteral("项目");
    case ESearchGroup::Catalog:
        return QStringLiteral("科研目录");
    case ESearchGroup::Units:
        return QStringLiteral("单位");
    case ESearchGroup::Members:
        return QStringLiteral("成员");
    case ESearchGroup::Documents:
        return QStringLiteral("附件");
    }
    return {};
}

bool TSearchIndex::Exists() const { return TableExists(m_db, TableName()); }

void TSearchIndex::Open()
{
    // A plain open writes nothing: a database without an index gets one from
    // its first search. An index of the first, larger layout (holding a copy of
    // every text) is made anew.
    if (!Exists())
        return;
    Statement layout(m_db, QStringLiteral("select sql from main.sqlite_master where name = 'kelvara_search'"));
    if (layout.Step() && !layout.Text(0).contains(QLatin1String("content = ''")))
        Rebuild();
    else
        InstallTriggers();
}

void TSearchIndex::Rebuild()
{
    Transaction tr(m_db);
    m_db.Exec(QStringLiteral("drop table if exists main.kelvara_search"));
    m_db.Exec(QStringLiteral("drop table if exists main.kelvara_search_pending"));
    CreateTable();
    Fill();
    tr.Commit();
    InstallTriggers();
}

void TSearchIndex::Drop()
{
    QStringList script;
    for (const TSearchSource& s : Sources())
        for (const char* suffix : {"_i", "_u", "_d"})
            script
                << QStringLiteral("drop trigger if exists temp.kelvara_search_%1%2;").arg(QString::fromLatin1(s.table), QString::fromLatin1(suffix));
    script << QStringLiteral("drop table if exists main.kelvara_search;") << QStringLiteral("drop table if exists main.kelvara_search_pending;");
    m_db.ExecScript(script.join(QLatin1Char('\n')));
}

void TSearchIndex::CreateTable()
{
    // No copy of the texts (every hit is read from its row) and no sizes: the
    // index is the trigrams' lists of rows only.
    m_db.Exec(QStringLiteral("create virtual table main.kelvara_search using fts5(body, tokenize = 'trigram', detail = 'none', "
                             "content = '', columnsize = 0)"));
}

void TSearchIndex::Fill()
{
    int n = 0;
    for (const TSearchSource& s : Sources()) {
        const int source = n++;
        if (!TableExists(m_db, QString::fromLatin1(s.table)))
            continue;
        m_db.Exec(QStringLiteral("insert into main.kelvara_search (rowid, body) select %1 + t.rowid, %2 from main.%3 t")
                      .arg(Base(source))
                      .arg(Body(s, QStringLiteral("t.")), QString::fromLatin1(s.table)));
    }
}

void TSearchIndex::InstallTriggers()
{
    // The connection trusts no schema code with a virtual table, so the triggers
    // only note the rows that changed, in a plain table; the index takes them up
    // before the next query (CatchUp). With a row the first note since then keeps
    // the text the index holds for it (null: none, a row added since), which is
    // what taking it out of the index needs.
    // A row that a "replace" drops is noted like a deleted one (the receive's
    // merge replaces changed records): delete triggers fire for it then. The
    // program's databases hold no triggers of their own.
    QStringList script{QStringLiteral("PRAGMA recursive_triggers = ON;"),
                       QStringLiteral("create table if not exists main.kelvara_search_pending (id integer primary key, indexed text);")};
    int n = 0;
    for (const TSearchSource& s : Sources()) {
        const int source = n++;
        const QString table = QString::fromLatin1(s.table);
        if (!TableExists(m_db, table))
            continue;
        const QString name = QStringLiteral("kelvara_search_%1").arg(table);
        // A note never replaces an earlier one. Not by "or ignore": the outer
        // statement's "replace" would override it inside the trigger.
        const auto note = [&](const QString& row, const QString& indexed) {
            return QStringLiteral("insert into kelvara_search_pending (id, indexed) select %1 + %2.rowid, %3 "
                                  "where not exists (select 1 from kelvara_search_pending p where p.id = %1 + %2.rowid);")
                .arg(Base(source))
                .arg(row, indexed);
        };
        const QString noteNew = note(QStringLiteral("new"), QStringLiteral("null"));
        const QString noteOld = note(QStringLiteral("old"), Body(s, QStringLiteral("old.")));
        script << QStringLiteral("create temp trigger if not exists %1_i after insert on main.%2 begin %3 end;").arg(name, table, noteNew)
               << QStringLiteral("create temp trigger if not exists %1_u after update of %2 on main.%3 begin %4 %5 end;")
                      .arg(name, QString::fromLatin1(s.columns), table, noteOld, noteNew)
               << QStringLiteral("create temp trigger if not exists %1_d after delete on main.%2 begin %3 end;").arg(name, table, noteOld);
    }
    m_db.ExecScript(script.join(QLatin1Char('\n')));
}

void TSearchIndex::CatchUp()
{
    if (!TableExists(m_db, QStringLiteral("kelvara_search_pending")))
        return;
    {
        Statement any(m_db, QStringLiteral("select exists (select 1 from main.kelvara_search_pending)"));
        if (!any.Step() || any.Value(0).toLongLong() == 0)
            return;
    }
    // Inside a writer's transaction (the receive's merge) the rows go in with it.
    std::optional<Transaction> tr;
    if (!m_db.InTransaction())
        tr.emplace(m_db);
    // Out with the texts the index holds for the noted rows, in with what the
    // rows hold now.
    m_db.Exec(QStringLiteral("insert into main.kelvara_search (kelvara_search, rowid, body) "
                             "select 'delete', id, indexed from main.kelvara_search_pending where indexed is not null"));
    int n = 0;
    for (const TSearchSource& s : Sources()) {
        const int source = n++;
        const QString table = QString::fromLatin1(s.table);
        const QString range = QStringLiteral("id between %1 and %2").arg(Base(source)).arg(Base(source) + kRowidSpan - 1);
        if (!TableExists(m_db, table))
            continue;
        m_db.Exec(QStringLiteral("insert into main.kelvara_search (rowid, body) select %1 + t.rowid, %2 from main.%3 t "
                                 "where t.rowid in (select id - %1 from main.kelvara_search_pending where %4)")
                      .arg(Base(source))
                      .arg(Body(s, QStringLiteral("t.")), table, range));
    }
    m_db.Exec(QStringLiteral("delete from main.kelvara_search_pending"));
    if (tr)
        tr->Commit();
}

QVector<TSearchHit> TSearchIndex::Find(const QString& typed, int limit)
{
    const QString text = typed.trimmed();
    QVector<TSearchHit> hits;
    if (text.isEmpty())
        return hits;
    // The rows changed since the last query; a database that cannot be written
    // now answers from the index as it is (every hit is checked on its row).
    const bool trigrams = text.toUcs4().size() >= 3;
    try {
        if (trigrams && !Exists())
            Rebuild();
        else
            CatchUp();
    } catch (const EDatabaseError&) {
    }
    const bool indexed = trigrams && Exists();
    const QString match = indexed ? TrigramQuery(text) : QString();
    const QString like = LikePattern(text);
    int n = 0;
    for (const TSearchSource& s : Sources()) {
        const int source = n++;
        const QString table = QString::fromLatin1(s.table);
        if (!TableExists(m_db, table))
            continue;
        QStringList columns{Expr(s.id, QStringLiteral("t.")), Expr(s.title, QStringLiteral("t."))};
        QStringList likes;
        for (const TSearchField& f : s.fields) {
            columns << Expr(f.expr, QStringLiteral("t."));
            likes << QStringLiteral("%1 like ? escape '\\'").arg(Expr(f.expr, QStringLiteral("t.")));
        }
        QString sql = QStringLiteral("select %1 from main.%2 t where ").arg(columns.join(QStringLiteral(", ")), table);
        QVariantList params;
        if (indexed) {
            sql += QStringLiteral("t.rowid in (select rowid - ? from main.kelvara_search where kelvara_search match ? and rowid between ? and ?)");
            params << Base(source) << match << Base(source) << Base(source) + kRowidSpan - 1;
        } else {
            sql += QLatin1Char('(') + likes.join(QStringLiteral(" or ")) + QLatin1Char(')');
            for (qsizetype i = 0; i < likes.size(); ++i)
                params << like;
        }
        sql += QStringLiteral(" order by t.rowid limit ?");
        params << limit;
        Statement q(m_db, sql);
        q.Bind(params);
        while (q.Step()) {
            // The row itself decides: a trigram match of another order, or a
            // field the text spans two of, is no hit.
            int column = 2;
            for (const TSearchField& f : s.fields) {
                const QString value = q.Text(column++);
                const qsizetype at = value.indexOf(text, 0, Qt::CaseInsensitive);
                if (at < 0)
                    continue;
                hits.push_back({s.group, table, q.Text(0), q.Text(1), QString::fromUtf8(f.caption), value, int(at), int(text.size())});
                break;
            }
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const TSearchHit& a, const TSearchHit& b) { return a.group < b.group; });
    return hits;
}

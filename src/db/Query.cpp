/*
 * Open runs the statement to its end and copies every row into memory, then derives the field
 * definitions. After that the cursor only moves an index over those rows, so reads never touch the
 * database. SetSQL closes first, so new text or parameters need another Open.
 */
#include "Query.h"

QVector<TFieldDef> StatementFieldDefs(const Statement& st, const std::function<QVariant(int column)>& firstValue)
{
    QVector<TFieldDef> defs;
    const int n = st.ColumnCount();
    defs.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString declType = st.DeclType(i);
        // Only a column with no declared type is given a sample value to classify; a declared one
        // gets an invalid QVariant.
        defs.append(FieldDefFromDecl(st.ColumnName(i), declType, declType.trimmed().isEmpty() ? firstValue(i) : QVariant()));
    }
    return defs;
}

void TQuery::SetSQL(const QString& sql, const QVariantList& params)
{
    Close();
    m_sql = sql;
    m_params = params;
}

void TQuery::Open()
{
    // An open query is not run again; Close or SetSQL must come first to refresh it.
    if (m_active)
        return;
    if (!m_db)
        throw EDatabaseError(QStringLiteral("数据集没有连接"));
    Statement st(*m_db, m_sql);
    st.Bind(m_params);
    QVector<QVariantList> rows;
    const int n = st.ColumnCount();
    while (st.Step()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(st.Value(i));
        rows.append(std::move(row));
    }
    // Definitions are built after stepping, so the lambda can scan the collected rows for the
    // column's first non-null value; with no rows it yields an invalid QVariant.
    m_defs = StatementFieldDefs(st, [&rows](int column) {
        for (const auto& r : rows)
            if (!r.at(column).isNull())
                return r.at(column);
        return QVariant();
    });
    m_rows = std::move(rows);
    m_recNo = 0;
    m_active = true;
}

void TQuery::Close()
{
    // SQL and parameters are kept, so a later Open runs the same query again.
    m_active = false;
    m_rows.clear();
    m_defs.clear();
    m_recNo = 0;
}

int TQuery::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TQuery::RequireRow() const
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("数据集未打开"));
}

TField TQuery::FieldByName(const QString& name) const
{
    RequireRow();
    const int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("字段 '%1' 不存在").arg(name));
    return Fields(i);
}

TField TQuery::Fields(int index) const
{
    RequireRow();
    if (index < 0 || index >= m_defs.size())
        throw EDatabaseError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    // Past the last row, and on an empty result, a field reads as null instead of throwing;
    // RequireRow checks only that the query is open.
    const QVariant v = (m_recNo < m_rows.size()) ? m_rows.at(m_recNo).at(index) : QVariant();
    return TField(m_defs.at(index).name, v);
}

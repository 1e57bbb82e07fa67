#pragma once
// The columns of the schema that hold resident ID numbers or unified social
// credit codes, and the data check's warning lines for the stored values that
// fail their check (a wrong check character, an impossible birth date, a form
// that is no identifier). Empty values are the editors' business, not this one's.

#include "app/IdentifierCheck.h"

#include <QStringList>
#include <span>

class TSqlRunner;

struct TIdentifierColumn {
    const char* table;
    const char* column;
    TIdentifierKind kind;
    // The column that names the record, and its label in a finding.
    const char* nameColumn;
    const char* nameLabel;
};

// tjl_xm.TYSHXYDM is not among them: it holds a copy of the unit's credit code
// or of its financial code, by the project's nature, and the unit's own column
// is checked.
std::span<const TIdentifierColumn> IdentifierColumns();

class TIdentifierFindings {
public:
    explicit TIdentifierFindings(TSqlRunner& sql) : m_sql(sql) {}
    // One line per failing value, in the order of the columns and the rows:
    // "[警告：身份证号校验位不符]，成员姓名：…；身份证号：…". Throws EDatabaseError
    // when a column cannot be read.
    QStringList Warnings();

private:
    TSqlRunner& m_sql;
};

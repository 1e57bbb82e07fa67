#pragma once
// The four kinds of certificate records a declaring unit keeps (business licences,
// secrecy qualification certificates, quality management system certificates,
// audited financial statements), in one table: the record table, the inputs of the
// editor in the order they are checked, the columns of the editor's list and of
// the workspace's list (which is also the review workbook's sheet), the messages,
// the count limit and the review-folder naming. The certificate tab of the editor,
// the workspace and the review folder read this table instead of repeating it.

#include <QString>
#include <QStringList>
#include <QVector>

enum class TCertInputKind {
    Dict,   // combo box of the names of a dictionary table
    Text,   // free text
    Amount, // a number typed under the amount key filter
    Date,   // date picker, stored as yyyy-mm-dd
    Year,   // one of the five years ending with the work year
    Scan,   // the record's scanned PDF
    Hidden, // kept as it stands, never shown
};

struct TCertInput {
    QString field;
    QString control; // object name of the input
    QString caption;
    TCertInputKind kind = TCertInputKind::Text;
    int maxLength = 0;    // 0: no limit
    QString dictTable;    // Dict: table of names ("mc")
    QString emptyMessage; // empty: not checked
    QString unit;         // shown after the input ("万元", "%")
    QString group;        // the box the input sits in; empty: none
};

struct TCertColumn {
    QString field;
    QString caption;
    int width = 100;
    bool visible = true;
};

struct TCertificateKind {
    QString key; // "Yyzz", "Bmzz", "Zltx", "Cwzk": names of the widgets
    QString table;
    QString tabCaption;         // "营业执照信息"; the row count is appended
    QVector<TCertInput> inputs; // in check order
    QStringList insertColumns;  // the order of the insert statement
    QVector<TCertColumn> editorColumns;
    QVector<TCertColumn> listColumns; // workspace grid and review workbook sheet
    QString scanButton;               // caption of the scan's choose button
    QString todayOnAdd;               // a date input set to today when a record is added
    int limit = 0;                    // most records per unit; 0: no limit
    bool onePerYear = false;          // one record per year and unit

    QString limitMessage, noneSelected, deleteQuestion, deleteBusy, deleteDone;
    QString insertDone, insertFailed, updateDone, updateFailed;

    // Review folder: sub-folder, the column naming each copy and a fixed label
    // used instead of it.
    QString subFolder, labelColumn, fixedLabel;

    const TCertInput* Input(const QString& field) const;
    // The records of one unit ("?" takes the unit id).
    QString UnitRecordsSql() const { return QStringLiteral("select * from %1 where sbdwzzdcbId=? ").arg(table); }
    // "select <list columns> from <table> " for the review workbook.
    QString ListSelect() const;
};

// The four kinds in the order of the tabs and of the review workbook's sheets.
const QVector<TCertificateKind>& CertificateKinds();
const TCertificateKind& CertificateKind(const QString& key);

// The years a financial statement can be for: the work year minus 4 up to the work
// year; a work year that is no number counts as the current calendar year.
QStringList FinancialYears(const QString& workYear, int currentYear);

// Whether the amount key filter lets a typed character into an amount whose text
// is text with the caret at caret. Backspace is QChar(8).
bool AmountKeyAccepted(const QString& text, int caret, QChar key);

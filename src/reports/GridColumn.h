#pragma once
// One column of a DataGrid: the field it shows, its two-level title, lookup,
// footer, cell button and drop-down editor. The workspaces' lists are described
// with these without a window too, for writing their workbooks.

#include "GridSource.h"
#include "db/MemTableModel.h"

#include <QString>
#include <QStringList>

class TQuery;

enum class TFooterKind { None, Sum, Count, Text };
enum class TCellButton { None, Ellipsis, Minus, Picture };

struct TGridColumn {
    QString fieldName; // empty for a button column bound to no field
    QString title;     // "group|title" draws the group once over its columns
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool visible = true;
    bool readOnly = false;
    bool filterable = true; // a filter box in the title
    bool sortable = true;   // a click on the title sorts
    bool memo = false;      // several lines of text in the cell

    // Dictionary lookup: the stored code shows as its name; editing offers the names.
    bool hasLookup = false;
    TLookupMap lookup;
    QStringList lookupCodes; // codes in the dictionary's order, for the drop-down list
    bool listValuesOnly = true;
    int dropDownRows = 14;

    TFooterKind footer = TFooterKind::None;
    QString footerText;   // fixed text (Text)
    QString footerFormat; // display format of a sum, e.g. "#,##0.00;-#,##0.00;#"
    QString footerField;  // field a sum footer adds up when the workbook is written; empty: fieldName
    Qt::Alignment footerAlignment = Qt::AlignRight | Qt::AlignVCenter;

    TCellButton button = TCellButton::None;
    QString dropDownForm; // class name of the drop-down form its edit button opens

    QString Group() const { return title.contains(QLatin1Char('|')) ? title.section(QLatin1Char('|'), 0, 0) : QString(); }
    QString Caption() const { return title.section(QLatin1Char('|'), -1); }
    // What the workbook exporter reads of the column, drawn widthPx wide.
    TGridColumnInfo ExportInfo(int widthPx) const;

    static TGridColumn Field(const QString& field, const QString& title, int width = 100)
    {
        TGridColumn c;
        c.fieldName = field;
        c.title = title;
        c.width = width;
        return c;
    }
    static TGridColumn Button(const QString& title, TCellButton kind, int width = 40)
    {
        TGridColumn c;
        c.title = title;
        c.button = kind;
        c.width = width;
        c.filterable = false;
        c.sortable = false;
        c.readOnly = true;
        c.alignment = Qt::AlignCenter;
        return c;
    }
    TGridColumn& WithLookup(const TQuery& dictionary, const QString& codeField, const QString& nameField);
    TGridColumn& WithLookup(const QList<QPair<QString, QString>>& codeNames);
    // A fixed footer text, centred ("合计" under the name column).
    TGridColumn& WithFooterText(const QString& text)
    {
        footer = TFooterKind::Text;
        footerText = text;
        footerAlignment = Qt::AlignCenter;
        return *this;
    }
    TGridColumn& WithSum(const QString& format = QStringLiteral("#,##0.00;-#,##0.00;#"))
    {
        footer = TFooterKind::Sum;
        footerFormat = format;
        return *this;
    }
};

// Makes a table model show these columns, lookups by their names.
void SetModelColumns(TMemTableModel& model, const QVector<TGridColumn>& columns);

/*
 * Fills a column's code-to-name lookup from a dictionary query or from pairs. It also turns a
 * column into the description the workbook exporter reads. Finally, it gives a table model the
 * columns' fields and the lookups of those columns.
 */
#include "GridColumn.h"

#include "db/Query.h"

TGridColumn& TGridColumn::WithLookup(const TQuery& dictionary, const QString& codeField, const QString& nameField)
{
    QList<QPair<QString, QString>> pairs;
    const int c = dictionary.FieldIndex(codeField);
    const int n = dictionary.FieldIndex(nameField);
    // If either field is missing from the dictionary, no pairs are gathered, yet the column still
    // gets hasLookup with an empty lookup.
    if (c >= 0 && n >= 0)
        for (const auto& row : dictionary.Rows())
            pairs.append({row.at(c).toString(), row.at(n).toString()});
    return WithLookup(pairs);
}

TGridColumn& TGridColumn::WithLookup(const QList<QPair<QString, QString>>& codeNames)
{
    hasLookup = true;
    // Clearing first makes a repeated call replace the earlier lookup instead of adding to it;
    // lookupCodes keeps the codes in the order given.
    lookup.clear();
    lookupCodes.clear();
    for (const auto& [code, name] : codeNames) {
        lookup.insert(code, name);
        lookupCodes << code;
    }
    return *this;
}

TGridColumnInfo TGridColumn::ExportInfo(int widthPx) const
{
    TGridColumnInfo info;
    info.fieldName = fieldName;
    info.caption = title;
    info.widthPx = widthPx;
    // Only the horizontal part goes to the workbook, so AlignVCenter is dropped.
    info.alignment = alignment & Qt::AlignHorizontal_Mask;
    info.footerSum = footer == TFooterKind::Sum;
    // An empty footerField makes a sum footer add up the column's own field.
    info.footerField = footerField.isEmpty() ? fieldName : footerField;
    info.visible = visible;
    return info;
}

void SetModelColumns(TMemTableModel& model, const QVector<TGridColumn>& columns)
{
    QStringList fields;
    for (const TGridColumn& c : columns)
        fields << c.fieldName;
    model.SetColumns(fields);
    for (const TGridColumn& c : columns)
        if (c.hasLookup && !c.fieldName.isEmpty())
            model.SetLookup(c.fieldName, c.lookup);
}

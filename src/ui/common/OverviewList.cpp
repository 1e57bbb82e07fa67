/*
 * Builds a read-only list from a column spec: each spec entry becomes both a field of an in-memory
 * table and a grid column bound to it, so the table's field order is the spec order that SetRows
 * relies on. SetRows refills the table from positional value lists, and Export hands the grid to
 * the workbook exporter and then opens the file it wrote.
 */
#include "OverviewList.h"

#include "BusyOverlay.h"
#include "DataGrid.h"
#include "MessageBox.h"
#include "Shell.h"
#include "app/KelvaraError.h"
#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "reports/DBGridEhToExcel.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

TOverviewList::TOverviewList(std::span<const TOverviewColumn> spec, const char* gridName, const std::function<void(QVector<TGridColumn>&)>& adjust,
                             QWidget* parent)
    : QWidget(parent), m_table(new TMemTable(nullptr, this)), m_grid(new TDataGrid(this))
{
    QVector<TFieldDef> fields;
    QVector<TGridColumn> columns;
    for (const TOverviewColumn& c : spec) {
        TFieldDef d;
        d.name = QString::fromLatin1(c.field);
        d.cls = c.cls;
        fields << d;
        TGridColumn col = TGridColumn::Field(d.name, QString::fromUtf8(c.title), c.width);
        col.readOnly = true;
        if (c.cls == TFieldClass::Integer)
            col.alignment = Qt::AlignRight | Qt::AlignVCenter;
        columns << col;
    }
    // adjust runs after the default columns are built, so it can change them before the grid gets
    // them; the table's fields come from the spec alone.
    if (adjust)
        adjust(columns);
    m_table->CreateDataSet(fields);
    m_grid->setObjectName(QString::fromLatin1(gridName));
    m_grid->SetColumns(columns);
    m_grid->SetDataSet(m_table);
    m_grid->SetRecordNumbers(true);
    m_grid->SetFilterRowVisible(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

void TOverviewList::SetRows(const QVector<QVariantList>& rows)
{
    // Kept alive across the whole refill, from emptying the table to moving to its first row.
    const TControlsDisabled still(*m_table);
    m_table->EmptyDataSet();
    const QVector<TFieldDef>& defs = m_table->FieldDefs();
    for (const QVariantList& row : rows) {
        m_table->Append();
        // Values match fields by position: with 3 fields and a row of 2 values, the third field is
        // left unset, and extra values are ignored.
        for (int f = 0; f < defs.size() && f < row.size(); ++f)
            m_table->SetFieldValue(defs.at(f).name, row.at(f));
        m_table->Post();
    }
    m_table->First();
}

QString TOverviewList::Export(const QString& title, const QString& fileName)
{
    const QString file = GetExpPath() + QStringLiteral("%1-%2.xls").arg(fileName, NameTimeStamp(CurrentDateTime()));
    try {
        // The busy scope ends with the try block, before the file is checked and opened.
        TBusyScope busy(m_grid->Overlay(), QStringLiteral("导出%1...").arg(title));
        TDBGridEhToExcel exporter(this);
        exporter.SetDBGridEh(m_grid);
        exporter.SetTitleName(title);
        exporter.SetFileName(file);
        exporter.FExpAll = true;
        exporter.JdExportToExcel();
    } catch (const std::exception& e) {
        TMessageBox::Error(window(), QStringLiteral("提示"), QStringLiteral("无法导出%1：%2").arg(title, ErrorMessage(e)));
        return {};
    }
    // Success is judged by the file being there; if it is not, the result is empty with no
    // message.
    if (!QFileInfo::exists(file))
        return {};
    TShell::OpenOrTell(window(), file);
    return file;
}

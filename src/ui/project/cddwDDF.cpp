/*
 * A unit picker that fills a one-column table from the unit lookup query, showing each unit's name
 * and keeping its DWID in the item's user data. InitForm refills the list and selects the unit of
 * the project named in the parameters. Accepting links that project to the selected unit, and
 * ReturnParams gives back the selected unit's name.
 */
#include "cddwDDF.h"

#include "db/dbOpt.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TDDFCddw::TDDFCddw(TDatabaseOpt& db, QWidget* parent) : TDropDownForm(parent), m_db(db), m_list(new QTableWidget(this))
{
    m_list->setColumnCount(1);
    m_list->horizontalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Row height is two text lines plus 6 pixels, so a wrapped name fits: with a line spacing of
    // 16 each row is 38 pixels.
    m_list->verticalHeader()->setDefaultSectionSize(2 * fontMetrics().lineSpacing() + 6); // two text lines
    m_list->setWordWrap(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    ContentLayout()->addWidget(m_list);
}

void TDDFCddw::Fill()
{
    // The selection is remembered by DWID before the rows are dropped, so a refill keeps the same
    // unit selected when it is still listed.
    const QString keep = CurrentDwid();
    m_list->setRowCount(0);
    TQuery& units = m_db.Lookups.Qry_dw;
    // The query is opened only when needed; if opening throws, the list stays empty because its
    // rows were already cleared.
    if (!units.Active()) {
        try {
            units.Open();
        } catch (const EDatabaseError&) {
            return;
        }
    }
    m_list->setRowCount(units.RecordCount());
    // Column indexes are looked up once by field name instead of once per row.
    const int id = units.FieldIndex(QStringLiteral("DWID")), name = units.FieldIndex(QStringLiteral("DWMC"));
    for (int r = 0; r < units.RecordCount(); ++r) {
        auto* item = new QTableWidgetItem(units.Rows().at(r).at(name).toString());
        item->setData(Qt::UserRole, units.Rows().at(r).at(id).toString());
        m_list->setItem(r, 0, item);
    }
    SelectDwid(keep);
}

QString TDDFCddw::CurrentDwid() const
{
    const QTableWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Selects the first row whose stored DWID equals the one given; an empty id or one that is not
// listed leaves the current row unchanged.
void TDDFCddw::SelectDwid(const QString& dwid)
{
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (!dwid.isEmpty() && m_list->item(r, 0)->data(Qt::UserRole).toString() == dwid) {
            m_list->setCurrentCell(r, 0);
            return;
        }
}

void TDDFCddw::InitForm(const QVariantMap& params)
{
    Fill();
    // Without parameters FcurXMID keeps whatever value it had before.
    if (params.isEmpty())
        return;
    FcurXMID = params.value(QStringLiteral("XMID")).toString();
    // The project's own unit, when it has one, replaces the selection kept by Fill.
    const QString dwid = m_db.GetDwidBy(FcurXMID);
    if (!dwid.isEmpty())
        SelectDwid(dwid);
}

void TDDFCddw::OnAccept()
{
    // A link is written only when both a project and a selected unit are known; otherwise
    // accepting changes nothing.
    if (!FcurXMID.isEmpty() && !CurrentDwid().isEmpty())
        m_db.LinkProjectToUnit(FcurXMID, CurrentDwid());
}

QVariantMap TDDFCddw::ReturnParams() const
{
    const QTableWidgetItem* item = m_list->currentItem();
    // The value given back is the displayed name, not the DWID, and it is empty when no row is
    // current.
    return {{QStringLiteral("ZYCDDW"), item ? item->text() : QString()}};
}

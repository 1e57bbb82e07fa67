/*
 * An affiliation picker that shows the shared affiliation table as a tree and returns the current
 * entry's dm code as dwls.
 */
#include "dwlsDDF.h"

#include "db/SharedSets.h"
#include "ui/common/TreeGrid.h"

#include <QVBoxLayout>

TDDFdwls::TDDFdwls(TSharedSets& sets, QWidget* parent) : TDropDownForm(parent), m_sets(sets), m_tree(new TTreeGrid(this))
{
    ContentLayout()->addWidget(m_tree);
}

void TDDFdwls::InitForm(const QVariantMap&)
{
    // The tree is bound only the first time, so reopening keeps its cursor.
    if (m_tree->DataSet() != &m_sets.MemTblEh_dwls)
        m_tree->SetDataSet(&m_sets.MemTblEh_dwls, QStringLiteral("mc"), QStringLiteral("单位隶属"));
}

QVariantMap TDDFdwls::ReturnParams() const
{
    return {{QStringLiteral("dwls"), m_tree->DataSet() ? m_tree->DataSet()->FieldByName(QStringLiteral("dm")).AsString() : QString()}};
}

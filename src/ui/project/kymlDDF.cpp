#include "kymlDDF.h"

#include "db/SharedSets.h"
#include "ui/common/TreeGrid.h"

#include <QVBoxLayout>

TDDFKyml::TDDFKyml(TSharedSets& sets, QWidget* parent) : TDropDownForm(parent), m_sets(sets), m_tree(new TTreeGrid(this))
{
    m_tree->setHeaderHidden(true);
    m_tree->SetRowHeight(25);
    ContentLayout()->addWidget(m_tree);
    m_tree->SetDataSet(&m_sets.MemTblEh_catalog, QStringLiteral("mc"), QStringLiteral("科研目录"));
}

void TDDFKyml::InitForm(const QVariantMap&)
{
    if (m_tree->DataSet() != &m_sets.MemTblEh_catalog)
        m_tree->SetDataSet(&m_sets.MemTblEh_catalog, QStringLiteral("mc"), QStringLiteral("科研目录"));
}

bool TDDFKyml::CanAccept() const { return m_tree->DataSet() && m_tree->DataSet()->RecNo() >= 0 && !m_tree->CurrentHasChildren(); }

QVariantMap TDDFKyml::ReturnParams() const
{
    return {{QStringLiteral("SSML"), m_tree->DataSet() ? m_tree->DataSet()->FieldByName(QStringLiteral("dm")).AsString() : QString()}};
}

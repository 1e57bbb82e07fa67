#include "kymlDDF.h"

#include "db/dbOpt.h"
#include "ui/common/TreeGrid.h"

#include <QVBoxLayout>

TDDFKyml::TDDFKyml(QWidget* parent) : TDropDownForm(parent), m_tree(new TTreeGrid(this))
{
    m_tree->setHeaderHidden(true);
    m_tree->SetRowHeight(25);
    ContentLayout()->addWidget(m_tree);
    if (DatabaseOpt)
        m_tree->SetDataSet(&DatabaseOpt->Sets.MemTblEh_catalog, QStringLiteral("mc"), QStringLiteral("科研目录"));
}

void TDDFKyml::InitForm(const QVariantMap&)
{
    if (DatabaseOpt && m_tree->DataSet() != &DatabaseOpt->Sets.MemTblEh_catalog)
        m_tree->SetDataSet(&DatabaseOpt->Sets.MemTblEh_catalog, QStringLiteral("mc"), QStringLiteral("科研目录"));
}

bool TDDFKyml::CanAccept() const { return m_tree->DataSet() && m_tree->DataSet()->RecNo() >= 0 && !m_tree->CurrentHasChildren(); }

QVariantMap TDDFKyml::ReturnParams() const
{
    return {{QStringLiteral("SSML"), m_tree->DataSet() ? m_tree->DataSet()->FieldByName(QStringLiteral("dm")).AsString() : QString()}};
}

#include "dwlsDDF.h"

#include "db/dbOpt.h"
#include "ui/common/TreeGrid.h"

#include <QVBoxLayout>

TDDFdwls::TDDFdwls(QWidget* parent) : TDropDownForm(parent), m_tree(new TTreeGrid(this)) { ContentLayout()->addWidget(m_tree); }

void TDDFdwls::InitForm(const QVariantMap&)
{
    if (DatabaseOpt && m_tree->DataSet() != &DatabaseOpt->Sets.MemTblEh_dwls)
        m_tree->SetDataSet(&DatabaseOpt->Sets.MemTblEh_dwls, QStringLiteral("mc"), QStringLiteral("单位隶属"));
}

QVariantMap TDDFdwls::ReturnParams() const
{
    return {{QStringLiteral("dwls"), m_tree->DataSet() ? m_tree->DataSet()->FieldByName(QStringLiteral("dm")).AsString() : QString()}};
}

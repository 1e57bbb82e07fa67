/*
 * A dialog that loads a submitted package (.zip or .db) through TBizImport, lists its records in
 * Qry_imp for the user to tick, and on OK discards the unticked records and receives the ticked
 * ones. FormShow runs on the first show and sets the grid's columns from FsDataType. FormClose is
 * reached through done() or the destructor; it closes the list, drops the importer and reopens the
 * main dataset that FormShow closed. The OK button is enabled only while the list is open and has
 * rows.
 */
#include "impProjsDlg.h"

#include "db/dbOpt.h"
#include "uDBMgr.h"
#include "ui/common/Actions.h"
#include "ui/common/BusyOverlay.h"
#include "ui/common/DataGrid.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TDlg_ImpProjs::TDlg_ImpProjs(QWidget* owner) : QDialog(owner), FImp(std::make_unique<TBizImport>())
{
    setWindowTitle(QStringLiteral("接收上报数据..."));
    setFixedSize(614, 454);
    Label1 = new QLabel(QStringLiteral("上报数据："), this);
    edFile = new QLineEdit(this);
    edFile->setReadOnly(true);
    bnFile = new QPushButton(QStringLiteral("..."), this);
    bnFile->setObjectName(QStringLiteral("bnFile"));
    bnFile->setFixedWidth(36);
    DBGridEh_Imp = new TDataGrid(this);
    DBGridEh_Imp->setObjectName(QStringLiteral("DBGridEh_Imp"));
    DBGridEh_Imp->SetTicksEnabled(true);
    DBGridEh_Imp->SetRecordNumbers(true);
    DBGridEh_Imp->SetRowHeight(26);
    chkboxSelect = DBGridEh_Imp->SelectAllBox();
    OKBtn = new QPushButton(QStringLiteral("导入"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("取消"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("全选"), this, &TDlg_ImpProjs::N1Click)->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(QStringLiteral("重置"), this, &TDlg_ImpProjs::N2Click)->setObjectName(QStringLiteral("N2"));
    DBGridEh_Imp->SetContextMenu(PopupMenu1);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(edFile, 1);
    top->addWidget(bnFile);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh_Imp, 1);
    layout->addLayout(buttons);

    connect(bnFile, &QPushButton::clicked, this, &TDlg_ImpProjs::bnFileClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDlg_ImpProjs::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TDlg_ImpProjs::CancelBtnClick);
    connect(chkboxSelect, &QCheckBox::clicked, this, &TDlg_ImpProjs::chkboxSelectClick);
    if (DatabaseOpt)
        Qry_imp.SetConnection(&DatabaseOpt->UniConn);
    // This runs once now, so OK starts disabled before any idle pass.
    new TIdleUpdater(this, [this] { myIdleHandler(); });
    myIdleHandler();
}

TDlg_ImpProjs::~TDlg_ImpProjs()
{
    // A dialog destroyed without done() still gets the main dataset reopened, and m_closed keeps
    // FormClose from running twice.
    if (m_shown && !m_closed)
        FormClose();
}

void TDlg_ImpProjs::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show sets up the grid, because FormShow sets m_shown and nothing here clears
    // it.
    if (!m_shown)
        FormShow();
}

void TDlg_ImpProjs::done(int result)
{
    // accept() and reject() both end here, so the cleanup runs before the dialog closes, whichever
    // button was used.
    if (m_shown && !m_closed)
        FormClose();
    QDialog::done(result);
}

void TDlg_ImpProjs::FormShow()
{
    m_shown = true;
    m_closed = false;
    if (DatabaseOpt)
        DatabaseOpt->CloseDataSet();
    const TBizImport::ListSpec spec = TBizImport::ListOf(FsDataType);
    TGridColumn c1 = TGridColumn::Field(spec.field1, spec.title1, 260);
    TGridColumn c2 = TGridColumn::Field(spec.field2, spec.title2, 250);
    DBGridEh_Imp->SetColumns({c1, c2});
    DBGridEh_Imp->SetKeyField(spec.idField);
    DBGridEh_Imp->SetDataSet(&Qry_imp);
}

void TDlg_ImpProjs::FormClose()
{
    m_closed = true;
    Qry_imp.Close();
    FImp.reset(); // detaches the incoming database
    if (DatabaseOpt)
        DatabaseOpt->OpenDataSet();
}

void TDlg_ImpProjs::myIdleHandler() { OKBtn->setEnabled(Qry_imp.Active() && !Qry_imp.IsEmpty()); }

void TDlg_ImpProjs::bnFileClick()
{
    const QString file = TFileDialog::GetOpenFileName(this, QStringLiteral("选择上报数据..."),
                                                      QStringLiteral("上报数据(zip)|*.zip|上报数据(DB)|*.db"), QStringLiteral("zip"));
    if (file.isEmpty())
        return;
    LoadFile(file);
}

void TDlg_ImpProjs::LoadFile(const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Qry_imp.Close();
    edFile->setText(fileName);
    // FormClose drops the importer, so a new one is made when a file is loaded after that.
    if (!FImp)
        FImp = std::make_unique<TBizImport>();
    // Only these two exact extensions are read.
    const QString suffix = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')));
    bool loaded = false;
    bool tried = false;
    if (suffix == QLatin1String(".zip")) {
        tried = true;
        loaded = FImp->LoadZipFile(fileName, FsDataType);
    } else if (suffix == QLatin1String(".db")) {
        tried = true;
        loaded = FImp->LoadDBFile(fileName, FsDataType);
    }
    if (loaded)
        OpenList();
    // The cursor is restored before the message box, so the warning does not show under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (tried && !loaded)
        TMessageBox::Warning(this, QStringLiteral("提示"), FImp->LastError());
    myIdleHandler();
}

void TDlg_ImpProjs::OpenList()
{
    Qry_imp.Close();
    // The SQL comes from the same ListOf(FsDataType) spec as the grid's columns and key field.
    Qry_imp.SetSQL(TBizImport::ListOf(FsDataType).sql);
    Qry_imp.SetUpdateTable(QString(), QString());
    try {
        Qry_imp.Open();
    } catch (const EDatabaseError& e) {
        TMessageBox::Warning(this, QStringLiteral("提示"), e.Message());
    }
}

void TDlg_ImpProjs::chkboxSelectClick()
{
    if (chkboxSelect->isChecked())
        DBGridEh_Imp->SelectAll();
    else
        DBGridEh_Imp->ClearSelection();
}

void TDlg_ImpProjs::N1Click() { DBGridEh_Imp->SelectAll(); }
void TDlg_ImpProjs::N2Click() { DBGridEh_Imp->ClearSelection(); }

void TDlg_ImpProjs::CancelBtnClick()
{
    Qry_imp.Close();
    reject();
}

void TDlg_ImpProjs::OKBtnClick()
{
    if (!Qry_imp.Active() || DBGridEh_Imp->SelectedCount() == 0) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("请选中需要导入的项目 ！"));
        return;
    }
    const QString idField = TBizImport::ListOf(FsDataType).idField;
    QStringList selected, unselected;
    {
        TBusyScope busy(DBGridEh_Imp->Overlay(), QStringLiteral("接收上报数据..."));
        {
            // Only ticked rows the user can see arrive; everything else stays out.
            const TControlsDisabled still(Qry_imp);
            // Each row of the list goes into exactly one of the two lists by its tick. The ids are
            // quoted for use as SQL literals.
            for (int r = 0; r < Qry_imp.RecordCount(); ++r) {
                const QString id = QuotedStr(Qry_imp.Value(r, idField).toString());
                (DBGridEh_Imp->IsRowSelected(r) ? selected : unselected) << id;
            }
        }
        // Unticked records are removed from the incoming data before Receive takes the rest.
        FImp->DeleteUnselected(unselected);
        try {
            // Receive returns how many attachment files were absent from the package. They are
            // reported below but do not stop the import.
            m_missing = FImp->Receive(selected);
        } catch (const EPackageError& e) {
            OpenList(); // the incoming list as it stands now
            // The error shows after the list is reloaded, and returning here keeps the dialog
            // open.
            TMessageBox::Error(this, QStringLiteral("提示"), e.Message());
            return;
        }
    }
    QString text = QStringLiteral("数据已导入！");
    if (m_missing > 0)
        text += QStringLiteral("\n上报数据中缺少 %1 个附件文件，这些附件未导入。").arg(m_missing);
    TMessageBox::Information(this, QStringLiteral("提示"), text);
    accept();
}

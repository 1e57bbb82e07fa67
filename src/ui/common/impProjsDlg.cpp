/*
 * Dialog that receives records from a package (.zip, .xmData or a sealed file) or from a bare .db.
 * LoadFile hands the file to TBizImport. OpenList then fills the list query, whose calculated
 * columns show each record's comparison with the local data and its identifier findings, taken
 * from maps keyed by record id. While the user ticks records, ShowPreview counts the local
 * documents and units they replace, and ShowDocuments lists and extracts the current record's
 * documents on demand. OKBtnClick checks the sender, takes a folder lock and an undo snapshot,
 * drops the unticked rows and receives the ticked ones. FShown and FClosed make FormClose run
 * once, from done() or from the destructor.
 */
#include "impProjsDlg.h"

#include "app/FolderLock.h"
#include "app/KelvaraError.h"
#include "app/TempFolder.h"
#include "db/dbOpt.h"
#include "exchange/PackageKeys.h"
#include "exchange/SealedPackage.h"
#include "exchange/uDBMgr.h"
#include "ui/common/Actions.h"
#include "ui/common/BusyOverlay.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentViewer.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ProgressWindow.h"
#include "ui/common/StoredDocument.h"
#include "ui/common/UndoPoint.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <optional>

namespace {
// Names of the calculated columns. Their values come from FStates and FIdentifiers in
// OnCalcFields, not from the incoming data.
const QString kCompareField = QStringLiteral("kelvara_compare");
const QString kIdentifierField = QStringLiteral("kelvara_identifiers");
} // namespace

// The importer exists from the start. FormClose resets it, and LoadFile creates a new one if it is
// gone.
TDlg_ImpProjs::TDlg_ImpProjs(TDatabaseOpt& db, QWidget* owner) : QDialog(owner), FImp(std::make_unique<TBizImport>(db)), m_db(db)
{
    setWindowTitle(QStringLiteral("接收上报数据..."));
    // Fixed 920 by 454, wide enough for all four list columns side by side.
    setFixedSize(920, 454); // the review's columns side by side, how each record compares and its identifiers included
    // A window of fixed size offers no maximise button.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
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
    // The select-all box belongs to the grid; its clicks are handled by chkboxSelectClick.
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
    // A sealed package is opened with the office's receiving key; a key with a
    // passphrase needs it typed here first.
    edPassphrase = new QLineEdit(this);
    edPassphrase->setObjectName(QStringLiteral("edPassphrase"));
    edPassphrase->setEchoMode(QLineEdit::Password);
    edPassphrase->setPlaceholderText(QStringLiteral("收件密钥口令"));
    edPassphrase->setFixedWidth(160);
    // Stays false if the key store throws, which leaves the passphrase box hidden; the error then
    // shows when a sealed package is loaded.
    bool protectedKey = false;
    try {
        protectedKey = TKeyStore().OfficeKeyProtected();
    } catch (const std::exception&) {
        // a broken key file is said when a sealed package is opened
    }
    edPassphrase->setVisible(protectedKey);
    top->addWidget(edPassphrase);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    lbSender = new QLabel(this);
    lbSender->setObjectName(QStringLiteral("lbSender"));
    // Plain text, so unit names taken from the package are shown literally rather than read as
    // rich text.
    lbSender->setTextFormat(Qt::PlainText);
    lbSender->setWordWrap(true);
    lbSender->hide();
    layout->addWidget(lbSender);
    layout->addWidget(DBGridEh_Imp, 1);
    lbPreview = new QLabel(this);
    lbPreview->setObjectName(QStringLiteral("lbPreview"));
    layout->addWidget(lbPreview);
    // The current record's incoming documents, to look at before anything is received.
    auto* docsRow = new QHBoxLayout;
    docsRow->addWidget(new QLabel(QStringLiteral("附件："), this), 0, Qt::AlignTop);
    lstDocuments = new QListWidget(this);
    lstDocuments->setObjectName(QStringLiteral("lstDocuments"));
    lstDocuments->setFlow(QListView::LeftToRight);
    lstDocuments->setWrapping(true);
    lstDocuments->setFixedHeight(52);
    docsRow->addWidget(lstDocuments, 1);
    btnViewDoc = new QPushButton(QStringLiteral("查看附件"), this);
    btnViewDoc->setObjectName(QStringLiteral("btnViewDoc"));
    // Not auto-default, so Enter keeps triggering OKBtn even while this button has focus.
    btnViewDoc->setAutoDefault(false);
    btnViewDoc->setEnabled(false);
    docsRow->addWidget(btnViewDoc, 0, Qt::AlignTop);
    layout->addLayout(docsRow);
    layout->addLayout(buttons);

    connect(bnFile, &QPushButton::clicked, this, &TDlg_ImpProjs::bnFileClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDlg_ImpProjs::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TDlg_ImpProjs::CancelBtnClick);
    connect(chkboxSelect, &QCheckBox::clicked, this, &TDlg_ImpProjs::chkboxSelectClick);
    // Tick changes recount the preview; a change of current row reloads the documents list.
    connect(DBGridEh_Imp, &TDataGrid::selectionChanged, this, &TDlg_ImpProjs::ShowPreview);
    connect(DBGridEh_Imp->View()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TDlg_ImpProjs::ShowDocuments);
    connect(btnViewDoc, &QPushButton::clicked, this, &TDlg_ImpProjs::ViewDocumentClick);
    connect(lstDocuments, &QListWidget::itemDoubleClicked, this, &TDlg_ImpProjs::ViewDocumentClick);
    // The list runs on the program's connection; its SQL is set in OpenList for the chosen data
    // type.
    Qry_imp.SetConnection(&m_db.UniConn);
    Qry_imp.AddCalcField(kCompareField, TFieldClass::Text);
    Qry_imp.AddCalcField(kIdentifierField, TFieldClass::Text);
    // Runs for each row: the id comes from the list's id field. An id with no entry yields empty
    // strings, and several findings are joined with "；", so findings a and b show as "a；b".
    Qry_imp.OnCalcFields = [this](TMemTable& t) {
        const QString id = t.FieldByName(TBizImport::ListOf(FsDataType).idField).AsString();
        t.SetFieldValue(kCompareField, FStates.value(id));
        t.SetFieldValue(kIdentifierField, FIdentifiers.value(id).join(QStringLiteral("；")));
    };
    // The updater is parented to the dialog. The immediate call disables OK while no list is open.
    new TIdleUpdater(this, [this] { myIdleHandler(); });
    myIdleHandler();
}

TDlg_ImpProjs::~TDlg_ImpProjs()
{
    // Covers a dialog destroyed without passing through done().
    if (FShown && !FClosed)
        FormClose();
}

void TDlg_ImpProjs::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Columns are set on the first showing only.
    if (!FShown)
        FormShow();
}

void TDlg_ImpProjs::done(int result)
{
    // Cleanup runs before QDialog::done while the dialog is still whole; FClosed then stops the
    // destructor from running it again.
    if (FShown && !FClosed)
        FormClose();
    QDialog::done(result);
}

void TDlg_ImpProjs::FormShow()
{
    // The workspace's lists stay as they are while the user chooses; they are
    // reloaded once something has arrived (FormClose).
    FShown = true;
    FClosed = false;
    const TBizImport::ListSpec spec = TBizImport::ListOf(FsDataType);
    // Two columns from the data type's list spec, then the comparison and identifier columns;
    // widths in pixels.
    TGridColumn c1 = TGridColumn::Field(spec.field1, spec.title1, 260);
    TGridColumn c2 = TGridColumn::Field(spec.field2, spec.title2, 250);
    TGridColumn c3 = TGridColumn::Field(kCompareField, QStringLiteral("与本地相比"), 110);
    // A typo in an ID number or a credit code, seen before the record is received.
    TGridColumn c4 = TGridColumn::Field(kIdentifierField, QStringLiteral("号码校验"), 180);
    DBGridEh_Imp->SetColumns({c1, c2, c3, c4});
    // The id field is the grid's key, so ticks follow records.
    DBGridEh_Imp->SetKeyField(spec.idField);
    DBGridEh_Imp->SetDataSet(&Qry_imp);
}

void TDlg_ImpProjs::FormClose()
{
    FClosed = true;
    // Removes the extracted copies and closes the list before the importer is reset, so nothing
    // reads the incoming data after it is detached.
    DropExtracted();
    Qry_imp.Close();
    FImp.reset(); // detaches the incoming database
    // The workspace's data is reloaded only after a receive. A refresh failure is reported, but
    // the dialog still closes.
    if (FReceived) {
        try {
            m_db.RefreshDataSet();
        } catch (const std::exception& e) {
            TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("数据已导入，但列表未能刷新：") + ErrorMessage(e));
        }
    }
}

// OK is enabled only while an open list has at least one row.
void TDlg_ImpProjs::myIdleHandler() { OKBtn->setEnabled(Qry_imp.Active() && !Qry_imp.IsEmpty()); }

void TDlg_ImpProjs::bnFileClick()
{
    const QString file =
        TFileDialog::GetOpenFileName(this, QStringLiteral("选择上报数据..."),
                                     QStringLiteral("上报数据(zip)|*.zip;*.xmData;*.ZIP;*.XMDATA|上报数据(DB)|*.db;*.DB"), QStringLiteral("zip"));
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    LoadFile(file);
}

void TDlg_ImpProjs::LoadFile(const QString& fileName)
{
    // Held in an optional so the wait cursor can end before any message box.
    std::optional<TWaitCursor> wait(std::in_place);
    // Copies extracted from a previous file and its list are dropped before the new file is read.
    DropExtracted();
    Qry_imp.Close();
    edFile->setText(fileName);
    if (!FImp)
        FImp = std::make_unique<TBizImport>(m_db);
    // The passphrase is read on each load, so retyping it and choosing the file again retries.
    FImp->SetPassphrase(edPassphrase->text());
    // Whatever the program makes it also takes: a package (.zip or .xmData) or a
    // bare database (.db), in any letter case.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    QString failure;
    try {
        // A sealed package is known by its header, whatever its name.
        if (SealedPackage::IsSealed(fileName) || suffix == QLatin1String("zip") || suffix == QLatin1String("xmdata"))
            FImp->LoadZipFile(fileName, FsDataType);
        else if (suffix == QLatin1String("db"))
            FImp->LoadDBFile(fileName, FsDataType);
        else
            failure = QStringLiteral("不能识别的文件类型：%1（应为 .zip、.xmData 或 .db）").arg(QFileInfo(fileName).fileName());
        // OpenList returns a failure text instead of throwing; empty means the list is open.
        if (failure.isEmpty())
            failure = OpenList();
        // Also called after a package error, so the sender line reflects whatever the importer
        // managed to load; other exceptions leave it as it was.
        ShowSender();
    } catch (const EPackageError& e) {
        failure = e.Message();
        ShowSender();
    } catch (const std::exception& e) {
        failure = TBizImport::Explain(ErrorMessage(e));
    }
    // The cursor ends before the warning appears.
    wait.reset();
    if (!failure.isEmpty()) {
        Qry_imp.Close();
        ShowDocuments();
        TMessageBox::Warning(this, QStringLiteral("提示"), failure);
        // The two passphrase failures are recognised by their text and move focus to the
        // passphrase box.
        if (failure == TKeyStore::PassphraseNeededText() || failure == TKeyStore::WrongPassphraseText())
            edPassphrase->setFocus();
    }
    myIdleHandler();
}

QString TDlg_ImpProjs::OpenList()
{
    Qry_imp.Close();
    Qry_imp.SetSQL(TBizImport::ListOf(FsDataType).sql);
    Qry_imp.SetUpdateTable(QString(), QString());
    // Clears the earlier comparison, replaced documents, identifier findings, receipt note and
    // preview before the new file fills them.
    FStates.clear();
    FReplaced.clear();
    FIdentifiers.clear();
    FEarlierReceipt.clear();
    lbPreview->clear();
    try {
        // A package received before adds that note to the preview.
        if (const std::optional<TReceipt> earlier = FImp->EarlierReceipt())
            FEarlierReceipt = TReceiptLog::AlreadyReceivedText(*earlier);
        // Each incoming record next to the local one: new, changed or identical.
        int replaced = 0;
        // Each incoming state is keyed by record id for the calculated columns and the preview.
        for (const TBizImport::TIncomingState& st : FImp->Preview(replaced)) {
            FStates.insert(st.id, TBizImport::StateText(st));
            FReplaced.insert(st.id, st.replacedDocuments);
            FReplacedUnits.insert(st.id, st.replacedUnits);
        }
        FIdentifiers = FImp->IdentifierFindings();
        // Opened only after the maps are filled, so OnCalcFields finds each row's values.
        Qry_imp.Open();
        ShowPreview();
        ShowDocuments();
    } catch (const std::exception& e) {
        // The failure is returned as text; LoadFile shows it and closes the list.
        return QStringLiteral("无法读取上报数据中的记录：") + TBizImport::Explain(ErrorMessage(e));
    }
    return {};
}

void TDlg_ImpProjs::RememberSender()
{
    // Only sealed packages carry a sender key to remember.
    if (!FImp || !FImp->Sealed())
        return;
    try {
        // Runs after the data is in, so a failure here only warns.
        TKnownSenders().Remember(FSenderUnits, FImp->SenderKey());
    } catch (const std::exception& e) {
        TMessageBox::Warning(this, QStringLiteral("提示"), ErrorMessage(e));
    }
}

void TDlg_ImpProjs::ShowSender()
{
    FSenderUnits.clear();
    // Reset to New before the checks, so an unsealed or unloaded file keeps no sender from a
    // previous file.
    FSenderState = TKnownSenders::EState::New;
    if (!FImp || !FImp->Loaded() || !FImp->Sealed()) {
        lbSender->clear();
        lbSender->hide();
        return;
    }
    FSenderUnits = FImp->SenderUnits();
    FSenderState = FImp->SenderState();
    QStringList units;
    for (const TSenderUnit& u : FSenderUnits)
        units << (u.code.isEmpty() ? u.name : u.name.isEmpty() ? u.code : QStringLiteral("%1（统一社会信用代码 %2）").arg(u.name, u.code));
    lbSender->setText(QStringLiteral("已加密的上报数据，签名核对无误。发送方：%1；签名密钥指纹：%2；%3")
                          .arg(units.isEmpty() ? QStringLiteral("（未注明单位）") : units.join(QStringLiteral("、")),
                               PackageKeys::Fingerprint(FImp->SenderKey()), TKnownSenders::StateText(FSenderState)));
    // Red and bold only when the key differs from the one known for this sender.
    lbSender->setStyleSheet(FSenderState == TKnownSenders::EState::KeyDiffers ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
    lbSender->show();
}

bool TDlg_ImpProjs::SenderAccepted()
{
    // Only a sealed package whose sender key differs asks; every other case passes at once.
    if (!FImp || !FImp->Sealed() || FSenderState != TKnownSenders::EState::KeyDiffers)
        return true;
    return TMessageBox::Question(this, QStringLiteral("提示"),
                                 QStringLiteral("%1：这份上报数据的签名密钥（指纹 %2）与以前从同一发送方收到的不同。\n"
                                                "请先与发送方核对其密钥指纹；确认对方更换了密钥后再接收。\n确实要接收吗？")
                                     .arg(TKnownSenders::KeyDiffersText(), PackageKeys::Fingerprint(FImp->SenderKey())));
}

void TDlg_ImpProjs::ShowPreview()
{
    if (!Qry_imp.Active()) {
        lbPreview->clear();
        return;
    }
    // What the ticked records replace: each local document once, however many
    // ticked records share its owner (a unit of two projects).
    const QString idField = TBizImport::ListOf(FsDataType).idField;
    QSet<QString> replaced, units;
    // Rows are walked by data index. Sets count a document or unit shared by two ticked records
    // once.
    for (int r = 0; r < Qry_imp.RecordCount(); ++r)
        if (DBGridEh_Imp->IsRowSelected(r)) {
            const QString id = Qry_imp.Value(r, idField).toString();
            for (const QString& doc : FReplaced.value(id))
                replaced.insert(doc);
            for (const QString& unit : FReplacedUnits.value(id))
                units.insert(unit);
        }
    QString text = QStringLiteral("接收后将替换本地附件 %1 个。").arg(replaced.size());
    if (!units.isEmpty())
        text += QStringLiteral("将删除或替换本地承研单位 %1 个。").arg(units.size());
    // A missing manifest and an earlier receipt each add their own line under the counts.
    if (FImp && FImp->LacksManifest())
        text += QLatin1Char('\n') + TBizImport::LacksManifestText();
    if (!FEarlierReceipt.isEmpty())
        text += QLatin1Char('\n') + FEarlierReceipt;
    lbPreview->setText(text);
}

void TDlg_ImpProjs::chkboxSelectClick()
{
    // The box's state after the click decides between ticking and clearing every row.
    if (chkboxSelect->isChecked())
        DBGridEh_Imp->SelectAll();
    else
        DBGridEh_Imp->ClearSelection();
}

void TDlg_ImpProjs::N1Click() { DBGridEh_Imp->SelectAll(); }
void TDlg_ImpProjs::N2Click() { DBGridEh_Imp->ClearSelection(); }

void TDlg_ImpProjs::CancelBtnClick()
{
    // Closing the list first; reject then runs done and FormClose.
    Qry_imp.Close();
    reject();
}

void TDlg_ImpProjs::OKBtnClick()
{
    // Nothing happens without an open list and at least one ticked row.
    if (!Qry_imp.Active() || DBGridEh_Imp->SelectedCount() == 0) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("请选中需要导入的项目 ！"));
        return;
    }
    // Asked before the lock and the snapshot, so a refusal changes nothing.
    if (!SenderAccepted())
        return;
    const QString idField = TBizImport::ListOf(FsDataType).idField;
    QStringList selected;
    QList<qint64> unselected;
    {
        TBusyScope busy(DBGridEh_Imp->Overlay(), QStringLiteral("接收上报数据..."));
        TProgressWindow progress(this, QStringLiteral("接收上报数据"));
        {
            // Only ticked rows the user can see arrive; everything else stays out,
            // named by its rowid in the incoming copy.
            const TControlsDisabled still(Qry_imp);
            // The rowid column identifies unticked rows in the incoming copy.
            const int rowid = Qry_imp.FieldIndex(QStringLiteral("kelvara_rowid"));
            for (int r = 0; r < Qry_imp.RecordCount(); ++r) {
                if (DBGridEh_Imp->IsRowSelected(r))
                    selected << QuotedStr(Qry_imp.Value(r, idField).toString());
                else
                    unselected << Qry_imp.Value(r, rowid).toLongLong();
            }
        }
        // One receiver at a time, from the snapshot to the last file in place.
        const TFolderLock lock;
        if (!lock.Held()) {
            TMessageBox::Warning(this, QStringLiteral("提示"), lock.Refusal());
            return;
        }
        // The undo point is taken before any change; without one the receive does not start.
        const std::optional<TSnapshotInfo> snapshot = TakeUndoPoint(this, m_db.UniConn, QStringLiteral("接收上报数据"));
        if (!snapshot)
            return;
        TSnapshots snapshots = TSnapshots::OfProgram(m_db.UniConn);
        try {
            // Unticked rows leave the incoming copy first. Receive then takes the ticked ids and
            // returns the count of missing documents.
            FImp->DeleteUnselected(unselected);
            FMissing = FImp->Receive(selected);
            FReceived = true;
            // Only an undo point whose data changed is sealed.
            snapshots.SealIfChanged(*snapshot);
            RememberSender();
        } catch (const EReceivedUnfinished& e) {
            // Received: the undo point stays, the next start puts the rest in place.
            FReceived = true;
            snapshots.Seal(*snapshot);
            RememberSender();
            TMessageBox::Warning(this, QStringLiteral("提示"), e.Message());
            accept();
            return;
        } catch (const std::exception& e) {
            // Discarded because no data arrived.
            snapshots.Discard(*snapshot); // nothing was received
            // The incoming list as it stands now; a list that cannot be read stays empty.
            if (!OpenList().isEmpty())
                Qry_imp.Close();
            // A cancel is what the user asked for; anything else went wrong.
            const bool cancelled = dynamic_cast<const EPackageCancelled*>(&e) != nullptr;
            TMessageBox::Show(this, cancelled ? TMessageBox::Icon::Information : TMessageBox::Icon::Error, QStringLiteral("提示"),
                              TBizImport::Explain(ErrorMessage(e)));
            return;
        }
    }
    // Reported after the block, once the busy overlay, progress window and lock are gone.
    QString text = QStringLiteral("数据已导入！");
    if (FMissing > 0)
        text += QStringLiteral("\n上报数据中缺少 %1 个附件文件，这些附件未导入。").arg(FMissing);
    // Counts the importer gathered during this receive.
    if (FImp->DanglingMappings() > 0)
        text += QStringLiteral("\n上报数据中有 %1 条附件对应关系指向不存在的附件，已略过。").arg(FImp->DanglingMappings());
    if (const QString reduced = FImp->ReducedNamesNote(); !reduced.isEmpty())
        text += QLatin1Char('\n') + reduced;
    TMessageBox::Information(this, QStringLiteral("提示"), text);
    // accept runs done, then FormClose, which refreshes the workspace.
    accept();
}

void TDlg_ImpProjs::ShowDocuments()
{
    lstDocuments->clear();
    FDocs.clear();
    // The view row is mapped to a data row. The result is -1 while no list is open.
    const int row = Qry_imp.Active() ? DBGridEh_Imp->DataRowOfView(DBGridEh_Imp->View()->currentIndex().row()) : -1;
    if (FImp && row >= 0 && row < Qry_imp.RecordCount()) {
        try {
            FDocs = FImp->IncomingDocumentsOf(Qry_imp.Value(row, TBizImport::ListOf(FsDataType).idField).toString());
        } catch (const std::exception&) {
            FDocs.clear(); // a package without document tables shows none
        }
    }
    // Each document appears as name plus extension.
    for (const TBizImport::TIncomingDocument& d : std::as_const(FDocs))
        lstDocuments->addItem(d.fname + d.fext);
    // The first document is made current so the view button acts on something.
    if (!FDocs.isEmpty())
        lstDocuments->setCurrentRow(0);
    btnViewDoc->setEnabled(!FDocs.isEmpty());
}

QString TDlg_ImpProjs::IncomingFolder() const { return FDocsDir ? FDocsDir->path() : QString(); }

void TDlg_ImpProjs::DropExtracted()
{
    FExtracted.clear();
    // Resetting the QTemporaryDir removes its folder, together with the copies taken out.
    FDocsDir.reset(); // removes the copies taken out
}

void TDlg_ImpProjs::ViewDocumentClick()
{
    const int at = lstDocuments->currentRow();
    if (!FImp || at < 0 || at >= FDocs.size())
        return;
    const TBizImport::TIncomingDocument doc = FDocs.at(at);
    const QString label = doc.fname + doc.fext;
    // The cache is keyed by file id, so each document is extracted once per loaded file.
    QString path = FExtracted.value(doc.fileId);
    if (path.isEmpty()) {
        QString error;
        const QString runFolder = TempFolder::OfThisRun(&error);
        // The folder is created once, inside this run's temporary folder, on the first view.
        if (!FDocsDir && !runFolder.isEmpty())
            FDocsDir = std::make_unique<QTemporaryDir>(runFolder + QStringLiteral("review-XXXXXX"));
        // An invalid folder is dropped, so the next view tries again.
        if (!FDocsDir || !FDocsDir->isValid()) {
            FDocsDir.reset();
            TMessageBox::Warning(this, QStringLiteral("提示"), QStringLiteral("无法创建临时目录，附件不能查看。") + error);
            return;
        }
        try {
            TWaitCursor wait;
            path = FImp->ExtractIncoming(doc, FDocsDir->path());
        } catch (const EPackageError& e) {
            TMessageBox::Warning(this, QStringLiteral("提示"), e.Message());
            return;
        }
        FExtracted.insert(doc.fileId, path);
    }
    // The viewer gets a callback that opens the same copy through OpenCopy.
    StoredDocument::ViewCopy(this,
                             {label, path, doc.fext, [label, path, fext = doc.fext](QWidget* w) { StoredDocument::OpenCopy(w, label, path, fext); }});
}

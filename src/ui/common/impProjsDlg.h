#pragma once
// "接收上报数据...": the receiving end of a submission package. The user picks a
// package (or a bare database), ticks the incoming records to take, and "导入"
// replaces local duplicates and merges the rest, all or nothing.

#include "db/MemTable.h"
#include "db/RecordKinds.h"
#include "exchange/KnownSenders.h"
#include "exchange/uDBMgr.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTemporaryDir;
class QMenu;
class QPushButton;
class TBizImport;
class TDatabaseOpt;
class TDataGrid;

class TDlg_ImpProjs : public QDialog {
    Q_OBJECT
public:
    // Receives into the data module handed in.
    explicit TDlg_ImpProjs(TDatabaseOpt& db, QWidget* owner = nullptr);
    ~TDlg_ImpProjs() override;

    ERecordKind FsDataType = ERecordKind::Projects; // the kind the opening workspace receives

    void FormShow();
    void FormClose();
    void bnFileClick();
    void LoadFile(const QString& fileName); // what bnFileClick does once a file is chosen
    void chkboxSelectClick();
    void N1Click();
    void N2Click();
    void OKBtnClick();
    void CancelBtnClick();
    void myIdleHandler();
    // "接收后将替换本地附件 n 个。" for the ticked records, and whether the
    // package can be checked.
    void ShowPreview();
    // The incoming documents of the current record, and "查看附件": the chosen one in
    // the viewer, taken out of the package into this run's temporary folder (the
    // copies go when the dialog closes or another file is loaded).
    void ShowDocuments();
    void ViewDocumentClick();
    QString IncomingFolder() const;

    QLabel* Label1;
    QLabel* lbPreview;         // how many local documents a receive would replace
    QLabel* lbSender;          // a sealed package's sender: units, key fingerprint, seen before or not
    QListWidget* lstDocuments; // the current record's incoming documents
    QPushButton* btnViewDoc;   // "查看附件"
    QLineEdit* edFile;
    QLineEdit* edPassphrase; // the office key's passphrase, shown when the key has one
    QPushButton* bnFile;
    TDataGrid* DBGridEh_Imp;
    QCheckBox* chkboxSelect;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QMenu* PopupMenu1;
    TMemTable Qry_imp;
    QHash<QString, QString> FStates;            // incoming id → "新增" / "有变化（n 项）" / "相同"
    QHash<QString, QStringList> FReplaced;      // incoming id → the local documents it replaces
    QHash<QString, QStringList> FReplacedUnits; // incoming id → the local units it removes or replaces
    QHash<QString, QStringList> FIdentifiers;   // incoming id → its identifiers that fail their check
    QString FEarlierReceipt;                    // "此上报数据已于 … 接收过" when the very same package was received
    std::unique_ptr<TBizImport> FImp;
    int MissingDocuments() const { return FMissing; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    // Opens the incoming list; the reason when it cannot be read, else empty.
    QString OpenList();
    TDatabaseOpt& m_db;
    // Shows who signed a sealed package and how its key stands among the known senders.
    void ShowSender();
    // A sender whose key differs is received only when the clerk confirms it.
    bool SenderAccepted();
    // After a receive: the sender's key is remembered for its units.
    void RememberSender();
    QList<TSenderUnit> FSenderUnits;
    // The documents listed, and those taken out so far (FileID → copy).
    QList<TBizImport::TIncomingDocument> FDocs;
    QHash<QString, QString> FExtracted;
    std::unique_ptr<QTemporaryDir> FDocsDir;
    void DropExtracted();
    TKnownSenders::EState FSenderState = TKnownSenders::EState::New;
    bool FShown = false;
    bool FClosed = false;
    bool FReceived = false;
    int FMissing = 0;
};

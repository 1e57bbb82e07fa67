/*
 * A group box that lists a record's documents. It keeps an in-memory table of text fields, filled
 * from three queries in turn: the stage checklist, an optional row of one extra type, and the
 * record's free documents. The table is shown in a TDataGrid with add, remove and view button
 * columns. Without storeOnSave, each action stores or deletes in the database at once and rebuilds
 * the list. With storeOnSave, adding only keeps the chosen path in "chosen", and StorePending
 * stores those files later under the owner it is given. FThumbs holds thumbnail sources by dataset
 * row for the grid's name column. While the record is new, sNewId holds the setup's placeholder
 * id, which MoveToRecord and DiscardNewDocuments act on.
 */
#include "DocumentPanel.h"

#include "Actions.h"
#include "BusyOverlay.h"
#include "DataGrid.h"
#include "FileDialog.h"
#include "GridFilterModel.h"
#include "MessageBox.h"
#include "Shell.h"
#include "StoredDocument.h"
#include "ThumbnailCache.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kOther = QStringLiteral("其他文档");
} // namespace

// Shown in the button bar only when the setup asks for it, in place of the bar's stretch.
const QString TDocumentPanel::kStoredAtOnceNote = QStringLiteral("提示：文档添加或删除后立即保存，不受“确定”“关闭”影响。");

TDocumentPanel::TDocumentPanel(TDatabaseOpt& db, const TDocumentPanelSetup& setup, QWidget* parent)
    : QGroupBox(setup.caption, parent), FFileDataClient(new TMemTable(nullptr, this)), m_db(db), FSetup(setup),
      UniQuery_xmfile(std::make_unique<TQuery>())
{
    setObjectName(QStringLiteral("DocumentPanel"));
    QVector<TFieldDef> defs;
    // "chosen": a file picked in the file dialog for the save to store (storeOnSave);
    // never filled from the database.
    for (const char* name : {"id", "wdlx", "wdsx", "FileID", "fname", "fext", "ftype", "ismust", "chosen"}) {
        // All nine fields are text, so the query values copied in SetEditData are stored as
        // strings.
        TFieldDef d;
        d.name = QString::fromLatin1(name);
        d.cls = TFieldClass::Text;
        d.size = 100;
        defs << d;
    }
    FFileDataClient->CreateDataSet(defs);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel2"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    spdBtnFileAdd = new QToolButton(bar);
    spdBtnFileAdd->setObjectName(QStringLiteral("spdBtnFileAdd"));
    spdBtnFileAdd->setText(QStringLiteral("+"));
    spdBtnFileAdd->setIcon(TIcons::Get(QStringLiteral("list-add")));
    spdBtnFileAdd->setToolTip(QStringLiteral("添加其他文档"));
    spdBtnFileAdd->setAutoRaise(true);
    spdBtnFileDel = new QToolButton(bar);
    spdBtnFileDel->setObjectName(QStringLiteral("spdBtnFileDel"));
    spdBtnFileDel->setText(QStringLiteral("−"));
    spdBtnFileDel->setIcon(TIcons::Get(QStringLiteral("list-remove")));
    spdBtnFileDel->setToolTip(QStringLiteral("移出文档"));
    spdBtnFileDel->setAutoRaise(true);
    barLayout->addWidget(spdBtnFileAdd);
    barLayout->addWidget(spdBtnFileDel);
    if (setup.storedAtOnceNote) {
        auto* note = new QLabel(kStoredAtOnceNote, bar);
        note->setObjectName(QStringLiteral("lblStoredNote"));
        note->setWordWrap(true);
        barLayout->addWidget(note, 1);
    } else {
        barLayout->addStretch(1);
    }

    DBGridEh1 = new TDataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    TGridColumn xmxh = TGridColumn::Field(QStringLiteral("xmxh"), QStringLiteral("项目序号"), 60);
    xmxh.visible = false;
    xmxh.footer = TFooterKind::Text;
    xmxh.footerText = QStringLiteral("合计");
    TGridColumn wdlx = TGridColumn::Field(QStringLiteral("wdlx"), QStringLiteral("文件类别"), 200);
    TGridColumn fname = TGridColumn::Field(QStringLiteral("fname"), QStringLiteral("文件名称"), 220);
    TGridColumn fext = TGridColumn::Field(QStringLiteral("fext"), QStringLiteral("扩展名"), 60);
    for (TGridColumn* c : {&wdlx, &fname, &fext})
        c->readOnly = true;
    // A narrow panel keeps only the name and the action cells.
    if (setup.namesOnly) {
        wdlx.visible = fext.visible = false;
        fname.width = 110; // the action cells fit beside it in a narrow panel
    }
    // This order is what the column constants used in FitColumns and DBGridEh1CellClick index. A
    // "|" in a title puts the three action columns under one upper title.
    DBGridEh1->SetColumns({xmxh, wdlx, fname, fext, TGridColumn::Button(QStringLiteral("文件操作|添加"), TCellButton::Ellipsis),
                           TGridColumn::Button(QStringLiteral("文件操作|删除"), TCellButton::Minus),
                           TGridColumn::Button(QStringLiteral("文件操作|查看"), TCellButton::Picture)});
    // The panel works on the current record, not on ticks, and cells are never typed into.
    DBGridEh1->SetTicksEnabled(false);
    DBGridEh1->SetRecordNumbers(false);
    DBGridEh1->SetRowHeight(25);
    DBGridEh1->SetFrozenFirstColumn(true);
    DBGridEh1->SetFilterRowVisible(true);
    DBGridEh1->SetAllowEdit(false);
    DBGridEh1->SetMinimumRows(4);
    // The action cells stay in view: the name columns give up width to them.
    DBGridEh1->View()->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(DBGridEh1, 1);

    // A thumbnail beside the name of each stored document, made on a preview thread.
    DBGridEh1->View()->setIconSize(TThumbnailCache::Size());
    // The row is looked up in FThumbs, which FindThumbnails fills in dataset row order. A row with
    // no stored file gets no icon.
    DBGridEh1->FilterModel()->SetDecoration(ColFname, [this](int row) -> QVariant {
        if (row < 0 || row >= FThumbs.size() || FThumbs.at(row).fileId.isEmpty())
            return QVariant();
        const TThumbSource& t = FThumbs.at(row);
        return TThumbnailCache::Instance().Get(t.fileId, t.path, t.fext);
    });
    // The cache is shared, so ready fires for other panels' files too. Only a file of this panel's
    // list triggers a refresh, and one refresh covers every row, so the loop stops there.
    connect(&TThumbnailCache::Instance(), &TThumbnailCache::ready, this, [this](const QString& fileId) {
        for (const TThumbSource& t : std::as_const(FThumbs))
            if (t.fileId == fileId) {
                DBGridEh1->FilterModel()->RefreshDecoration();
                return;
            }
    });
    connect(DBGridEh1, &TDataGrid::cellClicked, this, [this](int column) { DBGridEh1CellClick(column); });
    connect(spdBtnFileAdd, &QToolButton::clicked, this, [this] { spdBtnFileAddClick(); });
    connect(spdBtnFileDel, &QToolButton::clicked, this, [this] { spdBtnFileDelClick(); });
}

TDocumentPanel::~TDocumentPanel() = default;

bool TDocumentPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the grid's viewport refit the columns; every event still goes on to the base
    // class.
    if (event->type() == QEvent::Resize && watched == DBGridEh1->View()->viewport())
        FitColumns();
    return QGroupBox::eventFilter(watched, event);
}

void TDocumentPanel::FitColumns()
{
    // The type and name columns share what the other columns leave, each at least
    // a narrow column's width and at most the width it was set up with.
    const QHeaderView* header = DBGridEh1->View()->horizontalHeader();
    // For example, room 600 with 200 taken by the other shown columns gives share 398. Type is
    // then clamp(159, 70, FTypeWidth), which is 159 when FTypeWidth is 200, and name is 239. With
    // share 100, type is 70 and name is 80, so the grid scrolls across. std::clamp needs
    // FTypeWidth to be at least 70.
    const int room = DBGridEh1->View()->viewport()->width();
    int fixed = 0;
    for (int c = 0; c < header->count(); ++c)
        if (c != ColWdlx && c != ColFname && !header->isSectionHidden(c))
            fixed += header->sectionSize(c);
    const bool typeShown = !header->isSectionHidden(ColWdlx);
    const int share = std::max(0, room - fixed - 2);
    const int type = typeShown ? std::clamp(share * 2 / 5, 70, FTypeWidth) : 0;
    const int name = std::clamp(share - type, 80, std::max(80, share - type));
    // Skips calls that would change nothing.
    if (typeShown && header->sectionSize(ColWdlx) != type)
        DBGridEh1->SetColumnWidth(ColWdlx, type);
    if (header->sectionSize(ColFname) != name)
        DBGridEh1->SetColumnWidth(ColFname, name);
}

void TDocumentPanel::SetRecord(const QString& recordId, bool isNew)
{
    FRecordId = recordId;
    // Empty for an existing record, so the placeholder is only ever in play for a new one.
    sNewId = isNew ? FSetup.placeholderId : QString();
    RefreshFileData(Owner());
}

void TDocumentPanel::RefreshFileData(const QString& ownerId)
{
    // The rebuilt list stays where the user was: the same document row, the same scroll.
    const QString ftype = FFileDataClient->Active() && FFileDataClient->RecNo() >= 0 ? Field(QStringLiteral("ftype")) : QString();
    const int scrolled = DBGridEh1->View()->verticalScrollBar()->value();
    const int across = DBGridEh1->View()->horizontalScrollBar()->value();
    const auto back = qScopeGuard([&] {
        if (!ftype.isEmpty())
            FFileDataClient->Locate(QStringLiteral("ftype"), ftype);
        DBGridEh1->View()->verticalScrollBar()->setValue(scrolled);
        DBGridEh1->View()->horizontalScrollBar()->setValue(across);
    });
    UniQuery_xmfile->Close();
    // When the checklist query fails, the query stays closed and the list holds only the extra and
    // free rows.
    if (FSetup.checklist != TDocumentPanelSetup::Checklist::None) {
        try {
            *UniQuery_xmfile = m_db.Checklist().ChecklistOf(FSetup.checklist, ownerId, FSetup.orderByWdsx);
        } catch (const EDatabaseError&) {
            UniQuery_xmfile->Close();
        }
    }
    SetEditData(*FFileDataClient, ownerId);
}

void TDocumentPanel::SetEditData(TMemTable& list, const QString& ownerId)
{
    {
        // The grid holds still during the rebuild, and its controls come back when this block
        // ends, with the first record current.
        const TControlsDisabled still(list);
        list.EmptyDataSet();
        // Copies only fields the list has. A null stays null, and anything else becomes text.
        // Checklist and extra rows get ismust "1", free documents "0".
        auto append = [&list](const TQuery& q, const QString& isMust) {
            for (const QVariantList& row : q.Rows()) {
                list.Append();
                for (int f = 0; f < q.FieldCount(); ++f)
                    if (list.FieldIndex(q.FieldDefs().at(f).name) >= 0)
                        list.SetFieldValue(q.FieldDefs().at(f).name, row.at(f).isNull() ? QVariant() : QVariant(row.at(f).toString()));
                list.SetFieldValue(QStringLiteral("ismust"), isMust);
                list.Post();
            }
        };
        if (UniQuery_xmfile->Active())
            append(*UniQuery_xmfile, QStringLiteral("1"));
        if (FExtraRow && !FSetup.extraType.isEmpty()) {
            // After the stage's documents, with the owner's document of its type.
            try {
                append(m_db.Checklist().TypeRowOf(ownerId, FSetup.extraType, FSetup.extraLabel), QStringLiteral("1"));
            } catch (const EDatabaseError&) {
            }
        }
        try {
            append(m_db.Checklist().FreeDocumentsOf(ownerId, FSetup.newTypePrefix, FSetup.freeExcept), QStringLiteral("0"));
        } catch (const EDatabaseError&) {
        }
        list.First();
    }
    FindThumbnails();
    // The grid is bound the first time only; later rebuilds refill the same table.
    if (DBGridEh1->DataSet() != &list)
        DBGridEh1->SetDataSet(&list);
}

void TDocumentPanel::FindThumbnails()
{
    FThumbs.clear();
    // Each row gets an entry, empty when no file is stored, so FThumbs indices line up with
    // dataset rows.
    for (int row = 0; row < FFileDataClient->RecordCount(); ++row) {
        TThumbSource t;
        if (!FFileDataClient->Value(row, QStringLiteral("FileID")).toString().isEmpty())
            m_db.Store().StoredDocumentOf(Owner(), FFileDataClient->Value(row, QStringLiteral("ftype")).toString(), t.path, t.fext, &t.fileId);
        // Asked for now, so they are made while the window opens.
        TThumbnailCache::Instance().Get(t.fileId, t.path, t.fext);
        FThumbs.append(t);
    }
    DBGridEh1->FilterModel()->RefreshDecoration();
}

QString TDocumentPanel::Field(const QString& name) const { return FFileDataClient->FieldByName(name).AsString(); }

void TDocumentPanel::DBGridEh1CellClick(int column)
{
    // Does nothing when there is no current record.
    if (!FFileDataClient->Active() || FFileDataClient->IsEmpty() || FFileDataClient->RecNo() < 0)
        return;
    // In this mode view is not gated on FileID, because a file only chosen and not yet stored can
    // also be opened.
    if (FSetup.storeOnSave) {
        if (column == ColAdd)
            ChooseForLater();
        else if (column == ColDel)
            DropRow();
        else if (column == ColView)
            ViewFile();
        return;
    }
    switch (column) {
    case ColAdd:
        AddFile();
        break;
    case ColDel:
        // Remove and view act only on a row whose document is stored.
        if (!Field(QStringLiteral("FileID")).isEmpty())
            RemoveFile(QStringLiteral("确定要移出 ") + Field(QStringLiteral("wdlx")) + QStringLiteral(" 文档吗？"));
        break;
    case ColView:
        if (!Field(QStringLiteral("FileID")).isEmpty())
            ViewFile();
        break;
    default:
        break;
    }
}

void TDocumentPanel::AddFile()
{
    const QString wdlx = Field(QStringLiteral("wdlx"));
    const QString ftype = Field(QStringLiteral("ftype"));
    // A stored document is replaced only after the user agrees to overwrite it.
    if (!Field(QStringLiteral("FileID")).isEmpty() &&
        !TMessageBox::Question(this, QStringLiteral("询问"), QStringLiteral("该文档已添加，是否覆盖？")))
        return;
    const QString file = TFileDialog::GetOpenFileName(this, QStringLiteral("打开"), QStringLiteral("*.*|*.*"), QStringLiteral("doc"));
    if (file.isEmpty())
        return;
    if (!StoredDocument::SizeAllowed(this, file))
        return;
    // When Replace throws, the old document is left as it was, and the message says so.
    try {
        StoredDocument::Replace(m_db.Store(), Owner(), file, ftype);
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), wdlx + QStringLiteral("导入失败，原有文档未作改动：") + e.Message());
        return;
    }
    TMessageBox::Information(this, QStringLiteral("提示"), wdlx + QStringLiteral("已导入！"));
    // The rebuild brings in the new FileID and name.
    RefreshFileData(Owner());
}

void TDocumentPanel::RemoveFile(const QString& question)
{
    // No is the default button, so Enter alone deletes nothing.
    if (TMessageBox::Show(this, TMessageBox::Icon::Warning, QStringLiteral("询问"), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
        QMessageBox::No)
        return;
    {
        // The wait cursor covers only the delete, not the rebuild.
        TWaitCursor wait;
        m_db.DeleteProjFilesBy(Owner(), Field(QStringLiteral("ftype")));
    }
    RefreshFileData(Owner());
}

void TDocumentPanel::ViewFile()
{
    const QString name = FSetup.viewName ? FSetup.viewName() : QString();
    // A file the clerk chose and that is not stored yet is opened where it is;
    // a stored name is never taken for a file on this machine.
    const QString chosen = FSetup.storeOnSave ? Field(QStringLiteral("chosen")) : QString();
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile()) {
        TShell::OpenOrTell(this, chosen);
        return;
    }
    // The viewer pages through the record's stored documents in the list's order.
    const QString labelField = FSetup.storeOnSave ? QStringLiteral("fname") : QStringLiteral("wdlx");
    const QString ftype = Field(QStringLiteral("ftype"));
    QList<StoredDocument::TStoredRef> docs;
    int current = -1;
    // The current row's type goes in at its place whether stored or not; other rows go in only
    // when stored. With A stored, B current and C stored, docs is A, B, C and current is 1.
    for (int row = 0; row < FFileDataClient->RecordCount(); ++row) {
        const QString rowType = FFileDataClient->Value(row, QStringLiteral("ftype")).toString();
        const bool stored = !FFileDataClient->Value(row, QStringLiteral("FileID")).toString().isEmpty();
        if (rowType == ftype && current < 0) {
            current = int(docs.size());
            docs.append({Owner(), ftype, Field(labelField)});
        } else if (stored) {
            docs.append({Owner(), rowType, FFileDataClient->Value(row, labelField).toString()});
        }
    }
    StoredDocument::View(this, m_db.Store(), docs, current, name);
}

// Asks the database rather than the row's FileID.
bool TDocumentPanel::RowIsStored() const { return m_db.hasFile(Owner(), Field(QStringLiteral("ftype"))); }

void TDocumentPanel::ChooseForLater()
{
    // The stored document stays until the new one is in (the save replaces it).
    if (RowIsStored() && TMessageBox::Show(this, TMessageBox::Icon::Warning, QStringLiteral("询问"), QStringLiteral("文件已导入，确定要重新导入吗？"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString file = TFileDialog::GetOpenFileName(this, QStringLiteral("打开"), QStringLiteral("*.*|*.*"));
    if (file.isEmpty() || !StoredDocument::SizeAllowed(this, file))
        return;
    // fname shows the chosen path in native form until StorePending puts the stored name in;
    // chosen keeps the path to store.
    FFileDataClient->Edit();
    FFileDataClient->SetFieldValue(QStringLiteral("fname"), QDir::toNativeSeparators(file));
    FFileDataClient->SetFieldValue(QStringLiteral("chosen"), file);
    FFileDataClient->Post();
}

void TDocumentPanel::DropRow()
{
    // A stored document is deleted from the database at once, before the row leaves the list.
    if (RowIsStored()) {
        if (TMessageBox::Show(this, TMessageBox::Icon::Warning, QStringLiteral("询问"),
                              QStringLiteral("确定要移出 ") + Field(QStringLiteral("wdlx")) + QStringLiteral(" 文档吗？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        TWaitCursor wait;
        m_db.DeleteProjFilesBy(Owner(), Field(QStringLiteral("ftype")));
    }
    FFileDataClient->Delete();
}

// Clears only the file's fields, so the row's type stays listed and can be given a file again.
void TDocumentPanel::RemoveKeepingRow()
{
    if (TMessageBox::Show(this, TMessageBox::Icon::Warning, QStringLiteral("询问"), QStringLiteral("确定要移出该文档吗？"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    {
        TWaitCursor wait;
        m_db.DeleteProjFilesBy(Owner(), Field(QStringLiteral("ftype")));
    }
    FFileDataClient->Edit();
    for (const char* f : {"FileID", "fname", "fext"})
        FFileDataClient->SetFieldValue(QString::fromLatin1(f), QVariant());
    FFileDataClient->Post();
}

bool TDocumentPanel::StorePending(const QString& owner)
{
    bool all = true;
    // Value(row) reads without moving the current record, so SetRecNo is needed before each edit.
    // A failure moves on to the next row, and the result is false when any row failed.
    const TControlsDisabled still(*FFileDataClient);
    for (int row = 0; row < FFileDataClient->RecordCount(); ++row) {
        const QString fname = FFileDataClient->Value(row, QStringLiteral("chosen")).toString();
        if (fname.isEmpty())
            continue; // nothing chosen in the file dialog for this row
        const QString ftype = FFileDataClient->Value(row, QStringLiteral("ftype")).toString();
        // A vanished or oversized file is named by Storable; a failed store below.
        if (!StoredDocument::Storable(this, fname)) {
            all = false;
            continue;
        }
        QString fileId;
        try {
            fileId = StoredDocument::Replace(m_db.Store(), owner, fname, ftype);
        } catch (const EDatabaseError& e) {
            TMessageBox::Information(this, QStringLiteral("提示"),
                                     QStringLiteral("导入错误：") + fname + QStringLiteral("（") + e.Message() + QStringLiteral("）"));
            all = false;
            continue;
        }
        QString storedName, storedExt;
        const bool named = m_db.Checklist().StoredNameOf(fileId, storedName, storedExt);
        FFileDataClient->SetRecNo(row);
        FFileDataClient->Edit();
        FFileDataClient->SetFieldValue(QStringLiteral("FileID"), fileId);
        // The stored name and extension come from the database when StoredNameOf finds them;
        // otherwise the file's base name is used with no extension.
        FFileDataClient->SetFieldValue(QStringLiteral("fname"), named ? storedName : QFileInfo(fname).completeBaseName());
        FFileDataClient->SetFieldValue(QStringLiteral("fext"), named ? storedExt : QString());
        // Clearing chosen means a second call does not store the same file again.
        FFileDataClient->SetFieldValue(QStringLiteral("chosen"), QVariant());
        FFileDataClient->Post();
    }
    return all;
}

void TDocumentPanel::spdBtnFileAddClick()
{
    if (!FFileDataClient->Active())
        return;
    FFileDataClient->Append();
    FFileDataClient->SetFieldValue(QStringLiteral("ismust"), QStringLiteral("0"));
    // A new GUID without dashes, after the setup's prefix, gives the row a type no other row has.
    // kOther marks the row as one the delete button may remove.
    FFileDataClient->SetFieldValue(QStringLiteral("ftype"), FSetup.newTypePrefix + m_db.GenGUID().remove(QLatin1Char('-')));
    FFileDataClient->SetFieldValue(QStringLiteral("wdlx"), kOther);
    FFileDataClient->SetFieldValue(QStringLiteral("wdsx"), QStringLiteral("999"));
    FFileDataClient->Post();
    if (FSetup.rowAdded)
        FSetup.rowAdded();
}

void TDocumentPanel::spdBtnFileDelClick()
{
    if (!FFileDataClient->Active() || FFileDataClient->IsEmpty() || FFileDataClient->RecNo() < 0)
        return;
    // A stored document is removed in the way the mode calls for. A row with no file is deleted
    // only when it was added as another document, so checklist rows stay.
    if (!Field(QStringLiteral("FileID")).isEmpty()) {
        if (FSetup.storeOnSave)
            RemoveKeepingRow();
        else
            RemoveFile(QStringLiteral("确定要移出该文档吗？"));
        return;
    }
    if (Field(QStringLiteral("wdlx")) == kOther)
        FFileDataClient->Delete();
}

void TDocumentPanel::MoveToRecord(const QString& recordId)
{
    // Documents stored under the placeholder while the record was new move to the record's real
    // id.
    if (IsNewRecord())
        m_db.Checklist().MoveDocuments(sNewId, recordId);
}

void TDocumentPanel::DiscardNewDocuments()
{
    // Every document still under the placeholder, whatever the list shows.
    if (IsNewRecord())
        m_db.DeleteProjFilesBy(sNewId);
}

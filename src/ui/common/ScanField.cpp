/*
 * A one-line field for a record's scanned document: a thumbnail, the document's file name, and
 * buttons to choose and to view. It works in two modes. By default, choosing a file at once
 * replaces the stored document of the owner that m_owner gives. After SetStoreOnSave, a chosen
 * file is only shown and kept in m_chosen until the editor's save calls StoreChosen. SetText shows
 * a stored value and drops any pending choice; the thumbnail cache's ready signal redraws the
 * thumbnail when the image for m_thumbId arrives.
 */
#include "ScanField.h"

#include "FileDialog.h"
#include "MessageBox.h"
#include "Shell.h"
#include "StoredDocument.h"
#include "ThumbnailCache.h"
#include "db/DocumentNames.h"
#include "db/DocumentStore.h"
#include "db/SqliteDb.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

const QString TScanField::kScanFilter =
    QStringLiteral("扫描件(PDF、JPEG)|*.pdf;*.PDF;*.jpg;*.JPG;*.jpeg;*.JPEG|PDF文件|*.pdf;*.PDF|JPEG图片|*.jpg;*.JPG;*.jpeg;*.JPEG|*.*|*.*");

TScanField::TScanField(TDocumentStore& store, const TScanSpec& spec, std::function<QString()> owner, QWidget* parent)
    : QWidget(parent), m_store(store), m_spec(spec), m_owner(std::move(owner))
{
    setObjectName(spec.field);
    Thumb = new QLabel(this);
    Thumb->setObjectName(QStringLiteral("thumb"));
    Thumb->setFixedSize(TThumbnailCache::Size());
    Edit = new QLineEdit(this);
    Edit->setReadOnly(true);
    ChooseButton = new QToolButton(this);
    ChooseButton->setText(QStringLiteral("..."));
    ChooseButton->setToolTip(QStringLiteral("导入") + spec.caption);
    ViewButton = new QToolButton(this);
    ViewButton->setText(QStringLiteral("查看"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(Thumb);
    m_row->addWidget(Edit, 1);
    m_row->addWidget(ChooseButton);
    m_row->addWidget(ViewButton);
    connect(ChooseButton, &QToolButton::clicked, this, &TScanField::ChooseClick);
    connect(ViewButton, &QToolButton::clicked, this, &TScanField::ViewClick);
    connect(&TThumbnailCache::Instance(), &TThumbnailCache::ready, this, [this](const QString& fileId) {
        // Only the signal for the document this field currently shows triggers a redraw.
        if (fileId == m_thumbId)
            ShowThumbnail();
    });
}

void TScanField::ShowThumbnail()
{
    QString path, fext, fileId;
    // A stored thumbnail is looked up only when nothing is chosen, the value is not empty and an
    // owner callback is set. Otherwise fileId stays empty and m_thumbId is cleared, so no later
    // ready signal matches.
    const QString owner = m_chosen.isEmpty() && !Text().isEmpty() && m_owner ? m_owner() : QString();
    if (owner.isEmpty() || !m_store.StoredDocumentOf(owner, Type(owner), path, fext, &fileId))
        fileId.clear();
    m_thumbId = fileId;
    Thumb->setPixmap(TThumbnailCache::Instance().Get(fileId, path, fext));
}

QString TScanField::Text() const { return Edit->text(); }

void TScanField::SetText(const QString& fileName)
{
    // A record's value names a stored document: only its file name is shown and
    // kept, never a path that could be read from this machine.
    m_chosen.clear();
    Edit->setText(DocumentNames::LastComponent(fileName));
    Edit->home(false); // a long value shows its start
    ShowThumbnail();
}

void TScanField::ShowChosen(const QString& file)
{
    // The full local path is shown with native separators; StoredName and StoreChosen use only its
    // file name.
    m_chosen = file;
    Edit->setText(QDir::toNativeSeparators(file));
    ShowThumbnail();
}

void TScanField::DetachButtons()
{
    // The buttons leave the layout but stay children of this widget, so a caller can place them
    // elsewhere.
    m_row->removeWidget(ChooseButton);
    m_row->removeWidget(ViewButton);
}

void TScanField::SetStoreOnSave(const QString& chooseCaption)
{
    m_storeOnSave = true;
    ChooseButton->setText(chooseCaption);
}

bool TScanField::HasChosenFile() const { return !m_chosen.isEmpty(); }

// Example: a chosen dir/a.pdf gives a.pdf. With no file chosen, the last component of the shown
// value is used.
QString TScanField::StoredName() const { return m_chosen.isEmpty() ? DocumentNames::LastComponent(Text()) : QFileInfo(m_chosen).fileName(); }

bool TScanField::StoreChosen(const QString& owner, const QString& ftype)
{
    // Nothing chosen means nothing to store, which does not stop the save.
    if (!HasChosenFile())
        return true;
    const QString file = m_chosen;
    if (!StoredDocument::Storable(this, file))
        return false;
    try {
        StoredDocument::Replace(m_store, owner, file, ftype);
    } catch (const EDatabaseError& e) {
        // The record would name a scan that is not stored: the save stops here.
        TMessageBox::Information(this, QStringLiteral("提示"),
                                 QStringLiteral("导入错误：") + QDir::toNativeSeparators(file) + QStringLiteral("，原有附件未作改动。") +
                                     e.Message());
        return false;
    }
    // Showing the stored name clears m_chosen, so a second call does not store the file again.
    SetText(QFileInfo(file).fileName());
    return true;
}

void TScanField::ChooseClick()
{
    // In this mode the file is only remembered; nothing is stored until StoreChosen.
    if (m_storeOnSave) {
        // Scans come as PDF or as JPEG pictures; both are taken.
        const QString file = TFileDialog::GetOpenFileName(this, QStringLiteral("打开"), kScanFilter, QStringLiteral("pdf"));
        if (!file.isEmpty())
            ShowChosen(file);
        return;
    }
    // Replacing an existing value needs a Yes to m_spec.question, with No as the default button.
    // An empty field goes straight to the file dialog.
    if (!Text().isEmpty() && TMessageBox::Show(this, TMessageBox::Icon::Warning, QStringLiteral("询问"), m_spec.question,
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString file = TFileDialog::GetOpenFileName(this, QStringLiteral("打开"), QStringLiteral("*.*|*.*"), QString());
    // Any file type is accepted here; only its size is checked.
    if (file.isEmpty() || !StoredDocument::SizeAllowed(this, file))
        return;
    // The stored scan goes only once the chosen one is in: a failure keeps it.
    try {
        StoredDocument::Replace(m_store, m_owner(), file, Type(m_owner()));
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"),
                           m_spec.caption + QStringLiteral("导入失败，原有文件未作改动：") + file + QStringLiteral("\n") + e.Message());
        return;
    }
    TMessageBox::Information(this, QStringLiteral("提示"), m_spec.stored);
    SetText(QFileInfo(file).fileName());
}

void TScanField::ViewClick()
{
    // Only a file the clerk chose in the file dialog is opened where it is.
    if (HasChosenFile() && QFileInfo(m_chosen).isFile()) {
        TShell::OpenOrTell(this, m_chosen);
        return;
    }
    // This is also reached when the chosen file is no longer on disk. The owner's stored document
    // is then shown, as item 0 of a one-item list, with a name from m_viewName when one is set.
    const QString owner = m_owner();
    StoredDocument::View(this, m_store, {{owner, Type(owner), Text()}}, 0, m_viewName ? m_viewName() : QString());
}

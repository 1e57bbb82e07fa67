#pragma once
// One scanned document of a record, as an editor row: a read-only field with the
// document's name, a button that chooses a file and a view button. Two ways of
// storing: at once (the member editor: asking first when one is stored, refusing
// files over 200 MiB, the earlier scan kept until the new one is stored), or by the
// record's save (the unit editors: the field shows the chosen file's full path
// until StoreChosen stores it). The editors configure one per document kind from a
// table instead of repeating the logic.

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;
class TDocumentStore;

struct TScanSpec {
    QString field;    // the record's column holding the file name
    QString ftype;    // document type in the store; empty: the owner's id is the type
    QString caption;  // label and name of the document
    QString question; // asked before replacing a stored scan (stored at once)
    QString stored;   // said when a scan was stored (stored at once)
};

class TScanField : public QWidget {
    Q_OBJECT
public:
    // Scans are stored in and viewed from the store handed in.
    TScanField(TDocumentStore& store, const TScanSpec& spec, std::function<QString()> owner, QWidget* parent = nullptr);

    const TScanSpec& Spec() const { return m_spec; }
    QString Text() const;
    // Shows a record's value: its file name only (a received path is never used).
    void SetText(const QString& fileName);

    // The file filter of a scan chosen to be stored on save: PDF and JPEG scans.
    static const QString kScanFilter;

    // The scan is chosen now (PDF or JPEG) and stored by StoreChosen; the choose
    // button shows the caption given.
    void SetStoreOnSave(const QString& chooseCaption);
    // Takes the two buttons out of the field's line, for the editor to place them.
    void DetachButtons();
    // The name viewed copies start with (the unit's name).
    void SetViewName(std::function<QString()> name) { m_viewName = std::move(name); }
    // The field holds a file chosen in the file dialog, not yet stored.
    bool HasChosenFile() const;
    // The file name the record keeps: the text without its folder.
    QString StoredName() const;
    // Stores a chosen file as the owner's document of the type (the earlier one goes
    // only after the new one is in); the field then shows the stored name. Nothing
    // chosen: true and nothing happens. A missing file, one over 200 MiB or a failed
    // store says why and gives false, with the stored document as it was.
    bool StoreChosen(const QString& owner, const QString& ftype);

    // The choose button: store a scan at once, or choose one to store on save.
    void ChooseClick();
    // The view button: the chosen file itself, else a copy of the stored one.
    void ViewClick();

    // The stored scan's thumbnail, beside its name (made on a preview thread).
    class QLabel* Thumb;
    QLineEdit* Edit;
    QToolButton* ChooseButton;
    QToolButton* ViewButton;

private:
    QString Type(const QString& owner) const { return m_spec.ftype.isEmpty() ? owner : m_spec.ftype; }

    TDocumentStore& m_store;
    TScanSpec m_spec;
    class QHBoxLayout* m_row;
    std::function<QString()> m_owner;
    std::function<QString()> m_viewName;
    bool m_storeOnSave = false;
    // The file chosen in the file dialog and not yet stored; the only file outside
    // the store the field ever reads.
    QString m_chosen;
    void ShowChosen(const QString& file);
    void ShowThumbnail();
    QString m_thumbId; // FileID of the scan the thumbnail shows
};

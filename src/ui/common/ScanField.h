#pragma once
// One scanned document of a record, as an editor row: a read-only field with the
// stored file's name, a "..." button that stores a chosen file (asking first when
// one is stored, refusing files over 200 MiB, the earlier scan kept until the new
// one is stored) and a view button. The editors configure one per document kind
// from a table instead of repeating the logic.

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

struct TScanSpec {
    const char* field;    // the record's column holding the file name
    const char* ftype;    // document type in the store
    const char* caption;  // label and name of the document
    const char* question; // asked before replacing a stored scan
    const char* stored;   // said when a scan was stored
};

class TScanField : public QWidget {
    Q_OBJECT
public:
    TScanField(const TScanSpec& spec, std::function<QString()> owner, QWidget* parent = nullptr);

    const TScanSpec& Spec() const { return m_spec; }
    QString Text() const;
    void SetText(const QString& fileName);

    // The "..." button: choose and store a scan.
    void ChooseClick();
    // The view button: the chosen file itself, else a copy of the stored one.
    void ViewClick();

    QLineEdit* Edit;
    QToolButton* ChooseButton;
    QToolButton* ViewButton;

private:
    TScanSpec m_spec;
    std::function<QString()> m_owner;
};

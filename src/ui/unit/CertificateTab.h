#pragma once
// One certificate tab of the organisation editor, configured by its kind: the
// unit's records of the kind in a list, the current record in an input panel, and
// add / delete / save. Browsing updates the current record; after "add" the next
// save inserts, until another row is chosen. Nothing works before the unit's row
// exists. Every statement binds its values.

#include "db/CertificateKinds.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QToolButton;
class TDatabaseOpt;
class TDataGrid;
class TMemTable;
class TScanField;

// What a tab needs of the editor it sits in.
struct TCertificateHost {
    std::function<QString()> unitId;
    std::function<bool()> unitSaved;
    std::function<void()> recordInserted; // the editor disables its Save button
    std::function<QString()> unitName;    // names viewed copies
    QString workYear;
};

class TCertificateTab : public QWidget {
    Q_OBJECT
public:
    // Works on the records of the data module handed in.
    TCertificateTab(TDatabaseOpt& db, const TCertificateKind& kind, TCertificateHost host, QWidget* parent = nullptr);
    ~TCertificateTab() override;

    const TCertificateKind& Kind() const { return m_kind; }
    // Fills the dictionary combo boxes.
    void FillDictionaries();
    // Reopens the unit's records; the caption follows with the count.
    void Refresh(const QString& unitId);
    QString Caption() const;
    // The next save inserts.
    bool IsNew() const { return m_isNew; }

    void AddClick();
    void DelClick();
    void SaveClick();
    bool DataCheck();
    // "文件查看": the current record's scan.
    void ViewFileClick();

    QWidget* Input(const QString& field) const { return m_inputs.value(field); }
    TScanField* Scan() const { return m_scan; }
    TDataGrid* Grid;
    TMemTable* List() const { return m_list.get(); }
    QToolButton *AddButton, *DelButton, *SaveButton;

signals:
    void captionChanged(const QString& caption);

private:
    void BuildInputs(QWidget* panel);
    void BuildGrid();
    // The current record into the inputs; the insert flag from the row count.
    void LoadInputs();
    QString Value(const TCertInput& input) const;
    QString CurrentId() const;
    bool UnitSavedOrSay();
    void Write(const QString& id, bool insert);

    TDatabaseOpt& m_db;
    TCertificateKind m_kind;
    TCertificateHost m_host;
    std::unique_ptr<TMemTable> m_list;
    QHash<QString, QWidget*> m_inputs;
    TScanField* m_scan = nullptr;
    QString m_unitId;
    bool m_isNew = true;
    bool m_loading = false;
};

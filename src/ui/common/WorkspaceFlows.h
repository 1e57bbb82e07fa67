#pragma once
// The flows every stage workspace shares: busy indication on its record grid, the
// selection, the verification prompt, data verification, releasing the stored
// documents, repairing de-watermarked files, making and receiving a submission
// package. Each workspace passes its grid, record key, package kind and checks.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TDataGrid;

struct TWorkspaceSetup {
    QWidget* window = nullptr;
    TDataGrid* grid = nullptr;  // the record grid
    QString keyField;           // the record key
    QString dataType;           // kind of package the import dialog takes ("dtLXXM", ...)
    // The workspace's own check before a package: report path or empty.
    std::function<QString()> ownCheck;
    // Writes the package of the kind: file, selected keys, the other keys (quoted).
    std::function<void(const QString&, const QStringList&, const QStringList&)> exportPackage;
    // After the import dialog: reopen what the workspace shows.
    std::function<void()> afterReceive;
};

class TWorkspaceFlows {
public:
    explicit TWorkspaceFlows(TWorkspaceSetup setup) : m(std::move(setup)) {}

    void SelectAll();
    void ClearSelection();
    // Keys of the table's rows in table order, quoted ("'id'"): selected ones, the others.
    void SelectionLists(QStringList& selected, QStringList& others) const;
    // A report at path: asks to open it, refreshes the shared sets, and returns false
    // (the running operation stops). No report: true.
    bool VerificationPrompt(const QString& path);
    void VerifyData();
    void ReleaseFiles();
    void RepairDecFiles();
    void MakePackage();
    void ReceivePackage();

    const TWorkspaceSetup& Setup() const { return m; }

private:
    TWorkspaceSetup m;
};

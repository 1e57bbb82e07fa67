#pragma once
// "接收记录": every receive that changed data, newest first: when, the package's
// file, size and SHA-256, the kind of records, the sender units and their credit
// codes, the counts, who received it and whether an undo took it back. The grid
// sorts and filters in its titles (by unit, by a day typed as 2026-12-13) and the
// rows shown export to a workbook.

#include <QDialog>

class QLabel;
class QPushButton;
class SqliteDb;
class TOverviewList;

class TReceiptsWindow : public QDialog {
    Q_OBJECT
public:
    explicit TReceiptsWindow(SqliteDb& db, QWidget* parent = nullptr);

    TOverviewList* List;
    QLabel* lblCount;
    QPushButton* btnExport;
    QPushButton* btnClose;

    // Reads the log again; false after telling why it could not.
    bool Reload();

private:
    SqliteDb& m_db;
};

#pragma once
// "上报情况": for the stage the office works in, one line per submitting unit
// (records, documents present and missing, warnings, last receipt, status) in a
// grid that sorts and filters like every grid, the counts of each status over
// it, and the charts (receipts per day, records per unit) below. The rows shown
// export to a workbook; "保存图表…" writes the charts as a PNG picture.

#include "db/SubmissionBoard.h"

#include <QDialog>

class QLabel;
class QPushButton;
class SqliteDb;
class TBoardChart;
class TOverviewList;

class TSubmissionBoardWindow : public QDialog {
    Q_OBJECT
public:
    TSubmissionBoardWindow(SqliteDb& db, const TRecordKind& kind, QWidget* parent = nullptr);

    TOverviewList* List;
    TBoardChart* Chart;
    QLabel* lblSummary;
    QLabel* lblNote;
    QPushButton* btnExport;
    QPushButton* btnSaveChart;
    QPushButton* btnClose;

    // Reads the board again; false after telling why it could not.
    bool Reload();
    void btnSaveChartClick();

private:
    SqliteDb& m_db;
    const TRecordKind& m_kind;
};

/*
 * Shows, for one record kind, each unit's submission state as a grid with footer totals, a chart
 * and a summary line, all built from one TSubmissionBoard that Reload loads. The constructor
 * builds the widgets and then calls Reload once. Reload turns each board unit into a row in
 * kColumns order, feeds the same board to the chart and counts units by status for the summary.
 * Export and chart saving report their result in the note label at the bottom.
 */
#include "SubmissionBoardWindow.h"

#include "BoardChart.h"
#include "DataGrid.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "OverviewList.h"
#include "app/KelvaraError.h"
#include "db/Field.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("上报情况");

// Reload fills each row in exactly this column order, and the constructor's footer setup addresses
// columns by position, so any reordering must be matched in both places.
constexpr TOverviewColumn kColumns[] = {
    {"unit", "单位名称", 230, TFieldClass::Text},         {"code", "统一社会信用代码", 170, TFieldClass::Text},
    {"status", "状态", 120, TFieldClass::Text},           {"records", "记录数", 70, TFieldClass::Integer},
    {"documents", "附件|已有", 60, TFieldClass::Integer}, {"missing", "附件|缺少", 60, TFieldClass::Integer},
    {"warnings", "警告", 60, TFieldClass::Integer},       {"last_receipt", "最后接收时间", 150, TFieldClass::Text},
};
} // namespace

TSubmissionBoardWindow::TSubmissionBoardWindow(SqliteDb& db, const TRecordKind& kind, QWidget* parent) : QDialog(parent), m_db(db), m_kind(kind)
{
    setObjectName(QStringLiteral("TSubmissionBoardWindow"));
    setWindowTitle(QStringLiteral("%1（%2）").arg(kTitle, kind.kindName));
    List = new TOverviewList(
        kColumns, "DBGridEh_board",
        [](QVector<TGridColumn>& columns) {
            // Positions 3 to 6 are the integer columns (records, present documents, missing
            // documents and warnings), and they get summed footers; moving a column in kColumns
            // means changing these indices.
            columns[0].WithFooterText(QStringLiteral("合计"));
            for (int i = 3; i <= 6; ++i)
                columns[i].WithSum(QStringLiteral("#,##0"));
        },
        this);
    List->Grid()->SetFooterVisible(true, true);
    Chart = new TBoardChart(this);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnExport = new QPushButton(QStringLiteral("导出Excel"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setAutoDefault(false);
    btnSaveChart = new QPushButton(QStringLiteral("保存图表…"), this);
    btnSaveChart->setObjectName(QStringLiteral("btnSaveChart"));
    btnSaveChart->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("BoardSplit"));
    split->addWidget(List);
    split->addWidget(Chart);
    // The grid gets three fifths of any extra height and the chart two fifths; neither pane can be
    // collapsed away.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblNote, 1);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnSaveChart);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(1060, 640);

    connect(btnExport, &QPushButton::clicked, this, [this] {
        // An empty result from Export leaves the note as it was.
        const QString file = List->Export(kTitle + QStringLiteral("（") + m_kind.kindName + QStringLiteral("）"), kTitle);
        if (!file.isEmpty())
            lblNote->setText(QStringLiteral("已导出：%1").arg(QDir::toNativeSeparators(file)));
    });
    connect(btnSaveChart, &QPushButton::clicked, this, &TSubmissionBoardWindow::btnSaveChartClick);
    // Close rejects the dialog, so it never ends as accepted.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    Reload();
}

bool TSubmissionBoardWindow::Reload()
{
    TSubmissionBoard board;
    try {
        // Any std::exception from loading is shown, and the grid, chart and summary keep what they
        // showed before; false tells the caller.
        board = TSubmissionBoard::Load(m_db, m_kind);
    } catch (const std::exception& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("无法读取上报情况：") + ErrorMessage(e));
        return false;
    }
    QVector<QVariantList> rows;
    rows.reserve(board.units.size());
    for (const TBoardUnit& u : board.units)
        rows << QVariantList{u.ShownName(),  u.code,
                             u.StatusText(), u.records,
                             u.documents,    u.missing,
                             u.warnings,     u.lastReceipt.isValid() ? u.lastReceipt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()};
    List->SetRows(rows);
    using S = TBoardUnit::EStatus;
    // The summary shows the unit total and the counts from board.Count for Complete, Incomplete
    // and Silent, in that order.
    lblSummary->setText(QStringLiteral("%1：共 %2 个单位，已上报 %3 个，已上报但有缺项 %4 个，未上报 %5 个。")
                            .arg(m_kind.kindName)
                            .arg(board.units.size())
                            .arg(board.Count(S::Complete))
                            .arg(board.Count(S::Incomplete))
                            .arg(board.Count(S::Silent)));
    Chart->SetBoard(board);
    return true;
}

void TSubmissionBoardWindow::btnSaveChartClick()
{
    const QString file = TFileDialog::GetSaveFileName(this, QStringLiteral("保存图表..."), QStringLiteral("PNG图片|*.png"), QStringLiteral("png"));
    // An empty name from the dialog means nothing is saved.
    if (file.isEmpty())
        return;
    // A failed SaveImage is reported and the note keeps its earlier text.
    if (!Chart->SaveImage(file)) {
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("无法保存图表到 %1，请换一个位置再试。").arg(QDir::toNativeSeparators(file)));
        return;
    }
    lblNote->setText(QStringLiteral("已保存图表：%1").arg(QDir::toNativeSeparators(file)));
}

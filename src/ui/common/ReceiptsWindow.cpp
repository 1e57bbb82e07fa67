/*
 * A dialog that lists the receipt log read through TReceiptLog in an overview grid, with a count
 * line, an Excel export and a close button. Reload turns each TReceipt into one row of display
 * values in the order of kColumns and hands the rows to the list. The grid's viewChanged keeps the
 * count line showing all rows against the rows its filters let through. The constructor loads
 * once; a failed read leaves the rows as they were and tells the user.
 */
#include "ReceiptsWindow.h"

#include "DataGrid.h"
#include "MessageBox.h"
#include "OverviewList.h"
#include "app/KelvaraError.h"
#include "db/Field.h"
#include "db/ReceiptLog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("接收记录");
const QString kTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Reload must build each row's values in exactly this order, so a column added here needs its
// value at the same place there. Dates, joined lists and the state go in as strings already
// formatted.
constexpr TOverviewColumn kColumns[] = {
    {"received_at", "接收时间", 150, TFieldClass::Text},
    {"units", "上报单位", 220, TFieldClass::Text},
    {"codes", "统一社会信用代码", 170, TFieldClass::Text},
    {"kind", "数据类型", 90, TFieldClass::Text},
    {"file_name", "上报数据文件", 220, TFieldClass::Text},
    {"size_kib", "大小（KB）", 80, TFieldClass::Integer},
    {"new_records", "记录|新增", 50, TFieldClass::Integer},
    {"changed_records", "记录|更新", 50, TFieldClass::Integer},
    {"identical_records", "记录|相同", 50, TFieldClass::Integer},
    {"documents_written", "附件|写入", 50, TFieldClass::Integer},
    {"documents_replaced", "附件|替换", 50, TFieldClass::Integer},
    {"os_user", "接收人", 90, TFieldClass::Text},
    {"state", "状态", 170, TFieldClass::Text},
    {"sha256", "SHA-256", 200, TFieldClass::Text},
    {"id", "序号", 50, TFieldClass::Integer},
};
} // namespace

TReceiptsWindow::TReceiptsWindow(SqliteDb& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TReceiptsWindow"));
    setWindowTitle(kTitle);
    List = new TOverviewList(
        kColumns, "DBGridEh_receipts",
        [](QVector<TGridColumn>& columns) {
            columns.last().visible = false; // the order of the receives: the key, not for the clerk
        },
        this);
    List->Grid()->SetKeyField(QStringLiteral("id"));
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    btnExport = new QPushButton(QStringLiteral("导出Excel"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCount, 1);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("在标题下的筛选框中输入单位名称或日期（如 2026-12-13），即可按单位或日期筛选；点击标题排序。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(List, 1);
    layout->addLayout(bottom);
    resize(1060, 560);
    connect(btnExport, &QPushButton::clicked, this, [this] { List->Export(kTitle, kTitle); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(List->Grid(), &TDataGrid::viewChanged, this, [this] {
        lblCount->setText(QStringLiteral("共 %1 次接收，显示 %2 次").arg(List->Table().RecordCount()).arg(List->Grid()->VisibleRowCount()));
    });
    Reload();
}

bool TReceiptsWindow::Reload()
{
    QList<TReceipt> receipts;
    // On a read error nothing is changed: the list keeps its previous rows, and the caller gets
    // false after the message.
    try {
        receipts = TReceiptLog(m_db).List();
    } catch (const std::exception& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("无法读取接收记录：") + ErrorMessage(e));
        return false;
    }
    QVector<QVariantList> rows;
    // Times use kTime, and units and codes are joined with "、". The size is in KiB rounded up: 0
    // bytes gives 0, 1 to 1024 bytes give 1, and 1025 gives 2. An undone receipt shows the time of
    // its undo in the state column.
    for (const TReceipt& r : receipts)
        rows << QVariantList{r.receivedAt.toString(kTime),
                             r.units.join(QStringLiteral("、")),
                             r.codes.join(QStringLiteral("、")),
                             r.kind,
                             r.fileName,
                             (r.fileSize + 1023) / 1024,
                             r.newRecords,
                             r.changedRecords,
                             r.identicalRecords,
                             r.documentsWritten,
                             r.documentsReplaced,
                             r.user,
                             r.Undone() ? QStringLiteral("已撤销（%1）").arg(r.undoneAt.toString(kTime)) : QStringLiteral("有效"),
                             r.sha256,
                             r.id};
    List->SetRows(rows);
    // The count is also written here once the rows are set, in the same text as the viewChanged
    // handler.
    lblCount->setText(QStringLiteral("共 %1 次接收，显示 %2 次").arg(List->Table().RecordCount()).arg(List->Grid()->VisibleRowCount()));
    return true;
}

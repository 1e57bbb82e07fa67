/*
 * Builds the whole-database search dialog and fills its result tree from the search index's Find.
 * Hits come back as one flat list, and each run of consecutive hits with the same group becomes
 * one bold top-level item with those hits as its children. Each child row keeps its index into
 * m_hits, so opening a row reads the hit back from m_hits. Rebuild refreshes the index and repeats
 * the current search. Opening a hit accepts the dialog and then hands the hit to OnOpen.
 */
#include "SearchDialog.h"

#include "MessageBox.h"
#include "db/dbOpt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// One role serves two kinds of item: on a group item, column 0 holds the group number; on a hit
// item, column 1 holds the hit's index in m_hits.
constexpr int kHitRole = Qt::UserRole + 1;
}

TSearchDialog::TSearchDialog(TDatabaseOpt& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TSearchDialog"));
    setWindowTitle(QStringLiteral("全库查找"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("名称、编号、身份证号、统一社会信用代码、人名、附件名称……"));
    btnFind = new QPushButton(QStringLiteral("查找"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    btnRebuild = new QPushButton(QStringLiteral("重建索引"), this);
    btnRebuild->setObjectName(QStringLiteral("btnRebuild"));
    btnRebuild->setToolTip(QStringLiteral("由数据库中的全部记录重新建立查找索引"));
    btnOpen = new QPushButton(QStringLiteral("打开"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    // Without this, the open button could become the default while it has focus and take Enter
    // away from the find button.
    btnOpen->setAutoDefault(false);
    treeResults = new QTreeWidget(this);
    treeResults->setObjectName(QStringLiteral("treeResults"));
    treeResults->setHeaderLabels({QStringLiteral("记录"), QStringLiteral("字段"), QStringLiteral("内容")});
    treeResults->header()->resizeSection(0, 260);
    treeResults->header()->resizeSection(1, 160);
    treeResults->setRootIsDecorated(true);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    auto* top = new QHBoxLayout;
    top->addWidget(edtFind, 1);
    top->addWidget(btnFind);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCount, 1);
    bottom->addWidget(btnRebuild);
    bottom->addWidget(btnOpen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(treeResults, 1);
    layout->addLayout(bottom);
    resize(820, 520);

    connect(btnFind, &QPushButton::clicked, this, &TSearchDialog::btnFindClick);
    connect(edtFind, &QLineEdit::returnPressed, this, &TSearchDialog::btnFindClick);
    connect(btnRebuild, &QPushButton::clicked, this, &TSearchDialog::btnRebuildClick);
    connect(btnOpen, &QPushButton::clicked, this, &TSearchDialog::btnOpenClick);
    // itemActivated covers a double-click or Enter on a row; group rows reach OpenItem too and are
    // refused there.
    connect(treeResults, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OpenItem(item); });
}

// Each of the three pieces is HTML-escaped separately before the span goes round the middle one,
// so markup in the field's text shows as text. Example: value "a<b>c" with matchStart 1 and
// matchLength 3 gives "a", then the span holding "&lt;b&gt;", then "c".
QString TSearchDialog::MarkedText(const TSearchHit& hit)
{
    const QString before = hit.value.left(hit.matchStart).toHtmlEscaped();
    const QString match = hit.value.mid(hit.matchStart, hit.matchLength).toHtmlEscaped();
    const QString after = hit.value.mid(hit.matchStart + hit.matchLength).toHtmlEscaped();
    return before + QStringLiteral("<span style=\"background-color:#ffe066;font-weight:bold\">") + match + QStringLiteral("</span>") + after;
}

void TSearchDialog::btnFindClick()
{
    // Clearing both first keeps row indices and m_hits in step, and leaves an empty tree when the
    // text is blank.
    treeResults->clear();
    m_hits.clear();
    const QString text = edtFind->text().trimmed();
    if (text.isEmpty()) {
        lblCount->setText(QStringLiteral("请输入要查找的文字"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_hits = m_db.Search().Find(text);
    } catch (const EDatabaseError& e) {
        QApplication::restoreOverrideCursor();
        TMessageBox::Warning(this, QStringLiteral("全库查找"), QStringLiteral("无法查找：%1").arg(e.Message()));
        return;
    }
    QApplication::restoreOverrideCursor();
    QTreeWidgetItem* group = nullptr;
    for (int i = 0; i < m_hits.size(); ++i) {
        const TSearchHit& hit = m_hits.at(i);
        // A new group starts whenever a hit's group differs from the previous hit's, so this
        // relies on Find returning each group's hits together. Example: hits 0 to 2 in group A and
        // hit 3 in group B make two groups, holding 3 hits and 1 hit.
        if (!group || group->data(0, kHitRole).toInt() != int(hit.group)) {
            group = new QTreeWidgetItem(treeResults);
            group->setData(0, kHitRole, int(hit.group));
            group->setFirstColumnSpanned(true);
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            group->setExpanded(true);
        }
        auto* item = new QTreeWidgetItem(group);
        // A hit without a title shows its record id; the id is always the tooltip.
        item->setText(0, hit.title.isEmpty() ? hit.recordId : hit.title);
        item->setToolTip(0, hit.recordId);
        item->setText(1, hit.field);
        item->setData(1, kHitRole, i);
        // Item text is plain, so the marked text needs a rich-text QLabel as the item widget; the
        // tree takes ownership of it.
        auto* marked = new QLabel(MarkedText(hit), treeResults);
        marked->setObjectName(QStringLiteral("lblMatch"));
        marked->setTextFormat(Qt::RichText);
        treeResults->setItemWidget(item, 2, marked);
    }
    // Group captions are set only after every hit is placed, so childCount is final. Example:
    // three hits in one group give "<group name>（3 条）".
    for (int g = 0; g < treeResults->topLevelItemCount(); ++g) {
        QTreeWidgetItem* item = treeResults->topLevelItem(g);
        item->setText(0, QStringLiteral("%1（%2 条）").arg(SearchGroupName(ESearchGroup(item->data(0, kHitRole).toInt()))).arg(item->childCount()));
    }
    lblCount->setText(m_hits.isEmpty() ? QStringLiteral("没有找到“%1”").arg(text) : QStringLiteral("共找到 %1 条").arg(m_hits.size()));
    // The first hit, not its group row, is made current, so "打开" works at once.
    if (treeResults->topLevelItemCount() > 0 && treeResults->topLevelItem(0)->childCount() > 0)
        treeResults->setCurrentItem(treeResults->topLevelItem(0)->child(0));
}

void TSearchDialog::btnRebuildClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_db.Search().Rebuild();
    } catch (const EDatabaseError& e) {
        QApplication::restoreOverrideCursor();
        TMessageBox::Warning(this, QStringLiteral("全库查找"), QStringLiteral("无法重建查找索引：%1").arg(e.Message()));
        return;
    }
    QApplication::restoreOverrideCursor();
    lblCount->setText(QStringLiteral("查找索引已重建"));
    // The search runs again only when the box holds text, so results come from the new index;
    // otherwise the rebuilt message stays.
    if (!edtFind->text().trimmed().isEmpty())
        btnFindClick();
}

void TSearchDialog::btnOpenClick() { OpenItem(treeResults->currentItem()); }

void TSearchDialog::OpenItem(QTreeWidgetItem* item)
{
    // A missing item or a top-level group row, which has no parent, is not a hit.
    if (!item || !item->parent()) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("请先选择一条查找结果"));
        return;
    }
    // The hit is copied out of m_hits before the dialog is accepted and OnOpen runs.
    const TSearchHit hit = m_hits.at(item->data(1, kHitRole).toInt());
    accept();
    if (OnOpen)
        OnOpen(hit);
}

/*
 * Shows the current research catalog entry read-only. Each kFields entry becomes a label with a
 * line edit or, for a memo field, a short plain-text box, kept by field name in m_fields. Refresh
 * copies the current record of the shared UniQuery_xmml into them, and FieldText reads a shown
 * value back, so values lag until Refresh runs again after the query moves.
 */
#include "CatalogInfoPanel.h"

#include "db/SharedSets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// Query column name, label text (a \n splits it over two lines), and whether a plain-text box is
// used.
struct TInfoField {
    const char* field;
    const char* label;
    bool memo;
};
const TInfoField kFields[] = {{"mlmc", "目录名称", false},        {"yjlymc", "研究领域", false}, {"zymc", "目录专业", false},
                              {"yjmd", "研究目的", true},         {"yjyq", "研究要求", true},    {"jynr", "研究内容", true},
                              {"zyxnzb", "主要性能\n指标", true}, {"cgyy", "成果应用", false},   {"cgxs", "成果形式", false},
                              {"kssj", "开始时间", false},        {"jtsj", "结题时间", false},   {"mljf", "目录经费", false},
                              {"xmly", "项目来源", false},        {"xzmc", "项目性质", false},   {"xmlbmc", "项目类别", false}};
} // namespace

TCatalogInfoPanel::TCatalogInfoPanel(const TSharedSets& sets, QWidget* parent) : QGroupBox(QStringLiteral("科研目录信息"), parent), m_sets(sets)
{
    setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    // Short fields three to a line, then the memo fields two to a line: the whole
    // entry reads without scrolling over a project list of ten rows.
    constexpr int kShortPerLine = 3;
    constexpr int kMemosPerLine = 2;
    // With 11 short fields the short grid takes rows 0 to 3 (3, 3, 3, 2), so (11 + 2) / 3 puts the
    // memo grid at row 4, spanning all 6 columns; its 4 memos fill two rows of two.
    int shortFields = 0;
    for (const TInfoField& f : kFields)
        shortFields += f.memo ? 0 : 1;
    auto* memos = new QGridLayout;
    memos->setVerticalSpacing(2);
    // Odd columns hold the editors; stretching only those keeps labels at their own width.
    for (int col = 1; col < kMemosPerLine * 2; col += 2)
        memos->setColumnStretch(col, 1);
    grid->addLayout(memos, (shortFields + kShortPerLine - 1) / kShortPerLine, 0, 1, kShortPerLine * 2);
    int shortAt = 0, memoAt = 0;
    for (const TInfoField& f : kFields) {
        auto* label = new QLabel(QString::fromUtf8(f.label), this);
        QWidget* editor;
        if (f.memo) {
            auto* memo = new QPlainTextEdit(this);
            memo->setReadOnly(true);
            memo->setMaximumHeight(40);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            editor = memo;
            const int row = memoAt / kMemosPerLine;
            const int col = (memoAt % kMemosPerLine) * 2;
            memos->addWidget(label, row, col);
            memos->addWidget(editor, row, col + 1);
            ++memoAt;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(true);
            editor = edit;
            const int row = shortAt / kShortPerLine;
            const int col = (shortAt % kShortPerLine) * 2;
            grid->addWidget(label, row, col);
            grid->addWidget(editor, row, col + 1);
            ++shortAt;
        }
        // The object name is the field name, the same key m_fields and Refresh use.
        editor->setObjectName(QString::fromLatin1(f.field));
        m_fields.insert(QString::fromLatin1(f.field), editor);
    }
    for (int col = 1; col < kShortPerLine * 2; col += 2)
        grid->setColumnStretch(col, 1);
}

void TCatalogInfoPanel::Refresh()
{
    const TQuery* q = &m_sets.UniQuery_xmml;
    // A closed or empty query clears every field.
    const bool has = q->Active() && !q->IsEmpty();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        QString text;
        // A field the query lacks shows empty.
        if (has && q->FieldIndex(it.key()) >= 0)
            text = q->FieldByName(it.key()).AsString();
        if (auto* edit = qobject_cast<QLineEdit*>(it.value())) {
            edit->setText(text);
            edit->home(false); // a long value shows its start
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(it.value()))
            memo->setPlainText(text);
    }
}

QString TCatalogInfoPanel::FieldText(const QString& field) const
{
    // An unknown field yields no widget, so an empty string.
    QWidget* w = m_fields.value(field);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        return memo->toPlainText();
    return {};
}

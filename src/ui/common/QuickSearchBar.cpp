/*
 * A search box with a clear action inside it, and a label beside it for the number of rows found.
 * Every text change emits searchChanged with the trimmed text, so spaces alone search for nothing.
 * The owner filters the rows and reports the count back through ShowFound. Esc is caught by the
 * filter on the box: it clears the box and emits escaped.
 */
#include "QuickSearchBar.h"

#include "Actions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TQuickSearchBar::TQuickSearchBar(QWidget* parent) : QWidget(parent)
{
    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("quickSearch"));
    m_box->setPlaceholderText(QStringLiteral("查找（Ctrl+F）"));
    m_box->setToolTip(QStringLiteral("只显示任一列含有此文字的记录；Esc 清除"));
    // The clear button is the program's own action, with the theme's icon.
    QAction* clear = m_box->addAction(TIcons::Get(QStringLiteral("edit-clear")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("quickSearchClear"));
    clear->setToolTip(QStringLiteral("清除"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, m_box, &QLineEdit::clear);
    // The clear action shows only while the box holds text; it starts hidden to match the empty
    // box.
    connect(m_box, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    m_box->setMinimumWidth(160);
    m_found = new QLabel(this);
    m_found->setObjectName(QStringLiteral("quickSearchFound"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_box, 1);
    layout->addWidget(m_found);
    m_box->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this, [this] { emit searchChanged(Text()); });
}

QString TQuickSearchBar::Text() const { return m_box->text().trimmed(); }

void TQuickSearchBar::ShowFound(int rows) { m_found->setText(Text().isEmpty() ? QString() : QStringLiteral("找到 %1 条").arg(rows)); }

void TQuickSearchBar::SetDocked()
{
    m_found->hide();
    m_box->setFixedWidth(200);
}

bool TQuickSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the Esc here, so nothing else handles it. Clearing the box also emits
    // searchChanged with an empty string.
    if (watched == m_box && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_box->clear();
        emit escaped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

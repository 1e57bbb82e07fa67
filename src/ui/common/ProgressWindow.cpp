#include "ProgressWindow.h"

#include "WindowFit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressWindow::TProgressWindow(QWidget* owner, const QString& title) : QDialog(owner), m_scope(this)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumWidth(420);
    m_label = new QLabel(title + QStringLiteral("..."), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("ProgressCancel"));
    m_cancel->setVisible(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelRequested = true;
        m_cancel->setEnabled(false);
        m_label->setText(QStringLiteral("正在取消，请稍候..."));
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    m_clock.start();
    // Centred on the window it reports for, at its final size (Qt's own placement
    // comes before the layout and may leave it in a corner of the screen).
    layout->activate();
    adjustSize();
    WindowFit::CentreOn(*this, owner);
    show();
    QApplication::processEvents();
}

TProgressWindow::~TProgressWindow() = default;

void TProgressWindow::Update(const QString& what, const QString& unit, qint64 done, qint64 total)
{
    if (what != m_what) {
        m_what = what;
        m_clock.restart();
        m_lastPaint = -1000;
    }
    // Painted at most twenty times a second, and at the end.
    if (done < total && m_clock.elapsed() - m_lastPaint < 50)
        return;
    m_lastPaint = m_clock.elapsed();
    if (!m_cancelRequested)
        m_label->setText(ProgressText(what, unit, done, total, double(m_clock.elapsed()) / 1000));
    m_bar->setRange(0, int(std::min<qint64>(total, INT_MAX)));
    m_bar->setValue(int(std::min<qint64>(done, INT_MAX)));
    // The owner is blocked; only this window takes input (the cancel button).
    QApplication::processEvents();
}

void TProgressWindow::SetCancellable(bool cancellable)
{
    m_cancel->setVisible(cancellable);
    m_cancel->setEnabled(cancellable && !m_cancelRequested);
    QApplication::processEvents();
}

QString TProgressWindow::Text() const { return m_label->text(); }

/*
 * Builds a frameless tool window with a label and a progress bar, fixed at 300 by 30 and centred
 * on its owner. Callers set a range and then push positions; each position pumps events so the bar
 * repaints while the work runs on the same thread.
 */
#include "ProgressForm.h"

#include "WindowFit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

TProgressForm::TProgressForm(QWidget* owner, const QString& text)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint), m_label(new QLabel(text, this)), m_gauge(new QProgressBar(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(300, 30);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_label);
    layout->addWidget(m_gauge, 1);
    m_gauge->setTextVisible(false);
    WindowFit::CentreOn(*this, owner);
}

void TProgressForm::SetText(const QString& text) { m_label->setText(text); }
// The minimum is always 0; a maximum of 0 turns the bar into a busy indicator.
void TProgressForm::SetRange(int maximum) { m_gauge->setRange(0, maximum); }

void TProgressForm::SetPosition(int position)
{
    m_gauge->setValue(position);
    // Only while shown; user input is excluded so clicks and keys are not handled in the middle of
    // the work.
    if (isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

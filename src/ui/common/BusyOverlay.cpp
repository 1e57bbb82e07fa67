/*
 * Covers a widget with a translucent layer and a centred text box while work runs, following the
 * covered widget's size through an event filter. TBusyScope pairs the application wait cursor with
 * the overlay for the life of one scope, and TWaitCursor gives the cursor alone. In both, the
 * destructor undoes what the constructor set, so each override cursor is restored exactly once.
 */
#include "BusyOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

TBusyOverlay::TBusyOverlay(QWidget* covered) : QWidget(covered)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    hide();
    // The overlay is a child of covered, so it watches covered's resizes to keep filling it.
    covered->installEventFilter(this);
}

void TBusyOverlay::Start(const QString& text)
{
    m_text = text;
    setGeometry(parentWidget()->rect());
    raise();
    show();
    // repaint paints at once rather than later, so the text shows even when the caller blocks the
    // event loop straight after Start.
    repaint();
}

void TBusyOverlay::Finish() { hide(); }

bool TBusyOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TBusyOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255, 150));
    const QFontMetrics fm(font());
    // The box is the text plus 24 px of margin on each side and 12 px above and below, then
    // centred on the overlay.
    const QRect box(0, 0, fm.horizontalAdvance(m_text) + 48, fm.height() + 24);
    QRect r = box;
    r.moveCenter(rect().center());
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.setBrush(QColor(0xff, 0xfb, 0xe6));
    p.drawRoundedRect(r, 4, 4);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, m_text);
}

TBusyScope::TBusyScope(TBusyOverlay* overlay, const QString& text) : m_overlay(overlay)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_overlay)
        m_overlay->Start(text);
}

TBusyScope::~TBusyScope()
{
    if (m_overlay)
        m_overlay->Finish();
    QApplication::restoreOverrideCursor();
}

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

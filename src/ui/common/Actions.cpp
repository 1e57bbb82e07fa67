/*
 * Builds actions with an icon and an Alt shortcut taken from the caption, and looks up theme
 * icons. TIdleUpdater runs an update handler every 250 ms, and also once soon after each watched
 * input or window event. A pending flag merges a burst of such events into one call.
 */
#include "Actions.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>

QIcon TIcons::Get(const QString& themeName)
{
    // The desktop's theme first; the program's own icons fill every gap.
    return QIcon::fromTheme(themeName);
}

bool TIcons::Has(const QString& themeName) { return QIcon::hasThemeIcon(themeName); }

QAction* MakeAction(QObject* owner, const QString& objectName, const QString& caption, const QString& iconName, std::function<void()> handler)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(objectName);
    if (!iconName.isEmpty())
        a->setIcon(TIcons::Get(iconName));
    // The first "&" plus letter or digit gives the shortcut: "(&z)" becomes Alt+Z.
    static const QRegularExpression accel(QStringLiteral("&([A-Za-z0-9])"));
    const auto m = accel.match(caption);
    if (m.hasMatch())
        a->setShortcut(QKeySequence(QStringLiteral("Alt+") + m.captured(1).toUpper()));
    if (handler)
        QObject::connect(a, &QAction::triggered, owner, [h = std::move(handler)] { h(); });
    return a;
}

TIdleUpdater::TIdleUpdater(QObject* owner, std::function<void()> handler) : QObject(owner), m_handler(std::move(handler)), m_timer(new QTimer(this))
{
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &TIdleUpdater::UpdateNow);
    m_timer->start();
    // The filter is application-wide, so input in any window triggers an update.
    if (qApp)
        qApp->installEventFilter(this);
    // The first update comes as soon as the event loop runs, not after a full timer interval.
    QTimer::singleShot(0, this, &TIdleUpdater::UpdateNow);
}

void TIdleUpdater::UpdateNow()
{
    // The flag clears before the handler runs, so events during the handler schedule another
    // update.
    m_pending = false;
    if (m_handler)
        m_handler();
}

bool TIdleUpdater::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::Show:
        // Any number of events before the queue drains produce one update.
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, &TIdleUpdater::UpdateNow); // runs once the event queue is empty
        }
        break;
    default:
        break;
    }
    // The event is never consumed; it passes on unchanged.
    return QObject::eventFilter(watched, event);
}

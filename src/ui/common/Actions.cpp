#include "Actions.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>

namespace {
// A drawn stand-in: a rounded tile with a short glyph, coloured per icon.
QIcon Drawn(const QString& name)
{
    static const QHash<QString, QPair<QString, QColor>> glyphs = {
        {"document-new", {"+", QColor(0x2e, 0x7d, 0x32)}},   {"document-open", {"↑", QColor(0x15, 0x65, 0xc0)}},
        {"document-save", {"↓", QColor(0x15, 0x65, 0xc0)}},  {"edit-delete", {"×", QColor(0xc6, 0x28, 0x28)}},
        {"edit-find", {"?", QColor(0x6a, 0x1b, 0x9a)}},      {"x-office-spreadsheet", {"▦", QColor(0x1b, 0x5e, 0x20)}},
        {"document-send", {"→", QColor(0xef, 0x6c, 0x00)}},  {"mail-receive", {"←", QColor(0xef, 0x6c, 0x00)}},
        {"edit-select-all", {"✓", QColor(0x00, 0x69, 0x5c)}}, {"edit-clear", {"○", QColor(0x54, 0x6e, 0x7a)}},
        {"dialog-ok", {"✓", QColor(0x2e, 0x7d, 0x32)}},      {"dialog-cancel", {"×", QColor(0xc6, 0x28, 0x28)}},
        {"view-refresh", {"↻", QColor(0x15, 0x65, 0xc0)}},   {"go-down", {"▾", QColor(0x60, 0x7d, 0x8b)}},   {"folder", {"▤", QColor(0xf9, 0xa8, 0x25)}},
    };
    const auto g = glyphs.value(name, {name.left(1).toUpper(), QColor(0x45, 0x5a, 0x64)});
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(g.second);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont f = p.font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, g.first);
    return QIcon(pm);
}
} // namespace

QIcon TIcons::Get(const QString& themeName)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(themeName);
    if (it == cache.end())
        it = cache.insert(themeName, QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName) : Drawn(themeName));
    return *it;
}

QAction* MakeAction(QObject* owner, const QString& objectName, const QString& caption, const QString& iconName,
                    std::function<void()> handler)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(objectName);
    if (!iconName.isEmpty())
        a->setIcon(TIcons::Get(iconName));
    static const QRegularExpression accel(QStringLiteral("&([A-Za-z0-9])"));
    const auto m = accel.match(caption);
    if (m.hasMatch())
        a->setShortcut(QKeySequence(QStringLiteral("Alt+") + m.captured(1).toUpper()));
    if (handler)
        QObject::connect(a, &QAction::triggered, owner, [h = std::move(handler)] { h(); });
    return a;
}

TIdleUpdater::TIdleUpdater(QObject* owner, std::function<void()> handler)
    : QObject(owner), m_handler(std::move(handler)), m_timer(new QTimer(this))
{
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &TIdleUpdater::UpdateNow);
    m_timer->start();
    if (qApp)
        qApp->installEventFilter(this);
    QTimer::singleShot(0, this, &TIdleUpdater::UpdateNow);
}

void TIdleUpdater::UpdateNow()
{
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
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, &TIdleUpdater::UpdateNow); // runs once the event queue is empty
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

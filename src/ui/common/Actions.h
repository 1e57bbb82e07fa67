#pragma once
// Window actions (caption with its Alt accelerator, icon, handler), the shared
// icon set, and the idle-time update that enables and disables actions.

#include <QAction>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;

// The icons every window uses, by their theme names: the desktop theme's where it
// has one, otherwise the program's own (see DesktopSetup).
class TIcons {
public:
    static QIcon Get(const QString& themeName);
    static bool Has(const QString& themeName);
};

// An action whose caption may carry an accelerator ("新增承研单位(&Z)": Alt+Z).
QAction* MakeAction(QObject* owner, const QString& objectName, const QString& caption, const QString& iconName, std::function<void()> handler);

// Calls the handler whenever the application has just handled user input or a
// window change, and a few times a second otherwise, like an idle-time update.
class TIdleUpdater : public QObject {
    Q_OBJECT
public:
    TIdleUpdater(QObject* owner, std::function<void()> handler);
    void UpdateNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_handler;
    QTimer* m_timer;
    bool m_pending = false;
};

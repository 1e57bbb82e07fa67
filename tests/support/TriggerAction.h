#pragma once
// Reaching a window's actions the way a person does: by the action's object name,
// on the real window, only where the window shows it (a tool bar button or a
// context-menu item) and only while it is enabled. A missing, hidden, unplaced or
// disabled action fails the test instead of running its handler.

#include "ui/common/WorkspaceWindow.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <gtest/gtest.h>

// The window's action of that name, with the enabled states brought up to date
// (as the next idle moment would); null (and a failure) when there is none.
inline QAction* WindowAction(QWidget& window, const QString& name)
{
    if (auto* workspace = qobject_cast<TWorkspaceWindow*>(&window))
        workspace->UpdateActionsNow();
    QAction* a = window.findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    if (!a)
        ADD_FAILURE() << "the window has no action " << name.toStdString();
    return a;
}

// A tool bar of the window shows the action, or one of its context menus has an
// item for it.
inline bool ShownByWindow(QWidget& window, QAction* a)
{
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        if (!bar->isHidden() && bar->actions().contains(a))
            return true;
    for (QMenu* menu : window.findChildren<QMenu*>())
        for (QAction* item : menu->actions())
            if ((item == a || item->data().toString() == a->objectName()) && item->isVisible())
                return true;
    return false;
}

// Triggers the action as a click on its button or menu item would.
inline void TriggerAction(QWidget& window, const QString& name)
{
    QAction* a = WindowAction(window, name);
    if (!a)
        return;
    if (!a->isVisible() || !ShownByWindow(window, a)) {
        ADD_FAILURE() << "the window does not show the action " << name.toStdString();
        return;
    }
    if (!a->isEnabled()) {
        ADD_FAILURE() << "the action " << name.toStdString() << " is not enabled";
        return;
    }
    a->trigger();
}

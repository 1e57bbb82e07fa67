#pragma once
// Clicks the cancel button of every progress window under a window as soon as the
// window offers it, for as long as this object lives: the user who stops a long
// operation at its first chance.

#include "ui/common/ProgressWindow.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

class TProgressCanceller {
public:
    explicit TProgressCanceller(QWidget& owner)
    {
        m_clicker.setInterval(0);
        QObject::connect(&m_clicker, &QTimer::timeout, [&owner] {
            for (TProgressWindow* w : owner.findChildren<TProgressWindow*>())
                if (w->CancelButton()->isVisible() && w->CancelButton()->isEnabled())
                    QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
        });
        m_clicker.start();
    }

private:
    QTimer m_clicker;
};

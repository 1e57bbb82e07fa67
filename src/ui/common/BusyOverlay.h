#pragma once
// Busy indication: a wait cursor plus a loading overlay with a short text over a
// view, for as long as the scope lives.

#include <QPointer>
#include <QWidget>

class TBusyOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TBusyOverlay(QWidget* covered);
    void Start(const QString& text);
    void Finish();
    bool IsActive() const { return isVisible(); }
    QString Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_text;
};

class TBusyScope {
public:
    TBusyScope(TBusyOverlay* overlay, const QString& text);
    ~TBusyScope();
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    QPointer<TBusyOverlay> m_overlay;
};

// The wait cursor for the life of the scope.
struct TWaitCursor {
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

#pragma once
// The progress window of long operations: "接收上报数据：已处理 n / m 个附件（r 个/秒）"
// with a bar, and a cancel button while the operation may still stop without
// changing anything. It receives the operation's reports for as long as it lives
// (it sets itself as this thread's progress sink) and blocks its owner window.

#include "app/Progress.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressWindow : public QDialog, public TProgress {
    Q_OBJECT
public:
    TProgressWindow(QWidget* owner, const QString& title);
    ~TProgressWindow() override;

    void Update(const QString& what, const QString& unit, qint64 done, qint64 total) override;
    void SetCancellable(bool cancellable) override;
    bool CancelRequested() const override { return m_cancelRequested; }

    QString Text() const;
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void reject() override {} // Esc and the close button do nothing; the cancel button asks

private:
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QElapsedTimer m_clock;
    qint64 m_lastPaint = -1000;
    QString m_what;
    bool m_cancelRequested = false;
    TProgressScope m_scope;
};

#pragma once
// The small borderless progress window of long exports: a framed 300×30 strip with
// a text and a progress bar, shown over its owner.

#include <QFrame>

class QLabel;
class QProgressBar;

class TProgressForm : public QFrame {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* owner, const QString& text = QStringLiteral("正在导出，请稍候..."));
    void SetText(const QString& text);
    void SetRange(int maximum);
    void SetPosition(int position); // repaints at once
    QProgressBar* Gauge() const { return m_gauge; }

private:
    QLabel* m_label;
    QProgressBar* m_gauge;
};

#pragma once
// The quick search of a list: one box whose text narrows the grid to the rows in
// which any shown column contains it, and the number of rows found beside it. Esc
// in the box clears it. The grid owns it; a workspace shows it in its tool bar.

#include <QWidget>

class QLabel;
class QLineEdit;

class TQuickSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit TQuickSearchBar(QWidget* parent = nullptr);
    QLineEdit* Box() const { return m_box; }
    QString Text() const;
    // "找到 N 条" while a text is typed, nothing otherwise.
    void ShowFound(int rows);
    // A bar in a window's tool bar leaves the number to the window's status line
    // and keeps its width.
    void SetDocked();

signals:
    // The text to search for changed (empty: the search is off).
    void searchChanged(const QString& text);
    // Esc in the box: the text is cleared.
    void escaped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    QLabel* m_found;
};

#pragma once
// The indicator column of a DataGrid: a tick box per row (the selection) and the
// record number of the row as shown.

#include <QHeaderView>
#include <functional>

class TGridIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridIndicator(QWidget* parent = nullptr);

    void SetTicksVisible(bool visible);
    bool TicksVisible() const { return m_ticks; }
    void SetNumbersVisible(bool visible);
    std::function<bool(int viewRow)> IsTicked;

    QSize sizeHint() const override;

signals:
    void tickClicked(int viewRow);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool m_ticks = false;
    bool m_numbers = false;
};

#pragma once
// The charts of "上报情况", painted with QPainter: the receipts per day over the
// cycle (columns, a quiet day stays empty) beside the records per unit (bars, the
// units with most records first, as many as the height shows with their names).
// The same painting fills the window and the PNG file the clerk saves.

#include "db/SubmissionBoard.h"

#include <QWidget>

class QPainter;

class TBoardChart : public QWidget {
    Q_OBJECT
public:
    explicit TBoardChart(QWidget* parent = nullptr);

    void SetBoard(const TSubmissionBoard& board);
    // Paints both charts into rect with the widget's font.
    void Paint(QPainter& painter, const QRect& rect) const;
    // Writes the charts as a PNG picture of size; false when it cannot be written.
    bool SaveImage(const QString& file, const QSize& size = QSize(1400, 560)) const;

    QSize sizeHint() const override { return {900, 280}; }
    QSize minimumSizeHint() const override { return {400, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintDays(QPainter& p, const QRect& r) const;
    void PaintUnits(QPainter& p, const QRect& r) const;
    // The title over a chart; the area left below it.
    QRect PaintTitle(QPainter& p, const QRect& r, const QString& title) const;

    QVector<TDayCount> m_days;
    QVector<QPair<QString, int>> m_units; // name, records; most records first
};

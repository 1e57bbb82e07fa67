#pragma once
// Keeps a record grid usable on small screens: the panes beside it in a splitter
// (an information panel, certificate tabs, a document panel) give up height, down
// to a floor, before the grid shows fewer than a set number of rows — when the
// window is first shown and whenever it is resized. The user can still drag the
// splitter; the panes are made able to shrink (their contents scroll).

#include <QObject>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QSplitter;
class TDataGrid;

class TGridRowKeeper : public QObject {
    Q_OBJECT
public:
    TGridRowKeeper(QSplitter* splitter, TDataGrid* grid, int minRows = 10, int paneFloor = 60);
    // Takes height from the other panes until the grid shows minRows rows (or they
    // are at their floor).
    void Fit();
    // Puts a pane's contents into a scroll area, so it can shrink below its size.
    static QScrollArea* Scrollable(QWidget* contents);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSplitter* m_splitter;
    QPointer<TDataGrid> m_grid;
    QPointer<QWidget> m_viewport;
    int m_minRows;
    int m_floor;
};

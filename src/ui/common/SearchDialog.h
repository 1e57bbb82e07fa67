#pragma once
// "全库查找": one box, and the records of every kind that hold its text, grouped by
// kind, with the field that holds it and the text marked. Opening a result (a
// double-click, Enter or "打开") hands it to the window, which shows the record.

#include "db/SearchIndex.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDatabaseOpt;

class TSearchDialog : public QDialog {
    Q_OBJECT
public:
    TSearchDialog(TDatabaseOpt& db, QWidget* parent = nullptr);

    QLineEdit* edtFind;
    QPushButton* btnFind;
    QPushButton* btnRebuild;
    QPushButton* btnOpen;
    QTreeWidget* treeResults;
    QLabel* lblCount;

    // What the window does with a result opened; the dialog closes after it.
    std::function<void(const TSearchHit&)> OnOpen;

    void btnFindClick();
    void btnRebuildClick();
    void btnOpenClick();
    const QVector<TSearchHit>& Hits() const { return m_hits; }
    // The rich text of a result's third column: the field's text with the match marked.
    static QString MarkedText(const TSearchHit& hit);

private:
    void OpenItem(QTreeWidgetItem* item);

    TDatabaseOpt& m_db;
    QVector<TSearchHit> m_hits;
};

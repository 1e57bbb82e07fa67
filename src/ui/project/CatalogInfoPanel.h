#pragma once
// "科研目录信息": the catalog entry under the catalog tree's cursor, read only.

#include <QGroupBox>
#include <QHash>

class QWidget;
class TSharedSets;

class TCatalogInfoPanel : public QGroupBox {
    Q_OBJECT
public:
    // Shows the current catalog entry of the shared sets handed in.
    explicit TCatalogInfoPanel(const TSharedSets& sets, QWidget* parent = nullptr);
    void Refresh();
    QString FieldText(const QString& field) const;

private:
    const TSharedSets& m_sets;
    QHash<QString, QWidget*> m_fields;
};

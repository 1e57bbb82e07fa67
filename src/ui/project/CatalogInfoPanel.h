#pragma once
// "科研目录信息": the catalog entry under the catalog tree's cursor, read only.

#include <QGroupBox>
#include <QHash>

class QWidget;

class TCatalogInfoPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TCatalogInfoPanel(QWidget* parent = nullptr);
    // Shows the data module's current catalog entry.
    void Refresh();
    QString FieldText(const QString& field) const;

private:
    QHash<QString, QWidget*> m_fields;
};

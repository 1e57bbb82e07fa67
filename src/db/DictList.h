#pragma once
// The items of a plain drop-down box: shown text with an attached code, and the
// selected index. Windows copy it into their combo boxes.

#include <QString>
#include <QVector>

struct TDictItem {
    QString text;
    QString code;
    bool hasCode = true;
};

struct TDictList {
    QVector<TDictItem> Items;
    int ItemIndex = -1;
    void Clear()
    {
        Items.clear();
        ItemIndex = -1;
    }
    void Add(const QString& text, const QString& code) { Items.append({text, code, true}); }
    void AddWithoutCode(const QString& text) { Items.append({text, QString(), false}); }
};

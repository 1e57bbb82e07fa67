/*
 * Keeps the office's memory of sending units and their signing keys in a JSON array, where each
 * entry holds an identity, a name, a base64 key and an ISO time. List parses the whole file on
 * every call, and both StateOf and Remember go through it, so every check sees the file as it is
 * at that moment. Remember merges the given units into that list and writes the file again only
 * when an entry was added or its key changed.
 */
#include "KnownSenders.h"

#include "app/KelvaraError.h"
#include "app/uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

TKnownSenders::TKnownSenders() : TKnownSenders(GetAppPath() + QStringLiteral("db/keys/known-senders.json")) {}

TKnownSenders::TKnownSenders(const QString& file) : m_file(file) {}

QList<TKnownSenders::TEntry> TKnownSenders::List() const
{
    QFile f(m_file);
    // A missing or unreadable file reads as no senders, so every unit is New until the first
    // Remember.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<TEntry> entries;
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonObject o = v.toObject();
        TEntry e{o.value(QStringLiteral("identity")).toString(), o.value(QStringLiteral("name")).toString(),
                 QByteArray::fromBase64(o.value(QStringLiteral("key")).toString().toLatin1()),
                 QDateTime::fromString(o.value(QStringLiteral("since")).toString(), Qt::ISODate)};
        // Entries with an empty identity or an empty key are skipped, so such an entry reads as a
        // sender never seen.
        if (!e.identity.isEmpty() && !e.key.isEmpty())
            entries << e;
    }
    return entries;
}

TKnownSenders::EState TKnownSenders::StateOf(const TSenderUnit& unit, const QByteArray& key) const
{
    // The first entry with the unit's identity decides the state; Remember keeps one entry per
    // identity it writes.
    for (const TEntry& e : List())
        if (e.identity == unit.Identity())
            return e.key == key ? EState::Known : EState::KeyDiffers;
    return EState::New;
}

TKnownSenders::EState TKnownSenders::StateOf(const QList<TSenderUnit>& units, const QByteArray& key) const
{
    // Starts false for an empty list, so a package naming no unit is New, never Known. Example:
    // unit A known and unit B new gives New; A known and B with another key returns KeyDiffers at
    // once, whatever follows.
    bool allKnown = !units.isEmpty();
    for (const TSenderUnit& u : units) {
        const EState s = StateOf(u, key);
        if (s == EState::KeyDiffers)
            return s;
        allKnown = allKnown && s == EState::Known;
    }
    return allKnown ? EState::Known : EState::New;
}

void TKnownSenders::Remember(const QList<TSenderUnit>& units, const QByteArray& key)
{
    QList<TEntry> entries = List();
    bool changed = false;
    for (const TSenderUnit& u : units) {
        // A unit with neither code nor name has no identity to key by and is not remembered.
        if (u.Identity().isEmpty())
            continue;
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.identity == u.Identity(); });
        if (it == entries.end()) {
            entries << TEntry{u.Identity(), u.name, key, CurrentDateTime()};
            changed = true;
        } else if (it->key != key) {
            *it = TEntry{u.Identity(), u.name, key, CurrentDateTime()};
            changed = true;
        }
    }
    // With nothing new, the file is left untouched and need not exist or be writable.
    if (!changed)
        return;
    QJsonArray array;
    for (const TEntry& e : entries)
        array.append(QJsonObject{{QStringLiteral("identity"), e.identity},
                                 {QStringLiteral("name"), e.name},
                                 {QStringLiteral("key"), QString::fromLatin1(e.key.toBase64())},
                                 {QStringLiteral("since"), e.since.toString(Qt::ISODate)}});
    // QSaveFile writes a temporary file and renames it over the list only on commit, so a failed
    // write leaves the earlier list whole.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile f(m_file);
    const QByteArray bytes = QJsonDocument(array).toJson();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EKelvaraError(QStringLiteral("无法写入已知发送方清单 %1：%2").arg(QDir::toNativeSeparators(m_file), f.errorString()));
}

QString TKnownSenders::StateText(EState state)
{
    switch (state) {
    case EState::Known:
        return QStringLiteral("以前收到过");
    case EState::KeyDiffers:
        return KeyDiffersText();
    case EState::New:
        break;
    }
    return QStringLiteral("首次收到");
}

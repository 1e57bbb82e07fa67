#pragma once
// The senders an office has received sealed packages from: for each sending unit
// (its unified social credit code, or its name where the records carry no code)
// the signing key its packages came with, so a package signed by another key
// stands out ("发送方密钥与以往不同").
//
// Kept as "db/keys/known-senders.json" in the program's data folder, not in the
// database: the database travels (pruned) in packages and an undo puts it back
// as it was, while what the office learned about who signs is neither to be sent
// nor to be forgotten by an undo. Written whole through a new file and a rename.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A unit a package speaks for: its name and credit code as the records carry them.
struct TSenderUnit {
    QString name, code;
    // What the memory is keyed by: the credit code, or the name when there is none.
    QString Identity() const { return code.isEmpty() ? name : code; }
};

class TKnownSenders {
public:
    // The memory of the current program folder, or of the file given.
    TKnownSenders();
    explicit TKnownSenders(const QString& file);

    struct TEntry {
        QString identity, name;
        QByteArray key; // the signing public key
        QDateTime since;
    };
    QList<TEntry> List() const;

    enum class EState { New, Known, KeyDiffers };
    // Of one unit: never seen, seen with this key, seen with another key.
    EState StateOf(const TSenderUnit& unit, const QByteArray& key) const;
    // Of a package's units: KeyDiffers when any differs, Known when all are known,
    // else New (also for a package that names no unit).
    EState StateOf(const QList<TSenderUnit>& units, const QByteArray& key) const;
    // Remembers the key for each unit (a key the office accepted in place of an
    // earlier one replaces it). Throws EKelvaraError when the file cannot be written.
    void Remember(const QList<TSenderUnit>& units, const QByteArray& key);

    static QString KeyDiffersText() { return QStringLiteral("发送方密钥与以往不同"); }
    // "以前收到过" / "首次收到" / "发送方密钥与以往不同".
    static QString StateText(EState state);

private:
    QString m_file;
};

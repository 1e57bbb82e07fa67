#pragma once
// Small first-page pictures of stored documents, for the document lists and the
// scan fields. Each is made once on a preview thread and kept by the document's
// FileID (a stored file never changes under its id), so a window never waits for
// one: until it is ready a light tile stands in, and ready() tells the window to
// show it. A document that cannot be shown (broken, encrypted, hostile, or late)
// gets a tile that says so; one that is neither a PDF nor a picture a tile with
// its type.

#include <QHash>
#include <QObject>
#include <QPixmap>

class TThumbnailCache : public QObject {
    Q_OBJECT
public:
    static TThumbnailCache& Instance();
    // The size of a thumbnail (the lists show it in their rows).
    static QSize Size() { return QSize(18, 24); }

    enum class EState { Unknown, Pending, Done, Failed, NotShown };
    // The thumbnail of the stored document with this id; starts making it when it
    // is not known yet.
    QPixmap Get(const QString& fileId, const QString& path, const QString& fext);
    EState State(const QString& fileId) const;
    // Documents whose thumbnail is being made now.
    int PendingCount() const;
    // Forgets every thumbnail (a test starts afresh).
    void Clear();

signals:
    void ready(const QString& fileId);

private:
    struct TEntry {
        EState state = EState::Unknown;
        QPixmap picture;
    };
    void Finish(const QString& fileId, const QImage& image);
    static QPixmap Tile(const QString& text);
    QHash<QString, TEntry> m_entries;
    quint64 m_generation = 0; // a Clear drops the renders still under way
};

/*
 * Makes and keeps the small first-page pictures behind TThumbnailCache. Get returns whatever
 * picture is held for a file id at once; for a PDF or picture it stores a pending tile and starts
 * an asynchronous render. Whichever comes first, the render finishing or the preview time limit,
 * calls Finish, which turns the pending entry into a framed picture or a failure tile and emits
 * ready. A generation counter, raised by Clear, makes callbacks from renders started before a
 * clear do nothing.
 */
#include "ThumbnailCache.h"

#include "preview/DocumentPreview.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QTimer>

using DocumentPreview::EKind;

namespace {
// More documents than any window lists at once; beyond it the finished ones are
// made again when next asked for.
constexpr int kKept = 4000;
} // namespace

TThumbnailCache& TThumbnailCache::Instance()
{
    // Built on the first call and never deleted, so the cache lasts as long as the program.
    static TThumbnailCache* cache = new TThumbnailCache;
    return *cache;
}

QPixmap TThumbnailCache::Tile(const QString& text)
{
    // A grey placeholder the thumbnail size, with its text centred in 7-pixel type that may wrap
    // anywhere, since an 18×24 tile is narrow even for four letters.
    QPixmap tile(Size());
    tile.fill(QColor(236, 236, 236));
    QPainter p(&tile);
    p.setPen(QColor(150, 150, 150));
    // adjusted(0, 0, -1, -1) keeps the one-pixel border inside the pixmap, because drawRect puts
    // its right and bottom edges one pixel beyond the rectangle.
    p.drawRect(tile.rect().adjusted(0, 0, -1, -1));
    QFont font = p.font();
    font.setPixelSize(7);
    p.setFont(font);
    p.setPen(QColor(90, 90, 90));
    p.drawText(tile.rect(), Qt::AlignCenter | Qt::TextWrapAnywhere, text);
    return tile;
}

// An id never asked for gives a default TEntry, so its state reads as Unknown.
TThumbnailCache::EState TThumbnailCache::State(const QString& fileId) const { return m_entries.value(fileId).state; }

int TThumbnailCache::PendingCount() const
{
    int n = 0;
    // Walks every entry on each call rather than keeping a running count.
    for (const TEntry& e : m_entries)
        n += e.state == EState::Pending;
    return n;
}

void TThumbnailCache::Clear()
{
    m_entries.clear();
    // Raising the generation makes the finish and timeout callbacks of renders still under way
    // return without touching the new, empty table.
    ++m_generation;
}

QPixmap TThumbnailCache::Get(const QString& fileId, const QString& path, const QString& fext)
{
    // An empty id cannot key an entry, so nothing is stored and a null pixmap comes back.
    if (fileId.isEmpty())
        return QPixmap();
    const auto found = m_entries.constFind(fileId);
    if (found != m_entries.constEnd())
        return found->picture;
    // When full, drops every finished entry (done, failed or not shown) but keeps pending ones,
    // whose callbacks still look for them; 4000 entries with 3 pending leave 3.
    if (m_entries.size() >= kKept)
        m_entries.removeIf([](const auto& e) { return e.value().state != EState::Pending; });
    const EKind kind = DocumentPreview::KindOf(fext);
    // A type the preview cannot render shows its extension, upper-cased, without dots and cut to
    // four characters: ".docx" shows DOCX.
    if (kind == EKind::Other) {
        QString ext = fext.toUpper();
        ext.remove(QLatin1Char('.'));
        m_entries.insert(fileId, {EState::NotShown, Tile(ext.left(4))});
        return m_entries.value(fileId).picture;
    }
    // The pending tile is stored before the render starts, so a second Get for the same id returns
    // it instead of starting another render.
    m_entries.insert(fileId, {EState::Pending, Tile(QStringLiteral("…"))});
    const quint64 generation = m_generation;
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The watcher belongs to the cache and schedules its own deletion after its one finished
    // signal, whether or not its result is still wanted.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, fileId, generation] {
        if (generation == m_generation)
            Finish(fileId, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(DocumentPreview::RenderFirstAsync(path, kind, Size()));
    // A render that takes too long counts as failed; its late result is dropped.
    QTimer::singleShot(DocumentPreview::Limits().timeoutMs, this, [this, fileId, generation] {
        // Only a still-pending entry fails here; once the render has finished, the entry is Done
        // or Failed and the timer does nothing.
        if (generation == m_generation && State(fileId) == EState::Pending)
            Finish(fileId, QImage());
    });
    return m_entries.value(fileId).picture;
}

void TThumbnailCache::Finish(const QString& fileId, const QImage& image)
{
    auto it = m_entries.find(fileId);
    // Both the render and the timeout arrive here; the first settles the entry, the second finds
    // it no longer pending and leaves it, so ready fires once per render.
    if (it == m_entries.end() || it->state != EState::Pending)
        return;
    if (image.isNull()) {
        *it = {EState::Failed, Tile(QStringLiteral("无法显示"))};
    } else {
        QPixmap framed(Size());
        framed.fill(Qt::white);
        QPainter p(&framed);
        // Scaled to fit 18×24, keeping its proportions, then centred on white: a 200×100 page
        // becomes 18×9 and is drawn at (0, 7).
        const QImage scaled = image.scaled(Size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((framed.width() - scaled.width()) / 2, (framed.height() - scaled.height()) / 2, scaled);
        p.setPen(QColor(170, 170, 170));
        p.drawRect(framed.rect().adjusted(0, 0, -1, -1));
        *it = {EState::Done, framed};
    }
    // A window showing this id asks Get again, which now returns the stored picture.
    emit ready(fileId);
}

/*
 * Helpers for store tests: writing user files under a temporary directory, computing a document's
 * store path, reading one value from the data module's connection, and building content in the
 * stored format.
 */
#include "StoreFixture.h"

#include "app/uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zlib.h>

QString StoreFixture::UserFile(const QString& name, const QByteArray& content)
{
    const QString path = user.path() + QLatin1Char('/') + name;
    // Parent folders are created, so a name may contain subfolders.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(content);
    return path;
}

QString StoreFixture::StorePath(const QString& fileId, const QString& fext) const
{
    // For example, fileId "ab12" with fext ".pdf" gives root + "ab/ab12.pdf".
    return GetAttachRootPath() + fileId.left(2) + QLatin1Char('/') + fileId + fext;
}

qint64 StoreFixture::Count(const QString& sql, const QVariantList& params)
{
    TQuery q(&dm.UniConn);
    q.SetSQL(sql, params);
    q.Open();
    return q.Fields(0).AsInteger();
}

QString StoreFixture::Value(const QString& sql, const QVariantList& params)
{
    TQuery q(&dm.UniConn);
    q.SetSQL(sql, params);
    q.Open();
    return q.Fields(0).AsString();
}

QByteArray StoreFixture::ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray StoreFixture::StoredContent(const QByteArray& data, qint64 lengthHeader)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray packed(int(size), 0);
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()));
    packed.truncate(int(size));
    // The default -2 writes the real size. Any other value is written as given, so headers can
    // disagree with the data.
    const qint64 length = lengthHeader == -2 ? data.size() : lengthHeader;
    QByteArray out(8, 0);
    // Bytes are written low first: a length of 300 gives 2C 01 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        out[i] = char((quint64(length) >> (8 * i)) & 0xff);
    return out + packed;
}

// Archives written on every core are read by independent readers (unzip, Python's
// zipfile) with every CRC right, names (backslashes, Chinese) and the UTF-8 flag
// kept, zip64 records where the entry count needs them; and read back by our own
// reader, also on every core.

#include "exchange/ZipArchive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Source {
    QString entry;
    QByteArray content;
    int method; // what the archive should use: 8 deflate, 0 stored
};

QByteArray Text(int lines, int seed)
{
    QByteArray t;
    for (int i = 0; i < lines; ++i)
        t += QStringLiteral("第 %1 行：项目申报书正文 %2\n").arg(i).arg(seed * 7919 + i).toUtf8();
    return t;
}

QByteArray Noise(qsizetype bytes, quint32 seed)
{
    QByteArray b(bytes, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < bytes; ++i)
        b[i] = char(g.generate() & 0xFF);
    return b;
}

int RunTool(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// name, method, flags and SHA-256 of every entry as Python's zipfile reads them
// (reading checks each CRC).
QStringList PythonListing(const QString& zip)
{
    QString out;
    const int rc = RunTool("python3",
                           {"-c",
                            "import zipfile,sys,hashlib\n"
                            "z=zipfile.ZipFile(sys.argv[1])\n"
                            "for i in z.infolist():\n"
                            "  print(i.filename, i.compress_type, i.flag_bits & 0x800, hashlib.sha256(z.read(i)).hexdigest())\n",
                            zip},
                           &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return out.split('\n', Qt::SkipEmptyParts);
}

QString Sha(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); }

// Writes what it is given into a file, in order: a sink that cannot go back.
class FileSink : public TZipSink {
public:
    explicit FileSink(const QString& name) : file(name) {}
    void Write(const char* data, qint64 size) override
    {
        if (!file.isOpen()) {
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        EXPECT_EQ(file.write(data, size), size);
    }

private:
    QFile file;
};

class ZipArchiveTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ZipArchiveTest, AnArchiveMadeOnEveryCoreIsReadByOtherReaders)
{
    QList<Source> sources;
    for (int i = 0; i < 120; ++i)
        sources.append({QStringLiteral("%1\\DOC-%2.pdf").arg(i % 16, 2, 16, QChar('0')).toUpper().arg(i), Text(200 + i, i), 8});
    sources.append({"AB\\scan.JPG", Noise(300 * 1024, 1), 0});   // compressed already: stored
    sources.append({"CD\\random.bin", Noise(64 * 1024, 2), 0});  // deflate would not help: stored
    sources.append({"EF\\empty.txt", QByteArray(), 0});          // nothing to deflate
    sources.append({"12\\大文件.pdf", Text(400000, 3), 8});      // above the in-memory limit
    sources.append({"34\\big-photo.png", Noise(9 << 20, 4), 0}); // large and stored
    sources.append({"申报书（第二版）.doc", Text(50, 5), 8});
    sources.append({"56\\hex-padded.pdf", Noise(200 * 1024, 6).toHex(), 8}); // coded as literals

    for (const bool throughSink : {false, true}) {
        SCOPED_TRACE(throughSink ? "through a sink" : "into a file");
        const QString zip = dir.filePath(throughSink ? "sunk.zip" : "package.zip");
        QList<int> progress;
        {
            FileSink sink(zip);
            std::unique_ptr<TZipWriter> writer = throughSink ? std::make_unique<TZipWriter>(zip, sink) : std::make_unique<TZipWriter>(zip);
            TZipWriter& w = *writer;
            for (int i = 0; i < sources.size(); ++i) {
                // Each entry carries its source's time, whichever way it is written.
                QFile source(Write(QString("src%1").arg(i), sources[i].content));
                ASSERT_TRUE(source.open(QIODevice::ReadWrite));
                ASSERT_TRUE(source.setFileTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10 + i % 2 * 2)), QFileDevice::FileModificationTime));
                w.AddFile(sources[i].entry, source.fileName());
            }
            w.Close([&](int done, int total) {
                progress << done;
                EXPECT_EQ(total, sources.size());
            });
            for (int i = 0; i < sources.size(); ++i) {
                EXPECT_EQ(QString(w.Sha256(i).toHex()), Sha(sources[i].content)) << "hashed while compressed, " << i;
                EXPECT_EQ(w.WrittenSize(i), sources[i].content.size());
            }
        }
        ASSERT_EQ(progress.size(), sources.size());
        EXPECT_EQ(progress.last(), sources.size());

        QString out;
        EXPECT_EQ(RunTool("unzip", {"-tq", zip}, &out), 0) << out.toStdString();

        const QStringList listing = PythonListing(zip);
        ASSERT_EQ(listing.size(), sources.size());
        for (int i = 0; i < sources.size(); ++i) {
            const Source& s = sources[i];
            EXPECT_EQ(listing[i], QString("%1 %2 2048 %3").arg(s.entry).arg(s.method).arg(Sha(s.content))) << i;
        }
        EXPECT_EQ(RunTool("python3", {"-c", "import zipfile,sys\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): print(*i.date_time)", zip}, &out),
                  0);
        const QStringList times = out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(times.size(), sources.size());
        for (int i = 0; i < sources.size(); ++i)
            EXPECT_EQ(times[i], QString("2024 5 6 7 8 %1").arg(10 + i % 2 * 2)) << sources[i].entry.toStdString();

        // Our reader, one file at a time and on every core.
        TZipReader r;
        r.Open(zip);
        EXPECT_TRUE(r.ReadsByPosition());
        QVector<TZipReader::TExtractJob> jobs;
        for (int i = 0; i < sources.size(); ++i) {
            const qint64 index = r.Locate(sources[i].entry);
            ASSERT_EQ(index, i);
            jobs.append({index, dir.filePath(QString("out%1").arg(i)), 200 << 20, true, {}});
        }
        QList<qsizetype> finished;
        r.ExtractAll(jobs, [&](qsizetype job) { finished << job; });
        std::sort(finished.begin(), finished.end());
        ASSERT_EQ(finished.size(), sources.size());
        for (int i = 0; i < sources.size(); ++i) {
            QFile f(jobs[i].target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(Sha(f.readAll()), Sha(sources[i].content)) << i;
            EXPECT_EQ(QString(jobs[i].sha256.toHex()), Sha(sources[i].content)) << "hashed on the way, " << i;
            EXPECT_EQ(finished[i], i);
        }
        if (throughSink) {
            // The entry written while it was compressed carries its sizes after its
            // data, where a streaming reader looks for them.
            EXPECT_EQ(RunTool("python3",
                              {"-c",
                               "import zipfile,sys,struct\n"
                               "z=zipfile.ZipFile(sys.argv[1]); f=open(sys.argv[1],'rb')\n"
                               "for i in z.infolist():\n"
                               "  if not i.flag_bits & 8: continue\n"
                               "  f.seek(i.header_offset+26); n,x=struct.unpack('<HH',f.read(4))\n"
                               "  f.seek(i.header_offset+30+n+x+i.compress_size)\n"
                               "  print(i.filename, struct.unpack('<IIII',f.read(16))==(0x08074b50,i.CRC,i.compress_size,i.file_size))\n",
                               zip},
                              &out),
                      0)
                << out.toStdString();
            EXPECT_EQ(out.trimmed(), "12\\大文件.pdf True\n34\\big-photo.png True");
        }
    }
}

TEST_F(ZipArchiveTest, MoreThan65535EntriesUseZip64Records)
{
    const QString one = Write("one.txt", "一份附件\n");
    const QString zip = dir.filePath("many.zip");
    const int count = 70000;
    {
        TZipWriter w(zip);
        for (int i = 0; i < count; ++i)
            w.AddFile(QString("%1\\F%2.txt").arg(i % 256, 2, 16, QChar('0')).arg(i), one);
        w.Close();
    }
    QString out;
    EXPECT_EQ(RunTool("unzip", {"-tq", zip}, &out), 0) << out.toStdString();
    EXPECT_EQ(RunTool("python3",
                      {"-c", "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\nprint(len(z.infolist()))", zip}, &out),
              0);
    EXPECT_EQ(out.trimmed(), QString::number(count));
    TZipReader r;
    r.Open(zip);
    EXPECT_EQ(r.EntryNames().size(), count);
    EXPECT_EQ(r.Locate("ff\\f69887.TXT"), 69887) << "one entry differs only in case";
    // The count from the zip64 end record: every entry found by position.
    EXPECT_TRUE(r.ReadsByPosition());
    const QString last = dir.filePath("last.txt");
    r.Extract(count - 1, last, 1 << 20);
    QFile f(last);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "一份附件\n");
}

TEST_F(ZipArchiveTest, AnotherToolsArchiveIsReadByPositionWhateverItsHeadersCarry)
{
    // Local headers whose extra fields differ from the directory's (a zip64 field
    // only in the local one, a field longer than the room a single read leaves for
    // it), a deflated and a stored entry, and an archive comment after the end.
    const QString zip = dir.filePath("other.zip");
    QString out;
    ASSERT_EQ(RunTool("python3",
                      {"-c",
                       "import zipfile,sys,struct\n"
                       "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                       "def add(name,data,method,extra=b'',zip64=False):\n"
                       "  i=zipfile.ZipInfo(name); i.compress_type=method; i.extra=extra\n"
                       "  with z.open(i,'w',force_zip64=zip64) as f: f.write(data)\n"
                       "text=''.join('第 %d 行：项目申报书正文\\n'%n for n in range(3000)).encode()\n"
                       "add('AB/plain.txt',text,zipfile.ZIP_DEFLATED)\n"
                       "add('AB/zip64.txt',text[::-1],zipfile.ZIP_DEFLATED,zip64=True)\n"
                       "add('AB/long-extra.txt',text[:5000],zipfile.ZIP_DEFLATED,struct.pack('<HH',0x6666,1000)+bytes(1000))\n"
                       "add('AB/stored.bin',bytes(range(256))*40,zipfile.ZIP_STORED)\n"
                       "z.comment=b'made elsewhere'\n"
                       "z.close()\n",
                       zip},
                      &out),
              0)
        << out.toStdString();
    const QStringList listing = PythonListing(zip);
    ASSERT_EQ(listing.size(), 4);
    TZipReader r;
    r.Open(zip);
    EXPECT_TRUE(r.ReadsByPosition());
    QVector<TZipReader::TExtractJob> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.append({i, dir.filePath(QString("other%1").arg(i)), 1 << 20, true, {}});
    r.ExtractAll(jobs, {});
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(listing[i].endsWith(QString::fromLatin1(jobs[i].sha256.toHex()))) << listing[i].toStdString();

    // The directory's offsets in zip64 fields (as archives above 4 GiB carry them):
    // one field with the offset alone, one with both sizes before it.
    const QString wide = dir.filePath("zip64-offsets.zip");
    ASSERT_EQ(RunTool("python3",
                      {"-c",
                       "import struct,zlib,sys\n"
                       "out=b''; central=b''\n"
                       "for k,(name,data) in enumerate([('AB/a.txt',b'first '*500),('AB/b.txt',b'second '*700)]):\n"
                       "  n=name.encode(); z=zlib.compressobj(6,zlib.DEFLATED,-15); c=z.compress(data)+z.flush(); crc=zlib.crc32(data)\n"
                       "  off=len(out)\n"
                       "  out+=struct.pack('<IHHHHHIIIHH',0x04034b50,45,0,8,0,0x21,crc,len(c),len(data),len(n),0)+n+c\n"
                       "  if k==0: ex=struct.pack('<HHQ',1,8,off); cs,us=len(c),len(data)\n"
                       "  else: ex=struct.pack('<HHQQQ',1,24,len(data),len(c),off); cs=us=0xFFFFFFFF\n"
                       "  central+=struct.pack('<IHHHHHHIIIHHHHHII',0x02014b50,45,45,0,8,0,0x21,crc,cs,us,len(n),len(ex),0,0,0,0,0xFFFFFFFF)+n+ex\n"
                       "out+=central+struct.pack('<IHHHHIIH',0x06054b50,0,0,2,2,len(central),len(out),0)\n"
                       "open(sys.argv[1],'wb').write(out)\n",
                       wide},
                      &out),
              0)
        << out.toStdString();
    r.Open(wide);
    EXPECT_TRUE(r.ReadsByPosition());
    for (int i = 0; i < 2; ++i) {
        const QString target = dir.filePath(QString("wide%1").arg(i));
        r.Extract(i, target, 1 << 20);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), i == 0 ? QByteArray("first ").repeated(500) : QByteArray("second ").repeated(700));
    }
}

TEST_F(ZipArchiveTest, EntryLookupIsExactFirstThenUniqueIgnoringCase)
{
    const QString f = Write("f", "x");
    const QString zip = dir.filePath("names.zip");
    {
        TZipWriter w(zip);
        for (const char* name : {"AB\\Doc.pdf", "AB\\doc.PDF", "CD\\Only.pdf", "EF\\same.pdf", "EF\\same.pdf", "GH\\last.pdf"})
            w.AddFile(name, f);
        w.Close();
    }
    TZipReader r;
    r.Open(zip);
    const struct {
        const char* name;
        qint64 index;
    } cases[] = {
        {"AB\\Doc.pdf", 0},    {"AB\\doc.PDF", 1},  // exact names win
        {"ab\\DOC.pdf", -1},                        // two differ only in case: none
        {"cd\\only.PDF", 2},                        // the one that differs only in case
        {"EF\\same.pdf", 3},   {"GH\\last.pdf", 4}, // a name added twice is written once
        {"CD\\Other.pdf", -1}, {"CD/Only.pdf", -1}, // absent; a slash is not a backslash
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.Locate(c.name), c.index) << c.name;
}

TEST_F(ZipArchiveTest, AnUnreadableSourceOrABadEntryStopsWithAMessage)
{
    const QString zip = dir.filePath("bad.zip");
    TZipWriter w(zip);
    w.AddFile("AB\\x.pdf", Write("x", Text(10, 1)));
    w.AddFile("AB\\gone.pdf", dir.filePath("does-not-exist"));
    try {
        w.Close();
        FAIL() << "a missing source must stop the archive";
    } catch (const EZipError& e) {
        EXPECT_TRUE(e.Message().contains("does-not-exist")) << e.Message().toStdString();
    }

    // An entry that declares more than the caller allows is refused, and ExtractAll
    // reports it after the other workers stopped, leaving no partial file.
    const QString good = dir.filePath("good.zip");
    {
        TZipWriter g(good);
        for (int i = 0; i < 20; ++i)
            g.AddFile(QString("AB\\%1.pdf").arg(i), Write(QString("g%1").arg(i), Text(2000, i)));
        g.Close();
    }
    TZipReader r;
    r.Open(good);
    QVector<TZipReader::TExtractJob> jobs;
    for (int i = 0; i < 20; ++i)
        jobs.append({i, dir.filePath(QString("t%1").arg(i)), i == 7 ? 100 : 200 << 20, false, {}});
    EXPECT_THROW(r.ExtractAll(jobs, {}), EZipError);
    EXPECT_FALSE(QFile::exists(jobs[7].target));
    r.Close();

    // A changed byte inside an entry's deflated data: refused (invalid data or a
    // wrong CRC), no file left.
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = 30 + qint64(QByteArray("AB\\0.pdf").size()) + 200;
    f.seek(at);
    char c = 0;
    f.getChar(&c);
    f.seek(at);
    f.putChar(char(c ^ 0x10));
    f.close();
    r.Open(good);
    const QString target = dir.filePath("changed");
    try {
        r.Extract(0, target, 200 << 20);
        FAIL() << "a changed entry must be refused";
    } catch (const EZipError& e) {
        EXPECT_TRUE(e.Message().contains("已损坏") || e.Message().contains("大小")) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(target));
    r.Close();

    // The archive changed after it was opened: an entry's local header no longer
    // is one. Refused with the entry's name, no file left.
    r.Open(good);
    ASSERT_TRUE(r.ReadsByPosition());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(0);
    f.putChar('X');
    f.close();
    try {
        r.Extract(0, target, 200 << 20);
        FAIL() << "an entry whose header changed must be refused";
    } catch (const EZipError& e) {
        EXPECT_TRUE(e.Message().contains("AB\\0.pdf") && e.Message().contains("已损坏")) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(target));
}

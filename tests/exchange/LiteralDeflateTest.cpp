// The literal-only deflate encoder: every stream it writes is read back exactly by
// two independent inflaters (zlib and libdeflate), over data that stresses the
// code construction (one byte value, two, skewed counts that need the code
// lengths limited, random bytes, several blocks), and it declines what would not
// fit the room given.

#include "exchange/LiteralDeflate.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

namespace {
QByteArray ZlibInflate(const QByteArray& packed, qsizetype size)
{
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
    QByteArray out(size + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END) << (zs.msg ? zs.msg : "");
    EXPECT_EQ(zs.avail_in, 0u) << "bytes left after the final block";
    out.resize(qsizetype(zs.total_out));
    inflateEnd(&zs);
    return out;
}

QByteArray LibdeflateInflate(const QByteArray& packed, qsizetype size)
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    QByteArray out(size, '\0');
    size_t actual = 0;
    EXPECT_EQ(libdeflate_deflate_decompress(d, packed.constData(), size_t(packed.size()), out.data(), size_t(out.size()), &actual),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(d);
    out.resize(qsizetype(actual));
    return out;
}

QByteArray Generated(qsizetype size, const std::function<char(QRandomGenerator&, qsizetype)>& byte)
{
    QRandomGenerator g(7);
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = byte(g, i);
    return b;
}

QByteArray Compressed(const QByteArray& in, size_t capacity)
{
    QByteArray out(qsizetype(capacity), '\0');
    const size_t n = LiteralDeflate::Compress(reinterpret_cast<const unsigned char*>(in.constData()), size_t(in.size()),
                                              reinterpret_cast<unsigned char*>(out.data()), capacity);
    out.resize(qsizetype(n));
    return out;
}
} // namespace

TEST(LiteralDeflateTest, EveryStreamIsReadBackExactlyByIndependentInflaters)
{
    struct Case {
        const char* what;
        QByteArray data;
    };
    const QList<Case> cases = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"one value, 1 MiB", QByteArray(1 << 20, 'a')},
        {"byte value 0 only", QByteArray(5000, '\0')},
        {"two values", Generated(70000, [](QRandomGenerator& g, qsizetype) { return char(g.bounded(2) ? 0xFF : 0x00); })},
        {"hex text, several blocks", Generated(700 * 1024, [](QRandomGenerator& g, qsizetype) { return "0123456789abcdef"[g.bounded(16)]; })},
        // Counts halving from one value to the next: a plain Huffman code would be
        // 40 bits deep, deflate allows 15.
        {"skewed counts", Generated(1 << 20,
                                    [](QRandomGenerator& g, qsizetype) {
                                        int v = 0;
                                        while (v < 255 && g.bounded(2) == 0)
                                            ++v;
                                        return char(v);
                                    })},
        {"every value once", Generated(256, [](QRandomGenerator&, qsizetype i) { return char(i); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray packed = Compressed(c.data, size_t(c.data.size()) * 2 + 1024);
        ASSERT_GT(packed.size(), 0);
        EXPECT_EQ(LiteralDeflate::EstimatedSize(reinterpret_cast<const unsigned char*>(c.data.constData()), size_t(c.data.size())),
                  size_t(packed.size()));
        EXPECT_TRUE(ZlibInflate(packed, c.data.size()) == c.data);
        EXPECT_TRUE(LibdeflateInflate(packed, c.data.size()) == c.data);
    }
}

TEST(LiteralDeflateTest, DeclinesWhatDoesNotFitAndFillsExactRoom)
{
    const QByteArray random = Generated(64 * 1024, [](QRandomGenerator& g, qsizetype) { return char(g.bounded(256)); });
    EXPECT_EQ(Compressed(random, size_t(random.size()) - 1).size(), 0) << "random bytes do not get smaller";

    const QByteArray hex = Generated(50 * 1024, [](QRandomGenerator& g, qsizetype) { return "0123456789ABCDEF"[g.bounded(16)]; });
    const QByteArray packed = Compressed(hex, size_t(hex.size()));
    ASSERT_GT(packed.size(), 0);
    EXPECT_LT(packed.size(), hex.size() * 53 / 100) << "four bits a character and little more";
    // Exactly the room it needs (the writer's word stores must not run past it),
    // and one byte less.
    EXPECT_TRUE(ZlibInflate(Compressed(hex, size_t(packed.size())), hex.size()) == hex);
    EXPECT_EQ(Compressed(hex, size_t(packed.size()) - 1).size(), 0);
}

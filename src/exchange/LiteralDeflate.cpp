#include "LiteralDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {
constexpr int kSymbols = 257; // the 256 byte values and the end of a block
constexpr int kEndOfBlock = 256;
constexpr int kMaxBits = 15;
constexpr int kMaxLengthBits = 7;
// Each block gets its own code, fitted to its bytes.
constexpr size_t kBlock = size_t(1) << 18;
// The order in which the code lengths' own code lengths are stored.
constexpr std::array<int, 19> kLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

using Histogram = std::array<uint32_t, kSymbols>;

Histogram Count(const unsigned char* in, size_t size)
{
    // Four tables, so that runs of one byte value do not wait on each other.
    std::array<std::array<uint32_t, 256>, 4> part{};
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++part[0][in[i]];
        ++part[1][in[i + 1]];
        ++part[2][in[i + 2]];
        ++part[3][in[i + 3]];
    }
    for (; i < size; ++i)
        ++part[0][in[i]];
    Histogram h{};
    for (int b = 0; b < 256; ++b)
        h[size_t(b)] = part[0][size_t(b)] + part[1][size_t(b)] + part[2][size_t(b)] + part[3][size_t(b)];
    h[kEndOfBlock] = 1;
    return h;
}

// Huffman code lengths of at most maxBits for the symbols with a count; a single
// used symbol gets a partner, so that the code is always complete.
template <size_t N> std::array<uint8_t, N> CodeLengths(std::array<uint32_t, N> freq, int maxBits)
{
    std::array<uint8_t, N> lengths{};
    std::vector<int> used;
    for (size_t s = 0; s < N; ++s)
        if (freq[s] > 0)
            used.push_back(int(s));
    if (used.size() < 2) {
        const int other = used.empty() || used.front() != 0 ? 0 : 1;
        if (used.empty())
            used.push_back(1);
        used.push_back(other);
        for (int s : used)
            freq[size_t(s)] = std::max<uint32_t>(freq[size_t(s)], 1);
    }
    for (;;) {
        // Two-queue Huffman construction over the used symbols, sorted by count.
        std::sort(used.begin(), used.end(),
                  [&](int a, int b) { return freq[size_t(a)] != freq[size_t(b)] ? freq[size_t(a)] < freq[size_t(b)] : a < b; });
        const size_t n = used.size();
        std::vector<uint64_t> weight(2 * n);
        std::vector<int> parent(2 * n, -1);
        for (size_t i = 0; i < n; ++i)
            weight[i] = freq[size_t(used[i])];
        size_t leaf = 0, inner = n, made = n;
        auto take = [&]() {
            if (leaf < n && (inner >= made || weight[leaf] <= weight[inner]))
                return leaf++;
            return inner++;
        };
        while (made < 2 * n - 1) {
            const size_t a = take(), b = take();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = int(made);
            ++made;
        }
        std::vector<int> depth(2 * n - 1, 0);
        for (size_t i = 2 * n - 2; i-- > 0;)
            depth[i] = depth[size_t(parent[i])] + 1;
        int longest = 0;
        for (size_t i = 0; i < n; ++i)
            longest = std::max(longest, depth[i]);
        if (longest <= maxBits) {
            for (size_t i = 0; i < n; ++i)
                lengths[size_t(used[i])] = uint8_t(depth[i]);
            return lengths;
        }
        // Too deep: flatten the counts and build again.
        for (int s : used)
            freq[size_t(s)] = (freq[size_t(s)] >> 1) | 1;
    }
}

// Canonical codes for the lengths, bit-reversed as deflate writes them.
template <size_t N> std::array<uint16_t, N> Codes(const std::array<uint8_t, N>& lengths)
{
    std::array<uint16_t, kMaxBits + 2> count{}, next{};
    for (uint8_t l : lengths)
        ++count[l];
    count[0] = 0;
    uint16_t code = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        code = uint16_t((code + count[size_t(bits - 1)]) << 1);
        next[size_t(bits)] = code;
    }
    std::array<uint16_t, N> codes{};
    for (size_t s = 0; s < N; ++s) {
        const int len = lengths[s];
        if (len == 0)
            continue;
        uint16_t c = next[size_t(len)]++, reversed = 0;
        for (int b = 0; b < len; ++b, c >>= 1)
            reversed = uint16_t((reversed << 1) | (c & 1));
        codes[s] = reversed;
    }
    return codes;
}

// Writes bits LSB first into a buffer with at least 8 bytes of room beyond what it
// is asked to hold.
struct BitWriter {
    unsigned char* p;
    uint64_t bits = 0;
    int count = 0;
    void Put(uint32_t value, int n)
    {
        bits |= uint64_t(value) << count;
        count += n;
    }
    void Flush()
    {
        std::memcpy(p, &bits, 8); // little-endian hosts only (checked below)
        p += count >> 3;
        bits >>= (count & ~7);
        count &= 7;
    }
};
static_assert(std::endian::native == std::endian::little, "the bit writer stores words little-endian");

struct BlockCode {
    std::array<uint8_t, kSymbols> lengths;
    std::array<uint16_t, kSymbols> codes;
    std::array<uint8_t, 19> lengthLengths;
    std::array<uint16_t, 19> lengthCodes;
    int storedLengths; // HCLEN + 4
    size_t bits;       // the block's size in bits, header included
};

BlockCode Plan(const Histogram& h)
{
    BlockCode c;
    c.lengths = CodeLengths(h, kMaxBits);
    c.codes = Codes(c.lengths);
    // The lengths of the 257 literal/end codes and of the one distance code (1
    // bit, unused), each stored as itself with the code lengths' own code.
    std::array<uint32_t, 19> lf{};
    for (uint8_t l : c.lengths)
        ++lf[l];
    ++lf[1];
    c.lengthLengths = CodeLengths(lf, kMaxLengthBits);
    c.lengthCodes = Codes(c.lengthLengths);
    c.storedLengths = 19;
    while (c.storedLengths > 4 && c.lengthLengths[size_t(kLengthOrder[size_t(c.storedLengths - 1)])] == 0)
        --c.storedLengths;
    c.bits = 3 + 5 + 5 + 4 + size_t(3 * c.storedLengths) + c.lengthLengths[1];
    for (int s = 0; s < kSymbols; ++s)
        c.bits += size_t(c.lengthLengths[c.lengths[size_t(s)]]) + size_t(h[size_t(s)]) * c.lengths[size_t(s)];
    return c;
}

void WriteBlock(BitWriter& w, const BlockCode& c, const unsigned char* in, size_t size, bool last)
{
    w.Put(last ? 1 : 0, 1);
    w.Put(2, 2);              // dynamic Huffman codes
    w.Put(kSymbols - 257, 5); // HLIT
    w.Put(0, 5);              // HDIST: one distance code
    w.Put(uint32_t(c.storedLengths - 4), 4);
    w.Flush();
    for (int i = 0; i < c.storedLengths; ++i) {
        w.Put(c.lengthLengths[size_t(kLengthOrder[size_t(i)])], 3);
        w.Flush();
    }
    for (int s = 0; s < kSymbols; ++s) {
        const uint8_t l = c.lengths[size_t(s)];
        w.Put(c.lengthCodes[l], c.lengthLengths[l]);
        w.Flush();
    }
    w.Put(c.lengthCodes[1], c.lengthLengths[1]);
    w.Flush();
    // Three codes of at most 15 bits fit beside the 7 bits a flush leaves.
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        w.Put(c.codes[in[i]], c.lengths[in[i]]);
        w.Put(c.codes[in[i + 1]], c.lengths[in[i + 1]]);
        w.Put(c.codes[in[i + 2]], c.lengths[in[i + 2]]);
        w.Flush();
    }
    for (; i < size; ++i) {
        w.Put(c.codes[in[i]], c.lengths[in[i]]);
        w.Flush();
    }
    w.Put(c.codes[kEndOfBlock], c.lengths[kEndOfBlock]);
    w.Flush();
}
} // namespace

namespace LiteralDeflate {
size_t Compress(const unsigned char* in, size_t size, unsigned char* out, size_t capacity)
{
    // Plan every block first: the exact size is known before a byte is written.
    std::vector<BlockCode> plans;
    size_t bits = 0;
    for (size_t at = 0; at < size || plans.empty(); at += kBlock) {
        const size_t n = std::min(kBlock, size - at);
        plans.push_back(Plan(Count(in + at, n)));
        bits += plans.back().bits;
        if ((bits + 7) / 8 > capacity)
            return 0;
    }
    const size_t total = (bits + 7) / 8;
    // The bit writer stores whole words: it writes into a scratch tail when the
    // caller's buffer has no room to spare.
    std::vector<unsigned char> scratch;
    unsigned char* target = out;
    if (capacity < total + 8) {
        scratch.resize(total + 8);
        target = scratch.data();
    }
    BitWriter w{target};
    for (size_t b = 0; b < plans.size(); ++b) {
        const size_t at = b * kBlock;
        WriteBlock(w, plans[b], in + at, std::min(kBlock, size - std::min(size, at)), b + 1 == plans.size());
    }
    if (w.count > 0)
        w.Flush();
    if (target != out)
        std::memcpy(out, target, total);
    return total;
}

size_t EstimatedSize(const unsigned char* in, size_t size)
{
    size_t bits = 0, at = 0;
    do {
        bits += Plan(Count(in + at, std::min(kBlock, size - at))).bits;
        at += kBlock;
    } while (at < size);
    return (bits + 7) / 8;
}
} // namespace LiteralDeflate

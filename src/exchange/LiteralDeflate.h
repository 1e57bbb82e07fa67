#pragma once
// A deflate encoder (RFC 1951) that codes every byte as a literal with a Huffman
// code fitted to the data, without looking for repeats. Documents in packages are
// mostly compressed already or close to random text, where searching for repeats
// costs most of deflate's time and gains little: coding literals only runs at
// several times the speed of the fastest level of a full encoder and makes such
// text as small. Any inflater reads the result.

#include <cstddef>

namespace LiteralDeflate {
// Compresses `size` bytes into `out` (room for `capacity` bytes) as a complete
// raw deflate stream. Returns the bytes written, or 0 when the stream would not
// fit `capacity` (nothing useful is in `out` then).
size_t Compress(const unsigned char* in, size_t size, unsigned char* out, size_t capacity);

// Bytes the literal coding of `size` bytes needs, from their byte counts alone
// (about; the stream's headers included).
size_t EstimatedSize(const unsigned char* in, size_t size);
} // namespace LiteralDeflate

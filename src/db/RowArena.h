#pragma once
// Memory for the rows of a large table, handed out from 2 MiB blocks that the
// kernel may back with huge pages. Loading 50,000 rows from malloc touches
// tens of thousands of fresh 4 KiB pages, and on a virtual machine each first
// touch is a costly fault; a block advised for huge pages faults once. A block
// lives while any row in it does and goes back to the system with its last row.
//
// One arena fills one block at a time and is used from one thread; rows may be
// released from any thread.

#include <cstddef>

class TRowArena {
public:
    static constexpr size_t kBlock = size_t(2) << 20;
    // Rows larger than this are left to malloc: a block holds many rows.
    static constexpr size_t kLargestRow = kBlock / 16;

    TRowArena() = default;
    ~TRowArena();
    TRowArena(const TRowArena&) = delete;
    TRowArena& operator=(const TRowArena&) = delete;

    // Room for `bytes` bytes aligned to 16, or nullptr when the row is too large
    // or no block can be had (the caller then uses malloc).
    void* Allocate(size_t bytes);
    // Gives back what Allocate handed out.
    static void Release(void* p);
    // Blocks mapped now, in the whole process.
    static size_t BlocksInUse();

private:
    char* m_block = nullptr;
    size_t m_used = 0;
};

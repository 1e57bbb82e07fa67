#include "RowArena.h"

#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <new>
#ifndef Q_OS_WIN
#include <sys/mman.h>
#endif

namespace {

// At the start of every block: how many rows live in it, plus one while an
// arena still fills it.
struct TBlockHeader {
    std::atomic<size_t> holds;
};

constexpr size_t kHeader = 64;
std::atomic<size_t> g_blocks{0};
static_assert(sizeof(TBlockHeader) <= kHeader);

TBlockHeader* HeaderOf(void* p)
{
    return reinterpret_cast<TBlockHeader*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(TRowArena::kBlock - 1));
}

void Drop(TBlockHeader* header)
{
    if (header->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        header->~TBlockHeader();
#ifndef Q_OS_WIN
        munmap(header, TRowArena::kBlock);
#endif
        g_blocks.fetch_sub(1, std::memory_order_relaxed);
    }
}

// A block aligned to its size, so that a row finds its block's header from its
// own address. On Windows there are none: every row comes from malloc there.
char* MapBlock()
{
#ifdef Q_OS_WIN
    return nullptr;
#else
    const size_t span = 2 * TRowArena::kBlock;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + TRowArena::kBlock - 1) & ~std::uintptr_t(TRowArena::kBlock - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t end = aligned + TRowArena::kBlock; end < start + span)
        munmap(reinterpret_cast<void*>(end), start + span - end);
    char* block = reinterpret_cast<char*>(aligned);
    // Only advice: where huge pages are off the block is served in small pages.
    madvise(block, TRowArena::kBlock, MADV_HUGEPAGE);
    new (block) TBlockHeader{1};
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    return block;
#endif
}

} // namespace

TRowArena::~TRowArena()
{
    if (m_block)
        Drop(HeaderOf(m_block));
}

void* TRowArena::Allocate(size_t bytes)
{
    if (bytes > kLargestRow)
        return nullptr;
    bytes = (bytes + 15) & ~size_t(15);
    if (!m_block || m_used + bytes > kBlock) {
        char* block = MapBlock();
        if (!block)
            return nullptr;
        if (m_block)
            Drop(HeaderOf(m_block));
        m_block = block;
        m_used = kHeader;
    }
    void* p = m_block + m_used;
    m_used += bytes;
    HeaderOf(m_block)->holds.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void TRowArena::Release(void* p) { Drop(HeaderOf(p)); }

size_t TRowArena::BlocksInUse() { return g_blocks.load(std::memory_order_relaxed); }

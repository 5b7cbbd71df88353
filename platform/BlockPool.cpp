#include "platform/BlockPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace {
constexpr size_t kFirstPiece = size_t(16) << 10;
constexpr size_t kLargestPiece = size_t(16) << 20;
// Smaller pieces come from the heap, which a small read finds at hand; larger ones straight from the system.
constexpr size_t kMappedPiece = size_t(1) << 20;
} // namespace

BlockPool::~BlockPool() {
    for (const Piece& p : m_pieces)
        if (p.size >= kMappedPiece)
            munmap(p.begin, p.size);
        else
            ::operator delete(p.begin);
}

void* BlockPool::allocate(size_t bytes, size_t alignment) {
    const auto aligned = [&](char* p) {
        const size_t a = std::max<size_t>(alignment, 1);
        return reinterpret_cast<char*>((reinterpret_cast<size_t>(p) + a - 1) / a * a);
    };
    char* p = m_next ? aligned(m_next) : nullptr;
    if (!p || bytes > size_t(m_end - p)) {
        // Pieces double up to the largest, so that a small document takes little and a big one few pieces.
        const size_t grown = m_pieces.empty() ? kFirstPiece : std::min(m_pieces.back().size * 2, kLargestPiece);
        if (bytes > (size_t(-1) >> 1) - alignment) throw std::bad_alloc();
        const size_t size = std::max(grown, (bytes + alignment + 4095) / 4096 * 4096);
        m_pieces.reserve(m_pieces.size() + 1);
        void* piece = nullptr;
        if (size < kMappedPiece) {
            piece = ::operator new(size);
        } else {
            piece = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (piece == MAP_FAILED) throw std::bad_alloc();
        }
        m_pieces.push_back(Piece{static_cast<char*>(piece), size});
        m_next = static_cast<char*>(piece);
        m_end = m_next + size;
        p = aligned(m_next);
    }
    m_next = p + bytes;
    return p;
}

size_t BlockPool::reservedBytes() const {
    size_t n = 0;
    for (const Piece& p : m_pieces)
        n += p.size;
    return n;
}

#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Memory for the many small objects of one read: taken from the system in large pieces, each filled in by the
// system in one step rather than a page at a time, and handed out in order. A block given back is not used
// again; the pieces go back to the system with the pool. One thread at a time allocates.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();

    void* allocate(size_t bytes, size_t alignment); // throws std::bad_alloc
    size_t reservedBytes() const;                   // of all its pieces

private:
    struct Piece {
        char* begin;
        size_t size;
    };
    std::vector<Piece> m_pieces;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

// The allocator that std::allocate_shared takes to make an object in a pool. Each object holds the pool, so the
// pool lives as long as the last of them.
template <typename T> class PoolAllocator {
public:
    using value_type = T;
    explicit PoolAllocator(std::shared_ptr<BlockPool> pool) : m_pool(std::move(pool)) {}
    template <typename U> PoolAllocator(const PoolAllocator<U>& o) : m_pool(o.pool()) {}

    T* allocate(size_t n) { return static_cast<T*>(m_pool->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) {}
    const std::shared_ptr<BlockPool>& pool() const { return m_pool; }
    template <typename U> bool operator==(const PoolAllocator<U>& o) const { return m_pool == o.pool(); }

private:
    std::shared_ptr<BlockPool> m_pool;
};

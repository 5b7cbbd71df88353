#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace arc {

// A growing array kept in fixed blocks: an item never moves once added, and growing copies nothing, so that the
// tables a million rows fill cost their size once, not the copies and the doubled peak of a vector's growth.
template <typename T, int kShift = 15> class ChunkedVector {
public:
    size_t size() const { return m_size; }
    T& operator[](size_t i) { return m_blocks[i >> kShift][i & kMask]; }
    const T& operator[](size_t i) const { return m_blocks[i >> kShift][i & kMask]; }
    void push_back(T item) {
        // The first block grows as a vector does, so a small table stays small; the later ones are made full size.
        if (m_blocks.empty() || m_blocks.back().size() == kBlock) {
            m_blocks.emplace_back();
            if (m_blocks.size() > 1) m_blocks.back().reserve(kBlock);
        }
        m_blocks.back().push_back(std::move(item));
        ++m_size;
    }

private:
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    std::vector<std::vector<T>> m_blocks;
    size_t m_size = 0;
};

} // namespace arc

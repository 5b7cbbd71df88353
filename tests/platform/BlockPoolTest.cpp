// Objects made in a pool: apart, aligned, across pieces, and the pool kept while any of them lives.
#include "platform/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

TEST(BlockPool, BlocksAreAlignedApartAndWritableAcrossPieces) {
    BlockPool pool;
    struct Block {
        char* p;
        size_t n;
    };
    std::vector<Block> blocks;
    // Sizes and alignments mixed, enough to need several pieces, with one larger than any piece.
    const size_t sizes[] = {1, 24, 344, 4096, 3, 100000};
    const size_t aligns[] = {1, 8, 16, 64};
    for (int i = 0; i < 20000; ++i) {
        const size_t n = i == 7777 ? size_t(40) << 20 : sizes[i % 6];
        const size_t a = aligns[i % 4];
        char* p = static_cast<char*>(pool.allocate(n, a));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % a, 0u) << i;
        std::memset(p, i & 0xff, n);
        blocks.push_back({p, n});
    }
    EXPECT_GE(pool.reservedBytes(), size_t(40) << 20);
    std::sort(blocks.begin(), blocks.end(), [](const Block& x, const Block& y) { return x.p < y.p; });
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_GE(blocks[i].p, blocks[i - 1].p + blocks[i - 1].n) << "blocks overlap";
}

TEST(BlockPool, ThePoolLivesAsLongAsItsObjects) {
    struct Row {
        std::vector<int> values; // frees memory of its own as it ends
        explicit Row(int n) : values(size_t(n), n) {}
    };
    std::weak_ptr<BlockPool> seen;
    std::shared_ptr<Row> kept;
    {
        auto pool = std::make_shared<BlockPool>();
        seen = pool;
        std::vector<std::shared_ptr<Row>> rows;
        for (int i = 0; i < 5000; ++i)
            rows.push_back(std::allocate_shared<Row>(PoolAllocator<Row>(pool), i % 50));
        kept = rows[4321];
    }
    ASSERT_FALSE(seen.expired());
    EXPECT_EQ(kept->values, std::vector<int>(21, 21));
    kept.reset();
    EXPECT_TRUE(seen.expired());
}

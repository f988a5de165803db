#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/store/ObjectArena.h"

using store::ObjectArena;

namespace {

struct Block {
    unsigned char* bytes;
    std::size_t size;
    unsigned char mark;
};

bool holds(const Block& b) {
    for (std::size_t i = 0; i < b.size; ++i)
        if (b.bytes[i] != b.mark) return false;
    return true;
}

}  // namespace

// Blocks of every size, small ones sharing chunks and big ones mapped alone, neither overlap nor
// move, and stay usable after their arena; each chunk goes with its last block (the sanitizer
// sees any use after that), and the second pass takes the chunks the first gave up.
TEST(ObjectArena, BlocksStayApartAndOutliveTheArena) {
    const std::size_t chunk = ObjectArena::kChunkBytes;
    const std::size_t sizes[] = {1,         16,         100,   368,          4096,
                                 chunk / 3, chunk - 64, chunk, 2 * chunk + 1};
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Block> blocks;
        {
            ObjectArena arena;
            unsigned char mark = 1;
            for (int round = 0; round < 3; ++round) {
                for (std::size_t size : sizes) {
                    auto* p = static_cast<unsigned char*>(arena.allocate(size));
                    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
                    std::memset(p, mark, size);
                    blocks.push_back({p, size, mark});
                    mark = static_cast<unsigned char>(mark % 250 + 1);
                }
            }
            for (const Block& b : blocks) EXPECT_TRUE(holds(b)) << pass << " " << b.size;
            // Half go while the arena lives.
            for (std::size_t i = 0; i < blocks.size(); i += 2)
                ObjectArena::deallocate(blocks[i].bytes, blocks[i].size);
        }
        for (std::size_t i = 1; i < blocks.size(); i += 2) {
            EXPECT_TRUE(holds(blocks[i])) << pass << " " << blocks[i].size;
            ObjectArena::deallocate(blocks[i].bytes, blocks[i].size);
        }
    }
}

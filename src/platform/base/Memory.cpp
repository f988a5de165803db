#include "platform/base/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace base::memory {

namespace {
// The block that stays taken (see below), held where leak checkers can see it.
void* heldBlock = nullptr;
}  // namespace

std::size_t populateHeap(std::size_t bytes) {
    // Blocks under malloc's mapping threshold (128 KiB) are carved from the heap's top, one after
    // the other. malloc's own tuning is left alone: setting any of its thresholds would turn off
    // the way it adapts to large buffers that come and go.
    constexpr std::size_t kBlock = 120 * 1024;
    if (bytes == 0) return 0;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 2);
    for (std::size_t n = 0; n < bytes + kBlock; n += kBlock) {
        void* block = std::malloc(kBlock);
        if (!block) break;
        blocks.push_back(block);
    }
    // The last block stays taken for good: it keeps the others, freed into one chunk for later
    // allocations, away from the heap's top, which free() would hand back to the system. Neither
    // it nor the room malloc keeps beyond it is mapped: pages never touched cost nothing.
    if (blocks.size() < 2) {
        for (void* block : blocks) std::free(block);
        return 0;
    }
    std::free(heldBlock);  // a second call holds its own last block instead
    heldBlock = blocks.back();
    blocks.pop_back();
    // The others' pages, runs of neighbours in one call each.
    std::sort(blocks.begin(), blocks.end());
    std::uintptr_t from = 0, to = 0;
    std::size_t mapped = 0;
    auto populate = [&] {
        if (to <= from) return;
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
        mapped += to - from;
    };
    for (void* block : blocks) {
        const auto start = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
        const auto end =
            (reinterpret_cast<std::uintptr_t>(block) + kBlock + page - 1) & ~(page - 1);
        if (start > to) {
            populate();
            from = start;
        }
        to = end;
    }
    populate();
    for (void* block : blocks) std::free(block);
    return mapped;
}

}  // namespace base::memory

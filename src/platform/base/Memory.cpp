#include "platform/base/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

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

void populateHeap(std::size_t bytes) {
    // Blocks under malloc's mapping threshold (128 KiB) are carved from the heap's top, one after
    // the other; each header written faults once. malloc's own tuning is left alone: setting any
    // of its thresholds would turn off the way it adapts to large buffers that come and go.
    constexpr std::size_t kBlock = 120 * 1024;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    auto* before = static_cast<char*>(::sbrk(0));
    for (std::size_t n = 0; n < bytes; n += kBlock) blocks.push_back(std::malloc(kBlock));
    auto* after = static_cast<char*>(::sbrk(0));
    if (before != reinterpret_cast<char*>(-1) && after > before) {
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        auto start = (reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~(page - 1);
        auto end = reinterpret_cast<std::uintptr_t>(after);
        if (end > start)
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
    // The last block stays taken for good: it keeps the others, freed into one chunk for later
    // allocations, away from the heap's top, which free() would hand back to the system.
    if (!blocks.empty()) {
        std::free(heldBlock);  // a second call holds its own last block instead
        heldBlock = blocks.back();
        blocks.pop_back();
    }
    for (void* block : blocks) std::free(block);
}

}  // namespace base::memory

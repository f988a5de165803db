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

void populateHeap(std::size_t bytes) {
    // Blocks under malloc's mapping threshold (128 KiB) are carved from the heap's top, one after
    // the other. malloc's own tuning is left alone: setting any of its thresholds would turn off
    // the way it adapts to large buffers that come and go.
    constexpr std::size_t kBlock = 120 * 1024;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    // The heap populated so far, [from, to).
    std::uintptr_t from = 0, to = 0;
    auto populate = [](std::uintptr_t start, std::uintptr_t end) {
        if (end > start)
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    };
    for (std::size_t n = 0; n < bytes; n += kBlock) {
        void* block = std::malloc(kBlock);
        if (!block) break;
        blocks.push_back(block);
        // Each time the heap grew, its new part is populated at once: the headers malloc writes
        // there next then find their pages. The first block starts in the part the system gave
        // before, which no one has touched yet either (a page already there stays as it is).
        const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        const auto start = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
        if (top == std::uintptr_t(-1) || start >= top) continue;  // not from the heap
        if (to == 0) {
            populate(start, top);
            from = start;
        } else {
            populate(start, from);
            populate(to, top);
            from = std::min(from, start);
        }
        to = std::max(to, top);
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

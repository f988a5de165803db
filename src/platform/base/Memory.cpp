#include "platform/base/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace base::memory {

namespace {
constexpr int kDefaultMmapThreshold = 128 * 1024;
}  // namespace

void populateHeap(std::size_t bytes) {
    if (bytes == 0 || bytes > INT_MAX / 2) return;
    // The block must come from the heap's top, not from a mapping of its own.
    ::mallopt(M_MMAP_THRESHOLD, int(bytes * 2));
    ::mallopt(M_TOP_PAD, int(bytes));
    auto* before = static_cast<char*>(::sbrk(0));
    void* volatile block = std::malloc(bytes);  // volatile: the compiler may not drop the pair
    auto* after = static_cast<char*>(::sbrk(0));
    std::free(block);
    ::mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
    if (before == reinterpret_cast<char*>(-1) || after <= before) return;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    auto start = (reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~(page - 1);
    auto end = reinterpret_cast<std::uintptr_t>(static_cast<char*>(::sbrk(0)));
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace base::memory

/*
 * Checks that populateHeap brings about as much heap memory into residence as was asked for, and
 * not much more. It compares the resident pages of the process's heap before and after the call,
 * reading the region from /proc and its state from mincore, so it relies on Linux.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Memory.h"

namespace base {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CORVANA_TEST_ASAN)
constexpr bool kMallocUsesTheHeap = false;  // the sanitizer's allocator maps its own regions
#else
constexpr bool kMallocUsesTheHeap = true;
#endif

// The pages of the process's heap (the program break's region) in memory now.
std::size_t residentHeapPages() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("[heap]") == std::string::npos) continue;
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        // A line starts like "55d0c000-55d2d000" in hexadecimal; the character read between the
        // two numbers consumes the dash.
        std::istringstream(line) >> std::hex >> start >> dash >> end;
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        // mincore fills one byte for each page and its lowest bit tells whether the page is
        // resident, hence the mask below.
        std::vector<unsigned char> resident((end - start) / page);
        if (::mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) return 0;
        std::size_t pages = 0;
        for (unsigned char r : resident) pages += r & 1;
        return pages;
    }
    return 0;
}

TEST(MemoryTest, PopulatesTheRoomAskedForAndNotTheRest) {
    constexpr std::size_t kBlock = 120 * 1024;
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    // One size below a single 120 KB block and two that span several, about 2.7 and 8.5 blocks.
    for (std::size_t bytes : {std::size_t(1024), std::size_t(320 << 10), std::size_t(1 << 20)}) {
        SCOPED_TRACE(bytes);
        const std::size_t before = residentHeapPages();
        const std::size_t mapped = memory::populateHeap(bytes);
        const std::size_t after = residentHeapPages();
        EXPECT_GE(mapped, bytes);
        // Whole blocks, but neither the block held back nor malloc's room beyond it.
        EXPECT_LE(mapped, bytes + kBlock + 2 * page);
        // For 1024 bytes and 4 KB pages the limit is 123904 / 4096 = 30 pages, plus 4 to spare.
        // Under the sanitizer the heap region says nothing about malloc, so this check is left
        // out.
        if (kMallocUsesTheHeap) EXPECT_LE(after - before, (bytes + kBlock) / page + 4);
    }
    EXPECT_EQ(memory::populateHeap(0), 0u);
}

}  // namespace
}  // namespace base

#pragma once

#include <cstddef>

namespace base::memory {

// Makes about `bytes` of free heap room (rounded up to whole blocks) and has the kernel map it,
// one call for each run of neighbouring pages; the room is then free for later allocations. A
// short run touches each new heap page once, and on a virtualised host each such page fault costs
// more than a page of one populate call. What malloc keeps beyond that room stays unmapped until
// touched. Returns the bytes it asked the kernel to map (0 when `bytes` is 0). Without kernel
// support (before Linux 5.14) the pages are simply mapped on first touch.
std::size_t populateHeap(std::size_t bytes);

}  // namespace base::memory

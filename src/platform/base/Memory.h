#pragma once

#include <cstddef>

namespace base::memory {

// Grows the heap by about `bytes` and has the kernel map all of it in one call; the room is then
// free for later allocations. A short run touches each new heap page once, and on a virtualised
// host each such page fault costs tens of microseconds; one populate call costs a few per page.
// Without kernel support (before Linux 5.14) the pages are simply mapped on first touch.
void populateHeap(std::size_t bytes);

}  // namespace base::memory

#pragma once

#include <cstddef>

namespace base::memory {

// Grows the heap by `bytes` and has the kernel map all of it in one call. A short run touches
// each new heap page once, and on a virtualised host each such page fault costs tens of
// microseconds; one populate call costs a few per page. Also keeps that much spare room at the
// heap's top, so the pages stay mapped. Without kernel support (before Linux 5.14) the pages are
// simply mapped on first touch, as before.
void populateHeap(std::size_t bytes);

}  // namespace base::memory

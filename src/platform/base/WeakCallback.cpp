/*
 * Reports a failed lookup of an object's own shared_ptr to the log and, without NDEBUG, also to
 * stderr before aborting the process.
 */
#include "platform/base/WeakCallback.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/Log.h"

namespace base::detail {

void reportNoSharedOwner(const char* what) {
    LOG_ERROR(
        "{}: the object has no shared owner (called from its constructor, or it was not "
        "made by make_shared)",
        what);
#ifndef NDEBUG
    std::fprintf(stderr, "%s: the object has no shared owner\n", what);
    std::abort();
#endif
}

}  // namespace base::detail

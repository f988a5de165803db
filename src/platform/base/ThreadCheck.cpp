/*
 * Asks the main run loop whether the calling thread is its own, and logs and aborts on a failed
 * check.
 */
#include "platform/base/ThreadCheck.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"

namespace base {

bool onMainThread() {
    return RunLoop::main().isMainThread();
}

void failThreadCheck(const char* file, int line, const char* function, const char* expected) {
    log::logf(log::Level::Error, log::kDefaultContext, file, function, line,
              "thread check failed: {} must run on {} ({}:{})", function, expected, file, line);
    // abort need not flush stdio buffers, so the log line could otherwise be lost.
    std::fflush(nullptr);
    std::abort();
}

}  // namespace base

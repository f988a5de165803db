/*
 * Chooses where a task's continuation runs, and turns what it throws into the Error that settle()
 * gives to the following task.
 */
#include "platform/base/Task.h"

#include <exception>

#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"

namespace base::detail {

void dispatchContinuation(const TaskExecutor& executor, std::function<void()> fn) {
    if (executor.queue && !executor.queue->isMainQueue()) {
        executor.queue->addOperation(std::move(fn));
        return;
    }
    if (isMainThread()) {
        fn();
    } else {
        postToMain(std::move(fn));
    }
}

Error errorFromCurrentException() {
    std::string what = "unknown exception";
    try {
        // Rethrows the exception being handled to learn its type, so this must be called from
        // within a catch block, as settle() does.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    LOG_ERROR("task: continuation threw: {}", what);
    return Error::withDescription(kTaskErrorDomain, 1, what);
}

void logDoubleCompletion() {
    LOG_WARNING("task: completed twice; the second completion is ignored");
}

}  // namespace base::detail

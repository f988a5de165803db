/*
 * Counts running transitions and holds back requests until the count is zero. Each begin() needs a
 * matching end(), since the last end() is what drains the queue; enqueue() by itself starts
 * nothing.
 */
#include "platform/ui/TransitionQueue.h"

#include <deque>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace ui {

namespace {
base::SharedValue<int> gRunning{0};
std::deque<std::function<void()>>& queue() {
    static base::SharedSlot<std::deque<std::function<void()>>> q;
    return *q.get();
}
}  // namespace

bool TransitionQueue::isBusy() {
    return gRunning > 0;
}
int TransitionQueue::runningCount() {
    return gRunning;
}
void TransitionQueue::begin() {
    ++gRunning;
}

void TransitionQueue::end(const std::function<void()>& completion) {
    // A surplus end() leaves the count at zero.
    if (gRunning > 0) --gRunning;
    if (completion) {
        try {
            completion();
        } catch (const std::exception& e) {
            LOG_ERROR("ui: a transition completion threw: {}", e.what());
        }
    }
    // Each request may start a transition of its own; the rest wait for that one.
    while (gRunning == 0 && !queue().empty()) {
        auto next = std::move(queue().front());
        // Removed before it runs, because the request may itself enqueue, or call end() and drain
        // the queue.
        queue().pop_front();
        next();
    }
}

void TransitionQueue::enqueue(std::function<void()> request) {
    queue().push_back(std::move(request));
}

std::size_t TransitionQueue::pendingCount() {
    return queue().size();
}

}  // namespace ui

/*
 * Runs queued functions in the background on worker threads started on demand, or one per posted
 * call on the main thread for the main queue. Both kinds keep their state in a shared Impl whose
 * mutex guards the waiting list and the counters. An operation moves from waiting to running under
 * that lock, runs off it, and the last one to finish wakes those waiting for the queue to empty.
 */
#include "platform/base/OperationQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WorkInFlight.h"

namespace base {

namespace {

std::size_t defaultWidth() {
    // hardware_concurrency() may return 0 when it cannot tell; the queue then gets 2.
    return std::max(2u, std::thread::hardware_concurrency());
}

void runGuarded(const std::function<void()>& op) {
    log::runCatching("operation queue: operation", op);
}

}  // namespace

// Shared with the workers, so a queue released from inside one of its own operations stays valid
// until that worker leaves.
struct OperationQueue::Impl : std::enable_shared_from_this<Impl> {
    bool main = false;
    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable idle;
    std::deque<std::function<void()>> waiting;
    std::size_t running = 0;
    std::size_t width = defaultWidth();
    std::size_t idleWorkers = 0;
    std::size_t startingWorkers = 0;  // spawned, not yet waiting for work
    bool stopping = false;
    std::vector<std::thread> workers;

    void workerLoop() {
        std::unique_lock lock(mutex);
        // Leaves startingWorkers and joins idleWorkers under one hold of the lock, so
        // spawnIfNeeded() never misses this worker or counts it twice.
        --startingWorkers;
        while (true) {
            ++idleWorkers;
            workAvailable.wait(lock,
                               [&] { return stopping || (!waiting.empty() && running < width); });
            --idleWorkers;
            if (stopping) return;
            auto op = std::move(waiting.front());
            waiting.pop_front();
            ++running;
            lock.unlock();
            runGuarded(op);
            op = nullptr;  // release captures off the lock
            lock.lock();
            --running;
            if (running == 0 && waiting.empty()) idle.notify_all();
            // A wake-up sent while running had reached width is used up by a worker that goes back
            // to sleep, so another is sent now that a place is free.
            if (!waiting.empty()) workAvailable.notify_one();
        }
    }

    // Called with the lock held: enough workers for what waits, within the width.
    void spawnIfNeeded() {
        // With one idle worker and one waiting operation, 1 > 1 fails and no thread starts; a
        // second operation added before the first is taken gives 2 > 1 and starts one.
        while (!stopping && workers.size() < width &&
               waiting.size() > idleWorkers + startingWorkers) {
            ++startingWorkers;
            workers.emplace_back([self = shared_from_this()] { self->workerLoop(); });
        }
    }

    // Main queue: runs the oldest waiting operation on the main thread.
    void runOneOnMain() {
        std::function<void()> op;
        {
            std::lock_guard lock(mutex);
            // Each added operation posts one call, so calls left over after a cancellation find
            // nothing here.
            if (waiting.empty()) return;  // cancelled
            op = std::move(waiting.front());
            waiting.pop_front();
            ++running;
        }
        runGuarded(op);
        op = nullptr;
        std::lock_guard lock(mutex);
        --running;
        if (running == 0 && waiting.empty()) idle.notify_all();
    }
};

OperationQueue::OperationQueue() : impl_(std::make_shared<Impl>()) {}

OperationQueue::OperationQueue(MainTag) : impl_(std::make_shared<Impl>()) {
    impl_->main = true;
    impl_->width = 1;
}

OperationQueue::~OperationQueue() {
    std::vector<std::thread> workers;
    std::deque<std::function<void()>> dropped;
    {
        // The threads are taken under the lock but joined off it, because a worker needs the mutex
        // to finish its operation and see stopping. Waiting operations are dropped, running ones
        // are waited for.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        dropped.swap(impl_->waiting);
        workers.swap(impl_->workers);
    }
    impl_->workAvailable.notify_all();
    for (auto& t : workers) {
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();  // released from its own operation; the worker holds the state
        } else {
            t.join();
        }
    }
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
    static SharedSlot<OperationQueue> slot(
        [] { return std::shared_ptr<OperationQueue>(new OperationQueue(MainTag{})); });
    return slot.get();
}

bool OperationQueue::isMainQueue() const {
    return impl_->main;
}

void OperationQueue::setMaxConcurrentOperationCount(std::size_t width) {
    if (impl_->main) return;
    {
        std::lock_guard lock(impl_->mutex);
        // Narrowing interrupts nothing: from 4 to 2 with four running, no new operation starts
        // until running falls below 2.
        impl_->width = width == 0 ? defaultWidth() : width;
        impl_->spawnIfNeeded();
    }
    impl_->workAvailable.notify_all();
}

std::size_t OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->width;
}

void OperationQueue::addOperation(std::function<void()> op) {
    if (!op) return;
    auto impl = impl_;  // the operation may release this queue before we return
    // In flight until the operation has run (its result posted) or been dropped.
    if (!impl->main) op = [op = std::move(op), work = std::make_shared<WorkInFlight>()] { op(); };
    {
        std::lock_guard lock(impl->mutex);
        if (impl->stopping) return;
        impl->waiting.push_back(std::move(op));
        if (!impl->main) impl->spawnIfNeeded();
    }
    if (impl->main) {
        // The call holds the state, not the queue. If the queue goes first, its destructor has
        // emptied waiting and the call does nothing.
        postToMain([impl] { impl->runOneOnMain(); });
    } else {
        impl->workAvailable.notify_one();
    }
}

void OperationQueue::cancelAllOperations() {
    std::deque<std::function<void()>> dropped;  // destroyed off the lock
    std::lock_guard lock(impl_->mutex);
    dropped.swap(impl_->waiting);
    // With nothing running, no finishing operation would wake the waiters.
    if (impl_->running == 0) impl_->idle.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    // Blocking the main thread would keep the awaited operations from running, so it turns its run
    // loop instead.
    if (impl_->main && isMainThread()) {
        RunLoop::main().runUntil([this] { return operationCount() == 0; }, 1e9);
        return;
    }
    std::unique_lock lock(impl_->mutex);
    // An operation of this queue must not wait here: it counts as running until it returns.
    impl_->idle.wait(lock, [&] { return impl_->waiting.empty() && impl_->running == 0; });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->waiting.size() + impl_->running;
}

}  // namespace base

/*
 * Runs callbacks on one thread: delayed tasks that are due, then posted tasks, then callbacks of
 * ready file descriptors, in that order within each turn. Other threads may post, cancel or quit;
 * they change state under a mutex or through an atomic, then write to an eventfd if a sleeping
 * poll must notice. The descriptor sources have no lock and belong to the loop's thread. With a
 * manual clock, delayed tasks become due only as the clock is moved, which the advance functions
 * do step by step.
 */
#include "platform/base/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WorkInFlight.h"

namespace base {

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
// A loop that keeps finding new work is cut off here rather than spinning forever.
constexpr int kMaxPendingRounds = 10000;
// runUntil re-checks its predicate at least this often: another thread may change what it reads.
constexpr double kPredicatePollSeconds = 0.01;
// While work is in flight, runUntilQuiet looks again at least this often (a worker that ends
// without posting wakes nothing).
constexpr double kQuietPollSeconds = 0.005;

// Sources and turns of a loop belong to its thread (for the main loop, the main thread).
#define DCHECK_LOOP_THREAD() BASE_DCHECK_THREAD(isMainThread(), "the run loop's thread")

// The first loop constructed on a thread stays current; a second one made while it lives does not
// replace it.
thread_local RunLoop* tCurrent = nullptr;
// Atomic so that isMainThread() can be asked from any thread without creating the main loop.
std::atomic<RunLoop*> gMain{nullptr};

// Infinity becomes -1, poll's wait without limit; zero, negative and NaN become 0. Fractions round
// up: 0.0002 s gives 1 ms, where truncation would give 0 and make the loop spin until the task is
// due.
int toPollTimeout(double seconds) {
    if (std::isinf(seconds)) return -1;
    if (!(seconds > 0)) return 0;
    double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

short toPollEvents(unsigned events) {
    short e = 0;
    if (events & RunLoop::kRead) e |= POLLIN;
    if (events & RunLoop::kWrite) e |= POLLOUT;
    return e;
}

// poll reports errors and hang-ups even when they were not asked for, so a callback registered for
// kRead alone can still receive kError or kHangUp, possibly combined with kRead.
unsigned fromPollEvents(short revents) {
    unsigned e = 0;
    if (revents & (POLLIN | POLLPRI)) e |= RunLoop::kRead;
    if (revents & POLLOUT) e |= RunLoop::kWrite;
    if (revents & (POLLERR | POLLNVAL)) e |= RunLoop::kError;
    if (revents & POLLHUP) e |= RunLoop::kHangUp;
    return e;
}

}  // namespace

struct RunLoop::Source {
    int fd;
    unsigned events;
    std::function<void(unsigned)> fn;
};

RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) LOG_ERROR("run loop: eventfd failed: {}", std::strerror(errno));
    if (!tCurrent) tCurrent = this;
}

RunLoop::~RunLoop() {
    if (tCurrent == this) tCurrent = nullptr;
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// The first caller's thread becomes the main thread, so the real main thread has to get here
// before any other thread uses postToMain. The loop is never deleted.
RunLoop& RunLoop::main() {
    static RunLoop* loop = [] {
        auto* l = new RunLoop();
        gMain.store(l, std::memory_order_release);
        registerSharedClear([l] { l->dropPendingWork(); });
        return l;
    }();
    return *loop;
}

void RunLoop::dropPendingWork() {
    // What is dropped may own objects whose destructors post again; those go in the next round.
    for (int round = 0; round < kMaxPendingRounds; ++round) {
        // Declared outside the locked blocks, so the dropped functions are destroyed at the end of
        // the round with no mutex held. A destructor that posts would otherwise deadlock.
        std::vector<std::function<void()>> posted;
        std::map<DelayedKey, std::function<void()>> delayed;
        std::map<SourceId, std::shared_ptr<Source>> sources;
        {
            std::lock_guard lock(postMutex_);
            posted.swap(posted_);
        }
        {
            std::lock_guard lock(delayedMutex_);
            delayed.swap(delayed_);
            delayedDue_.clear();
        }
        sources.swap(sources_);
        if (posted.empty() && delayed.empty() && sources.empty()) break;
    }
    // A quit left over from before would make the next run() return at once.
    quit_.store(false);
}

RunLoop* RunLoop::current() {
    return tCurrent;
}

// Compares with the thread that constructed this loop, whichever loop it is. The free function of
// the same name asks about the main loop.
bool RunLoop::isMainThread() const {
    return std::this_thread::get_id() == thread_;
}

void RunLoop::post(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(fn));
    }
    // The task is queued before the wake, so the woken loop finds it. On the loop's own thread no
    // wake is needed, because turn() checks the queue before it sleeps.
    if (!isMainThread()) wake();
}

RunLoop::TaskId RunLoop::postDelayed(double seconds, std::function<void()> fn) {
    // Negative and NaN delays count as 0.
    if (!(seconds > 0)) seconds = 0;
    double due = Clock::current()->uptime() + seconds;
    TaskId id;
    {
        std::lock_guard lock(delayedMutex_);
        id = nextTaskId_++;
        // The key orders by due time and then by id, so tasks due at the same moment run in the
        // order they were posted. delayedDue_ maps the id back to the due time, which lets
        // cancel() rebuild the key.
        delayed_.emplace(DelayedKey{due, id}, std::move(fn));
        delayedDue_.emplace(id, due);
    }
    if (!isMainThread()) wake();
    return id;
}

// False means the id is unknown, already cancelled or already started: runDueDelayed removes a
// task before calling it, so a task cannot cancel itself.
bool RunLoop::cancel(TaskId id) {
    std::function<void()> doomed;  // destroyed outside the lock: it may own objects that post
    {
        std::lock_guard lock(delayedMutex_);
        auto it = delayedDue_.find(id);
        if (it == delayedDue_.end()) return false;
        auto node = delayed_.find(DelayedKey{it->second, id});
        if (node != delayed_.end()) {
            doomed = std::move(node->second);
            delayed_.erase(node);
        }
        delayedDue_.erase(it);
    }
    return true;
}

std::size_t RunLoop::pendingDelayedCount() const {
    std::lock_guard lock(delayedMutex_);
    return delayed_.size();
}

// The loop does not take over the descriptor: neither removeFd nor the destructor closes it.
RunLoop::SourceId RunLoop::addFd(int fd, unsigned events, std::function<void(unsigned)> fn) {
    DCHECK_LOOP_THREAD();
    SourceId id = nextSourceId_++;
    sources_.emplace(id, std::make_shared<Source>(Source{fd, events, std::move(fn)}));
    return id;
}

// Takes effect when the next poll set is built; an unknown id is ignored.
void RunLoop::updateFd(SourceId id, unsigned events) {
    DCHECK_LOOP_THREAD();
    auto it = sources_.find(id);
    if (it != sources_.end()) it->second->events = events;
}

void RunLoop::removeFd(SourceId id) {
    DCHECK_LOOP_THREAD();
    sources_.erase(id);
}

// The request is remembered until run() consumes it, so a quit made before run() makes it return
// without a single turn.
void RunLoop::quit() {
    quit_.store(true);
    if (!isMainThread()) wake();
}

void RunLoop::run() {
    DCHECK_LOOP_THREAD();
    while (!quit_.exchange(false)) turn(kForever);
}

// The predicate is tested before the deadline, so a timeout of 0 still tests it once. Without a
// predicate this runs the loop for the given time and returns false. Time is measured on the
// steady clock, even when the loop's own clock is manual.
bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    DCHECK_LOOP_THREAD();
    using Steady = std::chrono::steady_clock;
    auto deadline =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(
                            std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    while (true) {
        if (predicate && predicate()) return true;
        auto remaining = std::chrono::duration<double>(deadline - Steady::now()).count();
        if (remaining <= 0) return false;
        turn(std::min(remaining, kPredicatePollSeconds));
    }
}

void RunLoop::runPending() {
    DCHECK_LOOP_THREAD();
    for (int round = 0; round < kMaxPendingRounds; ++round) {
        if (!turn(0)) return;
    }
    LOG_WARNING("run loop: still finding work after {} rounds", kMaxPendingRounds);
}

void RunLoop::advance(double seconds) {
    DCHECK_LOOP_THREAD();
    if (!Clock::current()->isManual()) {
        runUntil(nullptr, seconds);
        return;
    }
    advanceManual(seconds, nullptr);
}

// Like advance(), but with a manual clock it first lets work in flight settle before each move,
// for up to `holdSeconds` of real time each.
void RunLoop::advanceWhenQuiet(double seconds, double holdSeconds) {
    DCHECK_LOOP_THREAD();
    if (!Clock::current()->isManual()) {
        runUntil(nullptr, seconds);
        return;
    }
    advanceManual(seconds, [this, holdSeconds] { runUntilQuiet(holdSeconds); });
}

// Moves the clock from one due time to the next instead of straight to the target, so each task
// sees its own time and may add more within the span. At uptime 10, advancing by 5 with a task due
// at 12 that reposts itself 2 s later runs it at 12 and 14, then stops the clock at 15. The cast
// needs a manual clock, which both callers check.
void RunLoop::advanceManual(double seconds, const std::function<void()>& beforeEachMove) {
    auto clock = Clock::current();
    auto& manual = static_cast<ManualClock&>(*clock);
    double target = manual.uptime() + std::max(0.0, seconds);
    runPending();
    while (true) {
        if (beforeEachMove) beforeEachMove();
        double due = nextDueUptime();
        // With nothing delayed the due time is infinity, which ends the loop too.
        if (!(due <= target)) break;
        double now = manual.uptime();
        if (due > now) manual.advanceBy(due - now);
        // Passes the due time itself and not the clock's reading, since rounding in the addition
        // could leave the clock just short of it and the task would never count as due.
        runDueDelayed(due);
        runPending();
    }
    // Read again because callbacks may have moved the clock themselves; it is only moved forward
    // by what remains.
    double now = manual.uptime();
    if (target > now) manual.advanceBy(target - now);
    runPending();
}

bool RunLoop::runUntilQuiet(double holdSeconds) {
    DCHECK_LOOP_THREAD();
    using Steady = std::chrono::steady_clock;
    auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                        std::chrono::duration<double>(std::max(0.0, holdSeconds)));
    while (true) {
        // Counted before the turn: work that posts its result and then ends is seen either way.
        bool held = WorkInFlight::countStartedWithin(holdSeconds) > 0;
        // turn() reports delayed and posted tasks only, so descriptor callbacks are noticed by
        // their counter changing.
        std::uint64_t callbacks = fdCallbacks_;
        bool worked = turn(0) || fdCallbacks_ != callbacks;
        if (!held && !worked) return true;
        if (Steady::now() >= deadline) return false;
        // After a busy turn it looks again at once; after an idle one it sleeps briefly in poll,
        // so waiting for a worker does not spin.
        if (!worked) turn(kQuietPollSeconds);
    }
}

double RunLoop::nextDueUptime() {
    std::lock_guard lock(delayedMutex_);
    return delayed_.empty() ? kForever : delayed_.begin()->first.first;
}

// Sleeps only if no task ran, no quit is pending and nothing is queued, and at most until the next
// due time: with no limit given and a task due in 0.2 s, it waits 0.2 s. Descriptors are polled
// even with a wait of 0, so a steady stream of tasks cannot starve them.
bool RunLoop::turn(double maxWaitSeconds) {
    auto clock = Clock::current();
    bool didWork = runDueDelayed(clock->uptime());
    didWork |= runPosted();

    double wait = maxWaitSeconds;
    if (didWork || quit_.load(std::memory_order_relaxed)) wait = 0;
    // A post arriving after this check is not missed: its wake makes the eventfd readable and poll
    // returns.
    if (wait > 0) {
        std::lock_guard lock(postMutex_);
        if (!posted_.empty()) wait = 0;
    }
    if (wait > 0) {
        double due = nextDueUptime();
        if (!std::isinf(due)) {
            double untilDue = due - clock->uptime();
            if (clock->isManual()) {
                if (untilDue <= 0) wait = 0;  // the manual clock only moves through advance()
            } else {
                wait = std::min(wait, std::max(0.0, untilDue));
            }
        }
    }
    pollFds(wait);
    return didWork;
}

bool RunLoop::runDueDelayed(double uptime) {
    TaskId limit;
    {
        std::lock_guard lock(delayedMutex_);
        limit = nextTaskId_;  // tasks posted from here on wait for the next pass
    }
    bool ran = false;
    while (true) {
        std::function<void()> fn;
        {
            std::lock_guard lock(delayedMutex_);
            auto it = delayed_.begin();
            // Skips due tasks that were added during this pass. If the limit is 8 and a running
            // task posts another with no delay, that one gets id 8 or higher and waits, so a task
            // that reposts itself cannot hold the pass forever.
            while (it != delayed_.end() && it->first.first <= uptime && it->first.second >= limit)
                ++it;
            if (it == delayed_.end() || it->first.first > uptime) break;
            // The search starts over for each task because callbacks run unlocked and may add or
            // cancel others.
            fn = std::move(it->second);
            delayedDue_.erase(it->first.second);
            delayed_.erase(it);
        }
        invoke(fn);
        ran = true;
    }
    return ran;
}

bool RunLoop::runPosted() {
    std::vector<std::function<void()>> batch;
    bool nested = inPosted_;
    // Buffers rotate to save allocations: the spare one goes to posted_, the filled one becomes
    // the batch, and once cleared it is the next spare. A nested call, made when a task runs the
    // loop itself, leaves the spare alone.
    if (!nested) batch.swap(spare_);
    {
        std::lock_guard lock(postMutex_);
        // Taking the whole queue lets tasks run without the lock, and whatever they post waits for
        // the next turn.
        batch.swap(posted_);
    }
    if (batch.empty()) {
        if (!nested) spare_.swap(batch);
        return false;
    }
    inPosted_ = true;
    for (auto& fn : batch) invoke(fn);
    // Restores the earlier value, so that after a nested call the outer batch still counts as
    // running.
    inPosted_ = nested;
    batch.clear();
    if (!nested) spare_.swap(batch);
    return true;
}

void RunLoop::invoke(const std::function<void()>& fn) {
    // post() drops empty functions but postDelayed() accepts them, so they are skipped here.
    if (fn) log::runCatching("run loop: task", fn);
}

void RunLoop::pollFds(double waitSeconds) {
    // A pending wake forces the poll even with no sources and no wait, so that the eventfd gets
    // drained.
    bool woken = wakePending_.load(std::memory_order_acquire);
    if (sources_.empty() && waitSeconds <= 0 && !woken) return;  // nothing to ask the kernel

    pollFds_.clear();
    pollIds_.clear();
    // The wake descriptor takes slot 0, so the source in slot i has its id at i - 1.
    pollFds_.push_back(pollfd{wakeFd_, POLLIN, 0});
    for (auto& [id, source] : sources_) {
        pollFds_.push_back(pollfd{source->fd, toPollEvents(source->events), 0});
        pollIds_.push_back(id);
    }
    int n = ::poll(pollFds_.data(), pollFds_.size(), toPollTimeout(waitSeconds));
    if (n < 0) {
        // A signal interrupting poll is no error; the callers simply take another turn.
        if (errno != EINTR) LOG_ERROR("run loop: poll failed: {}", std::strerror(errno));
        return;
    }
    if (pollFds_[0].revents & POLLIN) drainWake();
    if (n == 0) return;
    // Copy what fired first: a callback may add or remove sources.
    std::vector<std::pair<SourceId, unsigned>> fired;
    for (std::size_t i = 1; i < pollFds_.size(); ++i) {
        if (pollFds_[i].revents)
            fired.emplace_back(pollIds_[i - 1], fromPollEvents(pollFds_[i].revents));
    }
    // Works from a local list because a callback that runs the loop again refills pollFds_ and
    // pollIds_.
    for (auto& [id, events] : fired) {
        auto it = sources_.find(id);
        if (it == sources_.end()) continue;  // removed by an earlier callback
        auto source = it->second;            // kept alive while its callback runs
        ++fdCallbacks_;
        if (source->fn)
            log::runCatching("run loop: fd callback", [&source, e = events] { source->fn(e); });
    }
}

void RunLoop::wake() {
    // Only the first wake since the last drain writes, so a burst of posts costs one system call.
    if (wakePending_.exchange(true, std::memory_order_acq_rel)) return;
    std::uint64_t one = 1;
    ssize_t r = ::write(wakeFd_, &one, sizeof one);
    (void)r;
}

void RunLoop::drainWake() {
    // Read, then clear: a wake-up in between finds the flag still set and writes nothing, but
    // what it published first (a post, a quit) is seen before the loop sleeps again. Cleared
    // first, the read could swallow a write made after the clear, leaving the flag set with
    // nothing to read, and every later wake-up would be skipped.
    std::uint64_t value;
    ssize_t r = ::read(wakeFd_, &value, sizeof value);
    (void)r;
    wakePending_.store(false, std::memory_order_release);
}

void postToMain(std::function<void()> fn) {
    RunLoop::main().post(std::move(fn));
}

// False on every thread until RunLoop::main() has been called once.
bool isMainThread() {
    RunLoop* loop = gMain.load(std::memory_order_acquire);
    return loop && loop->isMainThread();
}

}  // namespace base

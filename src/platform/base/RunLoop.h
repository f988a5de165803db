#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

struct pollfd;

namespace base {

// A poll(2) loop over posted tasks, delayed tasks (timers) and file-descriptor sources.
// Delayed tasks are due on the uptime of Clock::current(); with the manual clock they fall due
// only through advance(). Tasks, delayed tasks and fd callbacks run on the loop's thread.
class RunLoop {
  public:
    using TaskId = std::uint64_t;
    using SourceId = std::uint64_t;
    enum Events : unsigned { kRead = 1, kWrite = 2, kError = 4, kHangUp = 8 };

    RunLoop();  // bound to the constructing thread
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main loop, bound to the thread that first asks for it. Never destroyed; a reset of the
    // shared objects (tests) drops its tasks, delayed tasks and fd sources.
    static RunLoop& main();
    // The loop of the calling thread, or null.
    static RunLoop* current();

    // Any thread. Runs `fn` on a later turn, in posting order.
    void post(std::function<void()> fn);
    // Any thread. Runs `fn` once `seconds` of clock uptime have passed.
    TaskId postDelayed(double seconds, std::function<void()> fn);
    // Any thread. A cancelled task never runs; false when it already ran or was unknown.
    bool cancel(TaskId id);

    // Loop thread. `fn` gets the Events that fired. Safe to remove from inside its own callback.
    SourceId addFd(int fd, unsigned events, std::function<void(unsigned)> fn);
    void updateFd(SourceId id, unsigned events);
    void removeFd(SourceId id);

    void run();   // until quit()
    void quit();  // any thread; ends the innermost run()
    // Runs until `predicate` holds (true) or `timeoutSeconds` of REAL time pass (false).
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);
    // Runs what is posted and due now, and what that posts, without blocking.
    void runPending();
    // Manual clock: moves it forward by `seconds`, running every delayed task that falls due in
    // time order with the clock at its due time. Real clock: runs the loop for that long.
    void advance(double seconds);
    // As advance(), but each move of a manual clock waits in real time until the loop is quiet
    // (runUntilQuiet): the clock does not run ahead of replies and results on their way.
    void advanceWhenQuiet(double seconds, double holdSeconds);
    // Runs the loop in real time until nothing is posted or due, no fd is ready and no
    // WorkInFlight younger than `holdSeconds` is left; false when `holdSeconds` pass first.
    bool runUntilQuiet(double holdSeconds);

    bool isMainThread() const;  // true on this loop's thread
    std::size_t pendingDelayedCount() const;

  private:
    struct Source;
    struct Delayed {
        TaskId id;
        std::function<void()> fn;
    };
    using DelayedKey = std::pair<double, TaskId>;

    // One turn: due delayed tasks, posted tasks, then fds. Returns whether a task ran.
    bool turn(double maxWaitSeconds);
    bool runDueDelayed(double uptime);
    bool runPosted();
    void pollFds(double waitSeconds);
    void advanceManual(double seconds, const std::function<void()>& beforeEachMove);
    void wake();
    void drainWake();
    double nextDueUptime();
    static void invoke(const std::function<void()>& fn);
    void dropPendingWork();

    std::thread::id thread_;
    int wakeFd_ = -1;
    std::atomic<bool> wakePending_{false};
    std::atomic<bool> quit_{false};

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> spare_;  // the other buffer, reused per turn
    bool inPosted_ = false;

    mutable std::mutex delayedMutex_;
    std::map<DelayedKey, std::function<void()>> delayed_;
    std::unordered_map<TaskId, double> delayedDue_;
    TaskId nextTaskId_ = 1;

    std::map<SourceId, std::shared_ptr<Source>> sources_;
    SourceId nextSourceId_ = 1;
    std::vector<struct pollfd> pollFds_;
    std::vector<SourceId> pollIds_;
    std::uint64_t fdCallbacks_ = 0;  // fd callbacks run so far: a quiet loop runs none
};

// Posts to the main run loop from any thread.
void postToMain(std::function<void()> fn);
// True on the main run loop's thread (false before the main loop exists).
bool isMainThread();

}  // namespace base

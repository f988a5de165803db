#pragma once

#include <functional>

namespace ui {

// Screen transitions in progress (pushes, pops, presentations). A presentation or dismissal
// asked for while one runs waits here until all have ended, then runs in the order asked.
class TransitionQueue {
  public:
    static bool isBusy();
    static int runningCount();
    static void begin();
    // Ends one transition: runs `completion`, then, when none is left running, what waited.
    static void end(const std::function<void()>& completion = {});
    static void enqueue(std::function<void()> request);
    static std::size_t pendingCount();
};

}  // namespace ui

#pragma once

#include <functional>

#include "platform/base/RunLoop.h"

// One kind of deferred call on the main run loop: scheduling it again replaces the pending one.
class RXDeferredCall {
  public:
    RXDeferredCall() = default;
    RXDeferredCall(const RXDeferredCall&) = delete;
    RXDeferredCall& operator=(const RXDeferredCall&) = delete;
    ~RXDeferredCall() { cancel(); }

    void schedule(double seconds, std::function<void()> fn) {
        cancel();
        auto& loop = base::RunLoop::main();
        id_ = loop.postDelayed(seconds < 0 ? 0 : seconds, [this, fn = std::move(fn)] {
            id_ = 0;
            fn();
        });
    }
    void cancel() {
        if (id_) base::RunLoop::main().cancel(id_);
        id_ = 0;
    }
    bool isPending() const { return id_ != 0; }

  private:
    base::RunLoop::TaskId id_ = 0;
};

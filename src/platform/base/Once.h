#pragma once

#include <mutex>
#include <utility>

namespace base {

// Runs a function once for the lifetime of the flag, however many threads ask at once; the
// others wait until it has run.
//   static base::Once once;  once([] { ...set up... });
class Once {
  public:
    template <class F>
    void operator()(F&& fn) {
        std::call_once(flag_, std::forward<F>(fn));
    }

  private:
    std::once_flag flag_;
};

}  // namespace base

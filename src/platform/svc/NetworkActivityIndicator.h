#pragma once

#include <cstddef>

namespace svc {

// The status bar's network-activity indicator. Headless, it keeps its state and counts how
// often it was switched, so a test can tell a flicker from a steady state. Thread-safe.
class NetworkActivityIndicator {
  public:
    static bool isVisible();
    static void setVisible(bool visible);
    // Changes of visibility since the start or the last reset.
    static std::size_t changeCount();
    static void reset();
};

}  // namespace svc

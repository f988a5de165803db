#pragma once

#include "platform/base/Error.h"

namespace base::files {

// Holds the application home for this process: one process at a time may use a home. While
// the lock lives, another process's lockHome() on the same home fails.
class HomeLock {
  public:
    HomeLock(HomeLock&& other) noexcept;
    HomeLock& operator=(HomeLock&& other) noexcept;
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;
    ~HomeLock();

  private:
    friend Result<HomeLock> lockHome();
    explicit HomeLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Locks the home (see home()) and checks that it and its standard folders can be written.
// Fails with a message meant for the person running the application: another process holds
// the home, or a folder cannot be made or written.
[[nodiscard]] Result<HomeLock> lockHome();

}  // namespace base::files

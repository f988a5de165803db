#pragma once
// A process out of file descriptors, for the lifetime of one object: the next open fails with
// EMFILE, as it does for a moment when a program holds too many files. The sanitizers open a
// descriptor of their own to check a type they meet for the first time, so a log line is written
// before the limit: the logger's types are then known (a test makes nothing new meanwhile).
#include <sys/resource.h>
#include <unistd.h>

#include "platform/base/Log.h"

namespace testsupport {

class FewDescriptors {
  public:
    FewDescriptors() {
        LOG_ERROR("{}: {}", "test", "the process runs out of file descriptors");
        LOG_WARNING("{}: {}", "test", "the process runs out of file descriptors");
        ::getrlimit(RLIMIT_NOFILE, &previous_);
        // An open takes the lowest free descriptor: none from it on may be made.
        const int lowestFree = ::dup(0);
        if (lowestFree < 0) return;
        ::close(lowestFree);
        rlimit limited = previous_;
        limited.rlim_cur = rlim_t(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &limited);
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
    FewDescriptors(const FewDescriptors&) = delete;
    FewDescriptors& operator=(const FewDescriptors&) = delete;

  private:
    rlimit previous_{};
};

}  // namespace testsupport

#pragma once
// As root, a file's mode keeps nobody out: this drops the capabilities that override it
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), for the calling thread, while it lives. Does nothing
// for another user, whom the mode keeps out already.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

namespace testsupport {

class WithoutReadOverride {
  public:
    WithoutReadOverride() {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &header_, saved_.data()) != 0) return;
        auto dropped = saved_;
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = ::syscall(SYS_capset, &header_, dropped.data()) == 0;
    }
    ~WithoutReadOverride() {
        if (active_) (void)::syscall(SYS_capset, &header_, saved_.data());
    }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> saved_{};
    bool active_ = false;
};

}  // namespace testsupport

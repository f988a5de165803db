/*
 * Rations log lines by window: a window opens at the first call after the previous one ran out,
 * and its count restarts.
 */
#include "crm/wire/RXLog.h"

#include "platform/base/Clock.h"

bool RXLogLimiter::allow(std::size_t& heldBack) {
    double now = base::Clock::current()->now().seconds();
    if (windowStart_ < 0 || now - windowStart_ >= kWindowSeconds) {
        windowStart_ = now;
        inWindow_ = 0;
    }
    if (inWindow_ >= kBurst) {
        ++heldBack_;
        return false;
    }
    ++inWindow_;
    heldBack = heldBack_;
    heldBack_ = 0;
    return true;
}

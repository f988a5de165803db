#pragma once

#include <cstddef>

#include "platform/base/Log.h"

// The CRM layers log at error level in their own context.
constexpr int kCRMLogContext = 1502;

#define RX_LOG(...) BASE_LOG(::base::log::Level::Error, kCRMLogContext, __VA_ARGS__)
#define RX_LOG_DEBUG(...) BASE_LOG(::base::log::Level::Debug, kCRMLogContext, __VA_ARGS__)

// Lets a repeated line through at most kBurst times a window of kWindowSeconds (on the current
// clock); the lines held back are counted and named by the next one let through, so a flood
// from the server cannot flood the log.
class RXLogLimiter {
  public:
    static constexpr int kBurst = 5;
    static constexpr double kWindowSeconds = 10;

    // Whether this line may be written; `heldBack` is then the number left out before it.
    bool allow(std::size_t& heldBack);

  private:
    double windowStart_ = -1;
    int inWindow_ = 0;
    std::size_t heldBack_ = 0;
};

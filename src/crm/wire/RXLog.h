#pragma once

#include "platform/base/Log.h"

// The CRM layers log at error level in their own context.
constexpr int kCRMLogContext = 1502;

#define RX_LOG(...) BASE_LOG(::base::log::Level::Error, kCRMLogContext, __VA_ARGS__)

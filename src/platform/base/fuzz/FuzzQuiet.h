#pragma once

#include "platform/base/Log.h"

// Fuzz targets keep the log quiet: malformed input is expected and each one logs a warning.
inline void quietFuzzLog() {
    static bool once = [] {
        base::log::setLevel(base::log::Level::Error);
        base::log::configure({.console = false, .syslog = false});
        return true;
    }();
    (void)once;
}

#pragma once

#include <string>

#include "platform/base/Time.h"

// One line of the log viewer: when it was logged and its text.
struct ZTLogMessage {
    base::Time date;
    std::string content;

    static ZTLogMessage messageWithDate(base::Time date, std::string content) {
        return ZTLogMessage{date, std::move(content)};
    }
};

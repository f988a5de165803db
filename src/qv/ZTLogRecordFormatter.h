#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/base/DateFormatter.h"
#include "qv/ZTLogMessage.h"

// The log viewer's line text: "hh:mm:ss" (12-hour, no day half), two spaces, the text.
class ZTLogRecordFormatter {
  public:
    static std::shared_ptr<ZTLogRecordFormatter> sharedInstance();
    ZTLogRecordFormatter();

    static std::string stringFromLogRecord(const ZTLogMessage& record);

  private:
    std::string format(const ZTLogMessage& record);

    std::mutex mutex_;
    base::DateFormatter dateFormatter_;
};

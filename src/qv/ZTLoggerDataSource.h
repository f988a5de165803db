#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/ui/IndexPath.h"
#include "qv/ZTLogMessage.h"

// The log viewer's records, newest first. The list keeps at most `kMaxMessages`, the oldest
// going first, so a long run's log does not hold memory without end. Main thread.
class ZTLoggerDataSource {
  public:
    static constexpr std::size_t kMaxMessages = 500;

    std::size_t numberOfRows() const { return messages_.size(); }
    // The record of a row, or none past the end.
    std::optional<ZTLogMessage> messageForIndexPath(const ui::IndexPath& indexPath) const;

    // Puts the record first; true when the oldest record made room for it.
    bool addEvent(ZTLogMessage message);
    void clearEvents() { messages_.clear(); }
    const std::deque<ZTLogMessage>& messages() const { return messages_; }

  private:
    std::deque<ZTLogMessage> messages_;
};

#include "qv/ZTLoggerDataSource.h"

std::optional<ZTLogMessage> ZTLoggerDataSource::messageForIndex(std::size_t row) const {
    if (row >= messages_.size()) return std::nullopt;
    return messages_[row];
}

bool ZTLoggerDataSource::addEvent(ZTLogMessage message) {
    messages_.push_front(std::move(message));
    if (messages_.size() <= kMaxMessages) return false;
    messages_.pop_back();
    return true;
}

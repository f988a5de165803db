/*
 * Keeps the newest record at the front, so row 0 is the latest; the 501st addition drops the
 * record at the back.
 */
#include "qv/ZTLoggerDataSource.h"

std::optional<ZTLogMessage> ZTLoggerDataSource::messageForIndexPath(
    const ui::IndexPath& indexPath) const {
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= messages_.size()) return std::nullopt;
    return messages_[std::size_t(indexPath.row)];
}

bool ZTLoggerDataSource::addEvent(ZTLogMessage message) {
    messages_.push_front(std::move(message));
    if (messages_.size() <= kMaxMessages) return false;
    messages_.pop_back();
    return true;
}

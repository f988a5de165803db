/*
 * Turns a record into its display line through one shared formatter, whose mutex makes calls from
 * several threads take turns on the date formatter.
 */
#include "qv/ZTLogRecordFormatter.h"

#include "platform/base/SharedSlot.h"

std::shared_ptr<ZTLogRecordFormatter> ZTLogRecordFormatter::sharedInstance() {
    static base::SharedSlot<ZTLogRecordFormatter> slot;
    return slot.get();
}

ZTLogRecordFormatter::ZTLogRecordFormatter() : dateFormatter_("hh:mm:ss") {}

std::string ZTLogRecordFormatter::stringFromLogRecord(const ZTLogMessage& record) {
    return sharedInstance()->format(record);
}

std::string ZTLogRecordFormatter::format(const ZTLogMessage& record) {
    std::lock_guard lock(mutex_);
    return dateFormatter_.stringFromDate(record.date) + "  " + record.content;
}

/*
 * Reads the sync switch and interval; a null value leaves both fields as they were.
 */
#include "crm/client/QVCCloudSetting.h"

void QVCCloudSetting::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    if (value.isNull()) return;
    syncEnabled_ = value["sync_enabled"].boolValue(false);
    syncInterval_ = value["sync_interval"].doubleValue(0);
}

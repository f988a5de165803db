/*
 * Takes the workout id from a dictionary; a missing "id" clears it, while null input keeps the
 * previous one.
 */
#include "app/core/DXWorkoutPackageSetting.h"

void DXWorkoutPackageSetting::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    if (value.isNull()) return;
    const base::Value* id = value.find("id");
    if (!id) {
        workoutId_.reset();
        return;
    }
    workoutId_ = static_cast<std::int32_t>(id->intValue());
}

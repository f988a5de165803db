/*
 * Builds a small CRM settings set for tests: one record per group id and a global record listing
 * them in order, all passed to the shared manager before its setup call.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/DXQVCManager.h"
#include "platform/base/Json.h"

namespace workouttest {

// Installs CRM settings whose workout package list holds these group ids, in this order.
inline void installWorkoutPackages(const std::vector<std::string>& ids) {
    auto manager = DXQVCManager::defaultManager();
    std::map<std::string, QVCSettingPtr> records;
    std::string list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::string id = "p" + std::to_string(i);
        // The id goes in unquoted, so it has to be a JSON value by itself, such as 12.
        records[id] = std::make_shared<QVCSetting>(
            id, base::parseJson(R"({"type":"workout_package","id":)" + ids[i] + "}").value());
        // Two ids give ["p0","p1"].
        list += (i ? ",\"" : "\"") + id + "\"";
    }
    list += "]";
    records["g"] = std::make_shared<QVCSetting>(
        "g", base::parseJson(R"({"type":"global","workouts_packages_list":)" + list + "}").value());
    manager->setSettings(records);
    manager->setupWithAppId("corvana");
}

}  // namespace workouttest

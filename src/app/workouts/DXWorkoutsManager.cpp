#include "app/workouts/DXWorkoutsManager.h"

#include <algorithm>
#include <unordered_map>

#include "app/core/DXQVCManager.h"
#include "app/core/DXWorkoutPackageSetting.h"
#include "app/core/Model.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"

namespace {
base::SharedSlot<DXWorkoutsManager>& slot() {
    static base::SharedSlot<DXWorkoutsManager> slot([] {
        auto manager = std::make_shared<DXWorkoutsManager>();
        manager->resetWorkoutsToShow();
        manager->subscribe();
        return manager;
    });
    return slot;
}
}  // namespace

std::shared_ptr<DXWorkoutsManager> DXWorkoutsManager::shared() {
    return slot().get();
}

void DXWorkoutsManager::resetShared() {
    slot().reset();
}

DXWorkoutsManager::DXWorkoutsManager() = default;

DXWorkoutsManager::~DXWorkoutsManager() = default;

void DXWorkoutsManager::subscribe() {
    auto& center = base::NotificationCenter::defaultCenter();
    settingsUpdated_ =
        center.addObserver(QVCSettingsDidUpdateNotification,
                           [this](const base::Notification&) { crmSettingsUpdated(); });
    languageChanged_ =
        center.addObserver(kDXLanguageChangedNotification,
                           [this](const base::Notification&) { updateWorkoutsToShow(); });
}

void DXWorkoutsManager::unsubscribe() {
    settingsUpdated_.reset();
    languageChanged_.reset();
}

namespace {
// Every stored workout by its groupId, the first of each id as a look-up by id finds it: one
// fetch for the whole list rather than one per listed workout.
std::unordered_map<std::int64_t, RealtimeLessonsGroup> groupsById() {
    std::unordered_map<std::int64_t, RealtimeLessonsGroup> groups;
    for (auto& group : RealtimeLessonsGroup::allObjects())
        if (group.object() && !group.object()->value("groupId").isNull())
            groups.emplace(group.groupId(), group);
    return groups;
}
}  // namespace

void DXWorkoutsManager::resetWorkoutsToShow() {
    isUpdating_ = true;
    workoutsToShow_.clear();
    List list;
    const auto& settings = DXQVCManager::defaultManager()->workoutSettings();
    if (settings && !settings->empty()) {
        auto groups = groupsById();
        for (const auto& setting : *settings) {
            if (!setting || !setting->workoutId()) continue;
            std::int64_t id = *setting->workoutId();
            if (id == WorkoutInfo::kMoreAppsId) {
                list.push_back(WorkoutInfo::moreApps());
            } else if (id == WorkoutInfo::kComingSoonId) {
                list.push_back(WorkoutInfo::comingSoon());
            } else if (auto found = groups.find(id); found != groups.end()) {
                list.push_back(std::make_shared<WorkoutInfo>(found->second));
            }
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->groupId() < b->groupId(); });
    workoutsToShow_ = std::move(list);
    isUpdating_ = false;
}

void DXWorkoutsManager::updateWorkoutsToShow() {
    if (!isUpdating_) resetWorkoutsToShow();
    if (delegate_ && delegate_->respondsToWorkoutsToShowUpdated())
        delegate_->workoutsToShowUpdated();
}

RealtimeLessonsGroup DXWorkoutsManager::workoutById(std::int64_t groupId) const {
    return RealtimeLessonsGroup::lessonsGroupByGroupId(groupId);
}

std::string DXWorkoutsManager::truncatedWorkoutTitlewithId(std::int64_t groupId) const {
    std::string title = workoutById(groupId).title();
    title = base::text::replaceAll(title, "<span class='bigger'>", "");
    return base::text::replaceAll(title, "</span>", "");
}

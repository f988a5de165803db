/*
 * Builds the list of workouts on offer and keeps a copy for the next launch. The shared catalogue
 * starts in one of two ways: the slot's factory reads the store at once, or showKept() installs a
 * list saved earlier and leaves the store alone until updateWorkoutsToShow(). Settings and
 * language notifications both go through changed(), which rebuilds and tells the delegate unless
 * the kept list is still showing. Each rebuild ends in keep(), which writes the list only when it
 * differs from the one last kept.
 */
#include "app/workouts/DXWorkoutsManager.h"

#include <algorithm>
#include <unordered_map>

#include "app/core/DXQVCManager.h"
#include "app/core/DXWorkoutPackageSetting.h"
#include "app/core/Model.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"

namespace {
base::SharedSlot<DXWorkoutsManager>& slot() {
    static base::SharedSlot<DXWorkoutsManager> slot([] {
        // The list is filled before subscribing, so the manager handed out already holds its
        // workouts and no notification reaches a half-made one.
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

void DXWorkoutsManager::showKept(const std::vector<KeptWorkout>& kept) {
    auto manager = std::make_shared<DXWorkoutsManager>();
    for (const auto& w : kept) {
        if (w.groupId == WorkoutInfo::kMoreAppsId)
            manager->workoutsToShow_.push_back(WorkoutInfo::moreApps());
        else if (w.groupId == WorkoutInfo::kComingSoonId)
            manager->workoutsToShow_.push_back(WorkoutInfo::comingSoon());
        else
            manager->workoutsToShow_.push_back(
                WorkoutInfo::unread(w.title, w.pictureId, w.groupId));
    }
    // Remembered as the file's content, so a first rebuild that yields the same list writes
    // nothing.
    manager->kept_ = kept;
    manager->showsKept_ = true;
    manager->subscribe();
    slot().set(std::move(manager));
}

DXWorkoutsManager::DXWorkoutsManager() = default;

DXWorkoutsManager::~DXWorkoutsManager() = default;

void DXWorkoutsManager::subscribe() {
    auto& center = base::NotificationCenter::defaultCenter();
    // The callbacks capture a bare this; the subscriptions are members, so they go when the
    // manager does.
    settingsUpdated_ =
        center.addObserver(QVCSettingsDidUpdateNotification,
                           [this](const base::Notification&) { crmSettingsUpdated(); });
    languageChanged_ = center.addObserver(kDXLanguageChangedNotification,
                                          [this](const base::Notification&) { changed(); });
}

void DXWorkoutsManager::unsubscribe() {
    settingsUpdated_.reset();
    languageChanged_.reset();
}

namespace {
// The listed workouts by their groupId, the first of each id as a look-up by id finds it: one
// fetch of the listed ids, whatever else the store holds.
std::unordered_map<std::int64_t, RealtimeLessonsGroup> groupsById(
    const std::vector<std::int64_t>& ids) {
    std::unordered_map<std::int64_t, RealtimeLessonsGroup> groups;
    // A group without an object or a groupId cannot be matched to a setting and is left out.
    // emplace ignores an id already in the map, which is what keeps the first of each.
    for (auto& group : RealtimeLessonsGroup::lessonsGroupsByGroupIds(ids))
        if (group.object() && !group.object()->value("groupId").isNull())
            groups.emplace(group.groupId(), group);
    return groups;
}
}  // namespace

// Turns the package settings into the displayed list. Settings without a workout id, or whose id
// is neither a special tile nor in the store, are skipped; with no settings the list ends up
// empty. Ids are made unique for the fetch only, so settings 7, 3, 7 fetch 3 and 7 but give the
// list 3, 7, 7.
void DXWorkoutsManager::resetWorkoutsToShow() {
    // Makes updateWorkoutsToShow() skip the rebuild if it is called while this one is running.
    isUpdating_ = true;
    workoutsToShow_.clear();
    List list;
    const auto& settings = DXQVCManager::defaultManager()->workoutSettings();
    if (settings && !settings->empty()) {
        std::vector<std::int64_t> ids;
        for (const auto& setting : *settings)
            if (setting && setting->workoutId()) ids.push_back(*setting->workoutId());
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        auto groups = groupsById(ids);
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
    // Stable, so entries with equal ids stay in the order of the settings.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->groupId() < b->groupId(); });
    workoutsToShow_ = std::move(list);
    // From here on changed() rebuilds at once instead of waiting.
    showsKept_ = false;
    isUpdating_ = false;
    keep();
}

void DXWorkoutsManager::keep() {
    std::vector<KeptWorkout> list;
    list.reserve(workoutsToShow_.size());
    for (const auto& w : workoutsToShow_) {
        if (w->isSpecial())
            list.push_back({w->groupId(), {}, {}});  // its title follows the language
        else
            list.push_back({w->groupId(), w->title(), w->previewImageId()});
    }
    if (!kept_) kept_ = KeptWorkoutList::read();
    if (kept_ && *kept_ == list) return;
    // A list that cannot be kept only costs the next launch a read of the store.
    if (auto written = KeptWorkoutList::write(list); !written)
        LOG_WARNING("home workouts: the list is not kept: {}", written.error().description());
    kept_ = std::move(list);
}

void DXWorkoutsManager::changed() {
    // The kept list is rebuilt once the first screen is up, with whatever changed until then.
    if (!showsKept_) updateWorkoutsToShow();
}

// A request that arrives during a rebuild starts no second one, yet the delegate is still told.
void DXWorkoutsManager::updateWorkoutsToShow() {
    if (!isUpdating_) resetWorkoutsToShow();
    if (delegate_ && delegate_->respondsToWorkoutsToShowUpdated())
        delegate_->workoutsToShowUpdated();
}

// Asks the store, not workoutsToShow_, so a group that is not on the list can be found too.
RealtimeLessonsGroup DXWorkoutsManager::workoutById(std::int64_t groupId) const {
    return RealtimeLessonsGroup::lessonsGroupByGroupId(groupId);
}

std::string DXWorkoutsManager::truncatedWorkoutTitlewithId(std::int64_t groupId) const {
    std::string title = workoutById(groupId).title();
    // Only this exact spelling of the opening tag is removed; the text between the tags stays.
    title = base::text::replaceAll(title, "<span class='bigger'>", "");
    return base::text::replaceAll(title, "</span>", "");
}

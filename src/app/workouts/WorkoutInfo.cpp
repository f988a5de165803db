/*
 * Describes one entry of a workout list by title, preview image and number, and finds the stored
 * workout behind it only when asked.
 */
#include "app/workouts/WorkoutInfo.h"

#include "app/core/DXULocalizationManager.h"
#include "platform/store/Object.h"

WorkoutInfo::WorkoutInfo(const RealtimeLessonsGroup& group)
    : group_(group),
      title_(group.title()),
      previewImageId_(group.previewImageId()),
      groupId_(static_cast<std::uint32_t>(group.groupId())) {}

// Marks the entry special, meaning that no stored workout stands behind it.
WorkoutInfo::WorkoutInfo(std::string title, std::string previewImageId, std::uint32_t groupId)
    : title_(std::move(title)),
      previewImageId_(std::move(previewImageId)),
      groupId_(groupId),
      special_(true) {}

std::shared_ptr<WorkoutInfo> WorkoutInfo::moreApps() {
    return std::make_shared<WorkoutInfo>(
        DXULocalizationManager::shared()->localizedStringForKey("txt_More from Nevoria"), "99",
        kMoreAppsId);
}

std::shared_ptr<WorkoutInfo> WorkoutInfo::comingSoon() {
    return std::make_shared<WorkoutInfo>(
        DXULocalizationManager::shared()->localizedStringForKey("txt_Coming soon"), "100",
        kComingSoonId);
}

std::shared_ptr<WorkoutInfo> WorkoutInfo::unread(std::string title, std::string previewImageId,
                                                 std::uint32_t groupId) {
    auto info = std::make_shared<WorkoutInfo>(std::move(title), std::move(previewImageId), groupId);
    // The constructor used here sets the flag; left on, realtimeLessonsGroup() would return an
    // empty group and never look up groupId_.
    info->special_ = false;
    return info;
}

// Although const, this replaces the cached group_ when its record is null, invalid or deleted, so
// later calls reuse the one found. The title and preview image keep their construction values.
RealtimeLessonsGroup WorkoutInfo::realtimeLessonsGroup() const {
    if (special_) return RealtimeLessonsGroup();
    const auto& o = group_.object();
    // A rebuild deletes the records; the entry then finds the new workout of the same number.
    if (!o || !o->isValid() || o->isDeleted())
        group_ = RealtimeLessonsGroup::lessonsGroupByGroupId(groupId_);
    return group_;
}

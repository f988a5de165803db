#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/RealtimeLessonsGroup.h"

// One catalogue entry: a workout, or the more-apps (99) and coming-soon (100) tiles.
// The entry keeps copies of the workout's title, picture id and group id; the workout itself is
// looked up again by group id when the database was rebuilt since.
class WorkoutInfo {
  public:
    static constexpr std::uint32_t kMoreAppsId = 99;
    static constexpr std::uint32_t kComingSoonId = 100;

    explicit WorkoutInfo(const RealtimeLessonsGroup& group);
    WorkoutInfo(std::string title, std::string previewImageId, std::uint32_t groupId);

    static std::shared_ptr<WorkoutInfo> moreApps();
    static std::shared_ptr<WorkoutInfo> comingSoon();
    // A workout listed without its record (the tiles a launch kept): the record is looked up by
    // group id when first asked for.
    static std::shared_ptr<WorkoutInfo> unread(std::string title, std::string previewImageId,
                                               std::uint32_t groupId);

    // The workout; empty for the special entries.
    RealtimeLessonsGroup realtimeLessonsGroup() const;
    const std::string& title() const { return title_; }
    const std::string& previewImageId() const { return previewImageId_; }
    std::uint32_t groupId() const { return groupId_; }
    bool isSpecial() const { return special_; }

  private:
    mutable RealtimeLessonsGroup group_;
    std::string title_;
    std::string previewImageId_;
    std::uint32_t groupId_ = 0;
    bool special_ = false;
};

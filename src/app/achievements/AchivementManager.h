#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/achievements/AchivementDO.h"
#include "app/achievements/AchivementSection.h"

class AchivementDOCycled;
class RealtimeLessonsGroup;

// The achievements' shared object: the grouping queries the achievements list reads and the
// four rules a finished workout runs (chain, variety, hours, days). Main thread.
class AchivementManager {
  public:
    using SectionsByIndex = std::map<std::int64_t, AchivementSection>;
    using AchivementsByIndex = std::map<std::int64_t, std::vector<AchivementDO>>;

    static constexpr const char* kAchivementCheckedNotification = "AchivementChecked";
    static constexpr const char* kAchivementKey = "achivement";
    // Added to every open hours item per finished workout: the float nearest 7/60.
    static constexpr float kHoursPerWorkout = 0.11666667f;
    // A repetition counts when it ends less than this many whole minutes after the last one.
    static constexpr long kChainWindowMinutes = 15;

    // Made on first use, kept until the process ends.
    static std::shared_ptr<AchivementManager> instance();

    // sectionID -> section, over every stored section (a later duplicate of a kind wins).
    SectionsByIndex sectionsByIndex() const;
    // For each entry: the section's sectionID -> its items sorted by achivementID.
    AchivementsByIndex achivementsByIndexWithSections(const SectionsByIndex& sections) const;

    // Runs the rules for one finished workout, saving after the chain and variety rules, after
    // the hours rule and after the days rule. The first item reached is announced with
    // "AchivementChecked" (user info "achivement") during the call.
    void trainingEnd(const RealtimeLessonsGroup& workout);
    // Posts "AchivementChecked" for a reached item, once per run.
    void showCompletedAlertForAchive(const AchivementDO& item);
    // The chain rule, keyed by the group's previewImageId; ends with the variety rule.
    void checkCycledSectionAchievements(const RealtimeLessonsGroup& workout);
    // Marks the group's groupId in the open variety items 4 and 5.
    void checkVarietyAchievementsWithLesson(const RealtimeLessonsGroup& workout);
    void markWorkout(std::int64_t groupId, AchivementDOCycled& item);
    // Counts the item's marked groups into its progress; YES when the target is reached.
    bool checkCompletedWorkoutsCountForAchievement(AchivementDOCycled& item);
    void checkHoursAchivement();
    void checkDaysAchivements();
    // Before the achievements list opens: a days series broken by more than a day restarts at
    // 0. Saves nothing.
    void checkAchivements();

    bool newAchivementsIsShown() const { return newAchivementsIsShown_; }
    void setNewAchivementsIsShown(bool shown) { newAchivementsIsShown_ = shown; }

  private:
    bool newAchivementsIsShown_ = false;
};

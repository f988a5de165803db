#pragma once

#include <memory>
#include <vector>

#include "app/workouts/KeptWorkoutList.h"
#include "app/workouts/WorkoutInfo.h"
#include "platform/base/Subscription.h"

// Told after every rebuild request; the operation is optional.
class DXWorkoutsManagerDelegate {
  public:
    virtual ~DXWorkoutsManagerDelegate() = default;
    // Whether the delegate answers workoutsToShowUpdated.
    virtual bool respondsToWorkoutsToShowUpdated() const { return true; }
    virtual void workoutsToShowUpdated() {}
};

// The one catalogue: the CRM package list's workouts (and the 99 / 100 tiles) sorted by group
// id. Rebuilt when made, on QVCSettingsDidUpdateNotification and on
// kDXLanguageChangedNotification (after the database refill, which registered first). Each list
// built from the store is kept (KeptWorkoutList) for the next launch's first screen.
class DXWorkoutsManager {
  public:
    using List = std::vector<std::shared_ptr<const WorkoutInfo>>;

    static std::shared_ptr<DXWorkoutsManager> shared();
    // Drops the shared catalogue; for tests.
    static void resetShared();
    // Makes the shared catalogue from a list the last run kept, without reading the store. It
    // stays until updateWorkoutsToShow() (once the first screen is up) reads the store: a
    // settings or language change until then waits for that rebuild.
    static void showKept(const std::vector<KeptWorkout>& kept);
    DXWorkoutsManager();
    ~DXWorkoutsManager();

    void subscribe();
    void unsubscribe();
    void resetWorkoutsToShow();
    void updateWorkoutsToShow();
    void crmSettingsUpdated() { changed(); }

    const List& workoutsToShow() const { return workoutsToShow_; }
    void setWorkoutsToShow(List list) { workoutsToShow_ = std::move(list); }
    // The catalogue keeps its delegate alive.
    const std::shared_ptr<DXWorkoutsManagerDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<DXWorkoutsManagerDelegate> d) { delegate_ = std::move(d); }
    bool isUpdating() const { return isUpdating_; }
    // True while the list is the kept one, not yet rebuilt from the store.
    bool showsKeptList() const { return showsKept_; }

    RealtimeLessonsGroup workoutById(std::int64_t groupId) const;
    std::string truncatedWorkoutTitlewithId(std::int64_t groupId) const;

  private:
    // A settings or language change: rebuilt now, or with the kept list's rebuild.
    void changed();
    void keep();

    List workoutsToShow_;
    // What the kept file holds, once read or written.
    std::optional<std::vector<KeptWorkout>> kept_;
    bool showsKept_ = false;
    std::shared_ptr<DXWorkoutsManagerDelegate> delegate_;
    bool isUpdating_ = false;
    base::Subscription settingsUpdated_;
    base::Subscription languageChanged_;
};

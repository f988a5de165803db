#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/RealtimeLessonsGroup.h"
#include "app/workouts/WorkoutInfo.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// Told when a tile's start button opens a workout (state 0).
class DXWorkoutButtonViewDelegate {
  public:
    virtual ~DXWorkoutButtonViewDelegate() = default;
    virtual void onButtonClickedWithState(std::int32_t state,
                                          const RealtimeLessonsGroup& workout) = 0;
};

// A home-screen tile for one catalogue entry: picture, upper-cased title and a start button.
// The more-apps tile (99) opens the store page of the maker's applications, the coming-soon
// tile (100) only records the tap, every other tile asks its delegate to open the workout.
class DXWorkoutButtonView : public ui::CollectionViewCell {
  public:
    static constexpr const char* kClassName = "DXWorkoutButtonView";
    static constexpr const char* kCellIdentifier = "kDXWorkoutButtonViewCellId";
    static constexpr unsigned kDXCRMWorkoutMoreAppsClickedEventId = 316;
    static constexpr unsigned kDXCRMWorkoutComingSoonClickedEventId = 317;
    static constexpr const char* kMoreAppsLinkPath = "/WebObjects/MZContentLink.woa/wa/link";
    static constexpr const char* kMoreAppsLinkQuery = "mt=8&path=apps%2fnevoria";

    // The tile from its layout file; the frame is set by the grid.
    static std::shared_ptr<DXWorkoutButtonView> create();
    static std::string cellIdentifier() { return kCellIdentifier; }
    // "https://<store link host>/WebObjects/...": the maker's page of applications.
    static std::string moreAppsURL();

    DXWorkoutButtonView();
    std::string className() const override { return kClassName; }
    void bindOutlets(ui::OutletBinder& binder) override;

    const std::shared_ptr<const WorkoutInfo>& workout() const { return workout_; }
    void setWorkout(std::shared_ptr<const WorkoutInfo> workout);
    std::shared_ptr<DXWorkoutButtonViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DXWorkoutButtonViewDelegate> d) { delegate_ = std::move(d); }

    void onStartWorkoutButton();

    const std::shared_ptr<ui::ImageView>& workoutIcon() const { return workoutIcon_; }
    const std::shared_ptr<ui::Label>& workoutTitleLabel() const { return workoutTitleLabel_; }
    const std::shared_ptr<ui::View>& workoutEnabledView() const { return workoutEnabledView_; }
    const std::shared_ptr<ui::Button>& startButton() const { return startButton_; }

  private:
    std::shared_ptr<const WorkoutInfo> workout_;
    std::weak_ptr<DXWorkoutButtonViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> workoutIcon_;
    std::shared_ptr<ui::Label> workoutTitleLabel_;
    std::shared_ptr<ui::View> workoutEnabledView_;
    std::shared_ptr<ui::Button> startButton_;
};

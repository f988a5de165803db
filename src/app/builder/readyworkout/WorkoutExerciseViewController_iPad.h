#pragma once

#include <memory>
#include <string>

#include "app/workouts/ExerciseViewController.h"

namespace ui {
class Label;
}

class WorkoutExerciseViewController_iPadDelegate {
  public:
    virtual ~WorkoutExerciseViewController_iPadDelegate() = default;
    virtual void workoutExerciseViewController_iPadDidClose() {}
};

// The tablet exercise detail that the ready-workout screen embeds beside its list: a green
// title bar, hairline borders, a larger description; the sound stops when it leaves and the
// inline video goes with it.
class WorkoutExerciseViewController_iPad : public ExerciseViewController_iPad {
  public:
    static constexpr const char* kClassName = "WorkoutExerciseViewController_iPad";
    static constexpr const char* kBorderColor = "#e9e9ec";

    static std::shared_ptr<WorkoutExerciseViewController_iPad> create(
        const std::string& nibName, std::shared_ptr<TableLesson> tableLesson);
    using ExerciseViewController_iPad::ExerciseViewController_iPad;
    ~WorkoutExerciseViewController_iPad() override;
    std::string className() const override { return kClassName; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void didBack();
    void updateContentViewFrame() override {}

    std::weak_ptr<WorkoutExerciseViewController_iPadDelegate> paddelegate() const {
        return paddelegate_;
    }
    void setPaddelegate(std::weak_ptr<WorkoutExerciseViewController_iPadDelegate> d) {
        paddelegate_ = std::move(d);
    }
    const std::shared_ptr<ui::Label>& lbTitle() const { return lbTitle_; }

  private:
    std::weak_ptr<WorkoutExerciseViewController_iPadDelegate> paddelegate_;
    std::shared_ptr<ui::Label> lbTitle_;
    std::shared_ptr<ui::Label> lbTopFon_;
    std::shared_ptr<ui::Label> horizontalBorderLine_;
    std::shared_ptr<ui::Label> verticalBorderLine_;
};

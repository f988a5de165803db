/*
 * Declares the controller that presents a workout and hands it to the player. It is data source
 * and delegate for both list and grid, and both read one vector of lessons fixed at construction.
 * The views and the header label are null until the layout is bound and viewDidLoad() has run, and
 * some stay null because the layouts differ. The static helpers turn a workout into timed steps
 * and the steps into exercises without needing a screen.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/RealtimeTimedLesson.h"
#include "app/core/TableLesson.h"
#include "app/look/BaseViewController.h"
#include "app/workouts/ExerciseViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// One workout before it starts: picture, title and description, its exercise sets (a list on a
// phone, a numbered grid on a tablet) and the start button that downloads what is missing and
// pushes the player.
class DXWorkoutInfoViewController : public BaseViewController,
                                    public ExerciseViewControllerDelegate,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
  public:
    static constexpr const char* kClassName = "DXWorkoutInfoViewController";
    // Margin on each side of the header label. It is unsigned, so the code multiplies it by 2.0 to
    // do the subtraction in floating point, where a narrow view cannot wrap round.
    static constexpr std::uint32_t kWorkoutInfoLabelInset = 30;
    static constexpr std::uint32_t kWorkoutInfoCellHeight = 90;
    // Reuse identifier for list rows only; grid items go by their class name.
    static constexpr const char* kCellIdentifier = "cell";
    static constexpr const char* kStartKey = "txt_start";

    // Controllers have to be owned by a shared pointer, as this method makes them, because loading
    // the view and opening or closing the popup ask for a shared pointer to the controller itself.
    static std::shared_ptr<DXWorkoutInfoViewController> create(
        std::shared_ptr<RealtimeLessonsGroup> workout);
    // Null or empty workouts are accepted and give a screen with no lessons.
    explicit DXWorkoutInfoViewController(std::shared_ptr<RealtimeLessonsGroup> workout);
    ~DXWorkoutInfoViewController() override;
    std::string className() const override { return kClassName; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    void trackWorkoutScreen();
    void setupStartButton();
    // Returns the label without storing it; viewDidLoad() puts it in headerLabel_.
    std::shared_ptr<ui::Label> setupHeaderForWorkoutTableView();
    void trackViewingLesson(const TableLesson& lesson);
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override;
    void onStartButton();
    // Pushes the device's player for the steps; false (after the refusal alert) when it cannot.
    bool openWorkoutExecutingControllerWithLessonsArray(
        const std::vector<RealtimeTimedLesson>& lessons);

    // The list.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // Reads the frame of headerLabel_, so it is right only once that label has been built.
    std::optional<double> heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // The grid.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                   const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

    // ExerciseViewControllerDelegate
    void exerciseViewViewDidClose() override;

    const std::shared_ptr<RealtimeLessonsGroup>& workout() const { return workout_; }
    // The table slots sorted by lessonIndex.
    const std::vector<RealtimeTableLesson>& workoutLessons() const { return workoutLessons_; }
    // The player's steps for the workout: the slots sorted by index.
    std::vector<RealtimeTimedLesson> timedLessons() const;
    // Static, so steps can be worked out for a workout that is not on screen.
    static std::vector<RealtimeTimedLesson> timedLessonsOf(const RealtimeLessonsGroup& workout);
    // The exercises whose files the steps need, for the downloader.
    static std::vector<FitnessLesson> exercisesOf(const std::vector<RealtimeTimedLesson>& steps);

    const std::shared_ptr<ui::Label>& headerLabel() const { return headerLabel_; }
    const std::shared_ptr<ui::TableView>& exercisesTableView() const { return exercisesTableView_; }
    const std::shared_ptr<ui::Button>& startButton() const { return startButton_; }
    const std::shared_ptr<ui::CollectionView>& exercisesCollectionView() const {
        return exercisesCollectionView_;
    }
    const std::shared_ptr<ui::ImageView>& workoutIcon() const { return workoutIcon_; }
    const std::shared_ptr<ui::Label>& workoutDesc() const { return workoutDesc_; }

  private:
    // Shared with whoever passed it in. Test both the pointer and the object before reading from
    // it.
    std::shared_ptr<RealtimeLessonsGroup> workout_;
    // Filled once by the constructor and not changed after that; row and item indexes point
    // straight into it.
    std::vector<RealtimeTableLesson> workoutLessons_;
    // Null before viewDidLoad(). In the list it sits inside the header view made last.
    std::shared_ptr<ui::Label> headerLabel_;
    // Null when the layout has the grid instead; the header is then measured against the width of
    // the whole view.
    std::shared_ptr<ui::TableView> exercisesTableView_;
    std::shared_ptr<ui::Button> startButton_;
    // Null when the layout has the list instead.
    std::shared_ptr<ui::CollectionView> exercisesCollectionView_;
    std::shared_ptr<ui::ImageView> workoutIcon_;
    // Optional in the layout; when present it shows the same styled text as the header label.
    std::shared_ptr<ui::Label> workoutDesc_;
};

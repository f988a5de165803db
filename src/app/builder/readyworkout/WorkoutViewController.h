/*
 * Declares the screen that presents one stored workout, split into an abstract base and one
 * concrete class per device family. The base owns the data (group, table lessons, title and
 * description) and answers the table and text callbacks; the device classes supply the cell
 * layout, the row height, the list frame and the way to the next screen. An opener builds a device
 * class through create with a group and installs a delegate. timedLessonsOf turns the group into a
 * list of steps or an error, and goToReatimeViewControllerWithLessons is the hook that takes such
 * a list onwards.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/builder/readyworkout/WorkoutExerciseViewController_iPad.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTimedLesson.h"
#include "app/core/TableLesson.h"
#include "app/look/BaseViewController.h"
#include "platform/base/Error.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace ui {
class Button;
class ImageView;
class Label;
class SpanLabel;
}  // namespace ui

// What the ready-workout screen tells its opener.
class WorkoutDelegate {
  public:
    // Virtual, so that deleting an implementation through a WorkoutDelegate pointer runs the right
    // destructor. The callbacks have empty bodies rather than being pure, so an opener overrides
    // just those it needs.
    virtual ~WorkoutDelegate() = default;
    virtual void workoutDelegateChangeData() {}
    virtual void workoutViewController_iPadDidClose() {}
    virtual void workoutViewController_iPadDidCloseWithLessons(
        const std::vector<RealtimeTimedLesson>& /*lessons*/) {}
};

// One stored workout: picture, title, description, an info line, its table lessons by
// lessonIndex and a start that plays its exercise slots by index.
class WorkoutViewController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::TextFieldDelegate,
                              public ui::TextViewDelegate {
  public:
    static constexpr unsigned kDXCRMPageViewEventId = 100;
    static constexpr const char* kExercisesViewedCounter = "viewed_exercises_count";
    static constexpr const char* kCellLineColor = "#e9e9ec";

    using BaseViewController::BaseViewController;
    std::string className() const override { return "WorkoutViewController"; }

    // The steps of a workout: its slots by index; a slot whose exercise is unknown refuses the
    // workout with the player's error.
    static base::Result<std::vector<RealtimeTimedLesson>> timedLessonsOf(
        const RealtimeLessonsGroup& group);

    // The group is shared with whoever set it, not copied: a change made through this pointer is
    // seen by the other holders too. It is null until a group has been set.
    const std::shared_ptr<RealtimeLessonsGroup>& lessonGroup() const { return lessonGroup_; }
    // Swaps the pointer and does nothing else: views already filled and rows already in tableData_
    // keep showing the former group. Set the group before the view loads.
    void setLessonGroup(std::shared_ptr<RealtimeLessonsGroup> g) { lessonGroup_ = std::move(g); }
    // Handed out weak, so a caller has to lock it and test the result; the opener may be gone by
    // then.
    std::weak_ptr<WorkoutDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WorkoutDelegate> d) { delegate_ = std::move(d); }
    // A reference into the controller's own vector: it ends with the controller, and element
    // references or iterators go stale when the vector is refilled.
    const std::vector<TableLesson>& tableData() const { return tableData_; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Layout hook with an empty default, so base code can call it whatever the device; both device
    // classes override it.
    virtual void updateTableViewFrame() {}
    // Hook for presenting a single table lesson. The default shows nothing, and the two device
    // classes replace it with their own presentation.
    virtual void showTableLesson(const TableLesson& /*lesson*/) {}
    // Pure virtual, which keeps the base from being instantiated. The name differs per device
    // because the cell layouts do: WorkoutCell_iPhone against WorkoutCell_iPad.
    virtual std::string cellNibName() const = 0;
    // Takes finished steps in the form timedLessonsOf yields. That function can fail, so its
    // result has to be checked before the value is passed on here.
    virtual void goToReatimeViewControllerWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) = 0;
    void buttonTouchDown();
    void buttonTouchCancel();
    void didBegin();
    void didPhoto() {}

    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;
    bool shouldChangeTextInRange(ui::TextView& view, gfx::TextRange range,
                                 const std::string& text) override;

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Label>& lbInfo() const { return lbInfo_; }
    const std::shared_ptr<ui::Label>& lbStart() const { return lbStart_; }
    const std::shared_ptr<ui::TextField>& grouptTitle() const { return grouptTitle_; }
    const std::shared_ptr<ui::ImageView>& groupImage() const { return groupImage_; }
    const std::shared_ptr<ui::TextView>& groupDescription() const { return groupDescription_; }
    const std::string& groupTitleString() const { return groupTitleString_; }
    const std::string& groupDescriptionString() const { return groupDescriptionString_; }
    // Kept for an opener; the screen neither sets nor reads it.
    const std::string& groupImageIdString() const { return groupImageIdString_; }
    void setGroupImageIdString(std::string id) { groupImageIdString_ = std::move(id); }

  protected:
    // Protected, as it serves the device classes, which can pass fonts of their own. Either font
    // may be std::nullopt, so the body must test before it dereferences.
    void styleForDevice(const std::optional<gfx::Font>& titleFont,
                        const std::optional<gfx::Font>& descriptionFont);
    // Places the list from top down to the start control, so that no row ends under it.
    void placeList(double top);

    // The outlets start as null pointers on a new controller. Code that can run before the layout
    // is bound has to test them first.
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Button> btnStart_;
    std::shared_ptr<ui::Label> lbStart_;
    std::shared_ptr<ui::TextField> grouptTitle_;
    std::shared_ptr<ui::TextView> groupDescription_;
    std::shared_ptr<ui::ImageView> groupImage_;
    std::shared_ptr<ui::Label> lbImageText_;
    std::shared_ptr<ui::Button> btnAddPhoto_;
    std::shared_ptr<ui::Label> lbInfo_;
    std::shared_ptr<ui::ImageView> imageStart_;
    std::shared_ptr<ui::Button> btnDeleteWorkout_;

  private:
    // Private, so a device class overriding showTableLesson cannot call it; the tracking stays
    // with the base class.
    void trackExerciseScreen(const TableLesson& lesson);

    std::shared_ptr<RealtimeLessonsGroup> lessonGroup_;
    // Weak, because the opener may itself hold this screen: a shared pointer here would then form
    // a cycle that frees neither.
    std::weak_ptr<WorkoutDelegate> delegate_;
    std::vector<TableLesson> tableData_;
    // The title and description strings have read accessors but no public setters, so the base
    // class alone changes them.
    std::string groupTitleString_;
    std::string groupDescriptionString_;
    std::string groupImageIdString_;
};

// Phone variant: it brings its own cell layout, fixed row height, list frame and navigation, and
// inherits the data handling and text callbacks. It adds no state, so whatever it shows comes from
// the base members.
class WorkoutViewController_iPhone : public WorkoutViewController {
  public:
    static constexpr const char* kClassName = "WorkoutViewController_iPhone";
    // The layout name takes "_5" or "_4".
    static std::shared_ptr<WorkoutViewController_iPhone> create(
        const std::string& nibName, std::shared_ptr<RealtimeLessonsGroup> group);
    using WorkoutViewController::WorkoutViewController;
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void updateTableViewFrame() override;
    std::string cellNibName() const override { return "WorkoutCell_iPhone"; }
    // One height for all rows, whatever the index path: five rows take 5 * 70 = 350 here, against
    // 5 * 85 = 425 on the iPad. It has to fit the cell layout named by cellNibName.
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 70;
    }
    void showTableLesson(const TableLesson& lesson) override;
    void goToReatimeViewControllerWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) override;
};

// Tablet variant, which keeps a separate exercise view controller as a member and implements that
// controller's delegate, so it is told when the exercise view closes. It also has outlets of its
// own, which is why it extends the binding step, and a close action that the phone class does not
// declare.
class WorkoutViewController_iPad : public WorkoutViewController,
                                   public WorkoutExerciseViewController_iPadDelegate {
  public:
    static constexpr const char* kClassName = "WorkoutViewController_iPad";
    static std::shared_ptr<WorkoutViewController_iPad> create(
        const std::string& nibName, std::shared_ptr<RealtimeLessonsGroup> group);
    using WorkoutViewController::WorkoutViewController;
    std::string className() const override { return kClassName; }

    // Replaces the base version in virtual calls, so the shared outlets such as tableView_ stay
    // null unless this one passes the binder on or binds them itself.
    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void updateTableViewFrame() override;
    void didClose();
    std::string cellNibName() const override { return "WorkoutCell_iPad"; }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 85;
    }
    void showTableLesson(const TableLesson& lesson) override;
    void goToReatimeViewControllerWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) override;
    // Callback from the exercise view's delegate interface, distinct from didClose, which belongs
    // to this screen.
    void workoutExerciseViewController_iPadDidClose() override;

    // May be null: the member starts empty, so test the pointer before using it.
    const std::shared_ptr<WorkoutExerciseViewController_iPad>& exerciseView() const {
        return exerciseView_;
    }
    // Kept for an opener; the screen neither sets nor reads it.
    unsigned selectedLevel() const { return selectedLevel_; }
    void setSelectedLevel(unsigned level) { selectedLevel_ = level; }

    // Views of the layout file, which alone fills and styles them.
    const std::shared_ptr<ui::Button>& backgroundFon() const { return backgroundFon_; }
    const std::shared_ptr<ui::ImageView>& lessonImage() const { return lessonImage_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::Label>& lbClose() const { return lbClose_; }
    const std::shared_ptr<ui::SpanLabel>& lbInfoCustom() const { return lbInfoCustom_; }
    const std::shared_ptr<ui::Label>& lbProgramsContains() const { return lbProgramsContains_; }

  private:
    std::shared_ptr<ui::Button> backgroundFon_;
    std::shared_ptr<ui::ImageView> lessonImage_;
    std::shared_ptr<ui::View> contentView_;
    // Owned through a shared pointer, so the exercise view lives at least as long as this member
    // refers to it.
    std::shared_ptr<WorkoutExerciseViewController_iPad> exerciseView_;
    unsigned selectedLevel_ = 0;
    std::shared_ptr<ui::Label> lbClose_;
    std::shared_ptr<ui::SpanLabel> lbInfoCustom_;
    std::shared_ptr<ui::Label> lbProgramsContains_;
};

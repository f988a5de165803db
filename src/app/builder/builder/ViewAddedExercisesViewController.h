#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/builder/builder/ViewAddedCell.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeTimedLesson.h"
#include "app/core/TableTimedLesson.h"
#include "app/look/BaseViewController.h"
#include "platform/base/Error.h"
#include "platform/ui/TableView.h"

namespace ui {
class Button;
class ImageView;
class Label;
class SpanLabel;
}  // namespace ui

using ChosenList = std::vector<std::shared_ptr<TableTimedLesson>>;

// What the chosen list tells the catalogue that opened it.
class ViewAddedDelegate {
  public:
    virtual ~ViewAddedDelegate() = default;
    // The whole list after each time edit, delete and move.
    virtual void viewAddedLessonsUpdateSelectedLessons(const ChosenList& lessons) = 0;
    // The tablet list starts the workout with these steps.
    virtual void viewAddedDismissWithRealTimeLessons(
        const std::vector<RealtimeTimedLesson>& lessons) = 0;
    virtual void viewAddedDidClose() {}
};

// The chosen entries in a table kept in editing mode: delete, reorder and minutes per row; the
// count and total; the start that turns the entries into the player's steps.
class ViewAddedExercisesViewController : public BaseViewController,
                                         public ViewAddedCellDelegate,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
  public:
    static constexpr const char* kAddedColor = "#169371";
    static constexpr const char* kAddedLessonKey = "txt_addedLesson";
    static constexpr const char* kLessonsTimeKey = "txt_lessonsTime";
    static constexpr const char* kBeginKey = "txt_beginTraining";

    // The player's steps and the exercises to download for a list.
    struct Workout {
        std::vector<RealtimeTimedLesson> steps;
        std::vector<FitnessLesson> exercises;
    };

    ViewAddedExercisesViewController(std::string nibName, const ChosenList& lessons);
    std::string className() const override { return "ViewAddedExercisesViewController"; }

    // Each entry's exercises in id order, each a step of the entry's seconds shared out by whole
    // seconds; an id without an exercise refuses the list with the player's error.
    static base::Result<Workout> workoutForLessons(const ChosenList& lessons);
    // "HH:mm:ss", hours past 24 included.
    static std::string totalTimeText(std::uint64_t seconds);

    std::weak_ptr<ViewAddedDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ViewAddedDelegate> d) { delegate_ = std::move(d); }
    const ChosenList& lessons() const { return lessons_; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void buttonTouchDown();
    void buttonTouchCancel();
    virtual gfx::Font fontForLessonCount() const;
    void updateAddedLessons();
    virtual void subClassMethod() {}
    void didSave();
    void didBegin();
    virtual void goToReatimeViewControllerWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) = 0;
    virtual std::string cellNibName() const = 0;
    void updateCellForEdit(bool editable);

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    bool canMoveRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void moveRowAtIndexPath(ui::TableView&, const ui::IndexPath& from,
                            const ui::IndexPath& to) override;
    ui::TableViewEditingStyle editingStyleForRowAtIndexPath(ui::TableView&,
                                                            const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void addedLessonCelliPhoneDidEndEditingWithSeconds(ViewAddedCell& cell,
                                                       std::uint64_t seconds) override;
    void addedLessonCelliPhoneDidBeginEditing(ViewAddedCell& cell) override;
    void addedLessonCelliPhoneDidDelete(ViewAddedCell& cell) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::SpanLabel>& lbLessonsCount() const { return lbLessonsCount_; }
    const std::shared_ptr<ui::SpanLabel>& lbLessonsTime() const { return lbLessonsTime_; }
    const std::shared_ptr<ui::Button>& btnSaveWorkout() const { return btnSaveWorkout_; }

  protected:
    std::shared_ptr<ui::Button> btnBegin_;
    std::shared_ptr<ui::Label> lbBegin_;
    std::shared_ptr<ui::ImageView> imageStart_;

  private:
    std::optional<ui::IndexPath> rowOf(ViewAddedCell& cell);
    void tellDelegate();

    std::weak_ptr<ViewAddedDelegate> delegate_;
    ChosenList lessons_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::SpanLabel> lbLessonsCount_;
    std::shared_ptr<ui::SpanLabel> lbLessonsTime_;
    std::shared_ptr<ui::Button> btnSaveWorkout_;
};

// Pushed on the catalogue's stack; pushes the player itself.
class ViewAddedExercisesViewController_iPhone : public ViewAddedExercisesViewController {
  public:
    static constexpr const char* kClassName = "ViewAddedExercisesViewController_iPhone";
    static std::shared_ptr<ViewAddedExercisesViewController_iPhone> create(
        const std::string& nibName, const ChosenList& lessons);
    using ViewAddedExercisesViewController::ViewAddedExercisesViewController;
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    gfx::Font fontForLessonCount() const override;
    std::string cellNibName() const override { return "ViewAddedCell_iPhone"; }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 70;
    }
    void goToReatimeViewControllerWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) override;
};

// A panel over the tablet catalogue; hands the steps to the catalogue.
class ViewAddedExercisesViewController_iPad : public ViewAddedExercisesViewController {
  public:
    static constexpr const char* kClassName = "ViewAddedExercisesViewController_iPad";
    static std::shared_ptr<ViewAddedExercisesViewController_iPad> create(const std::string& nibName,
                                                                         const ChosenList& lessons);
    using ViewAddedExercisesViewController::ViewAddedExercisesViewController;
    std::string className() const override { return kClassName; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    // The list ends on a whole row above the start button, upright and turned.
    void viewWillLayoutSubviews() override;
    gfx::Font fontForLessonCount() const override;
    std::string cellNibName() const override { return "ViewAddedCell_iPad"; }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 80;
    }
    void goToReatimeViewControllerWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) override;
    void didClose();

    const std::shared_ptr<ui::Button>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::Label>& lbTopFon() const { return lbTopFon_; }
    const std::shared_ptr<ui::Label>& lbCornet() const { return lbCornet_; }

  private:
    std::shared_ptr<ui::Button> backgroundView_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::Label> lbTitle_;
    std::shared_ptr<ui::Label> lbTopFon_;
    std::shared_ptr<ui::Label> lbCornet_;
    std::shared_ptr<ui::Button> btnStart_;
    std::shared_ptr<ui::Label> lbStart_;
};

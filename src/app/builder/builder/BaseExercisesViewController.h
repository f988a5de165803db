/*
 * Shows ready table lessons one zone at a time and lets a person gather them into a chosen list,
 * through a shared base class with a phone and a tablet form. The base is at once the table's data
 * source and delegate, the cells' delegate and the chosen-list screen's delegate, so taps on rows
 * and edits made on that screen come back to the object that holds both lists. The subclasses
 * override its hooks to decide how a zone is picked and where a lesson's detail and the chosen
 * list appear.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/builder/builder/BaseExercisesCell.h"
#include "app/builder/builder/ViewAddedExercisesViewController.h"
#include "app/core/TableLesson.h"
#include "app/look/BaseViewController.h"
#include "app/look/JOVMenu.h"
#include "platform/ui/TableView.h"

// Used here only inside a shared_ptr, which accepts an incomplete type, so the full header is not
// needed.
class ExerciseViewController_iPad;

namespace ui {
class Button;
class ImageView;
class Label;
class SpanLabel;
}  // namespace ui

// The builder's catalogue: the table lessons of one zone (0 upper body, 1 abdomen, 2 thighs),
// an add mark per row, and the count and total of the chosen list, which the chosen-list screen
// edits. Nothing is saved.
class BaseExercisesViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public BaseExercisesCellDelegate,
                                    public ViewAddedDelegate {
  public:
    static constexpr const char* kAddedColor = "#169371";
    static constexpr const char* kCellLineColor = "#e9e9ec";
    static constexpr const char* kUpperBodyKey = "txt_upperBody";
    static constexpr const char* kAbdomenKey = "txt_abdomen";
    static constexpr const char* kThighsKey = "txt_thighs";
    static constexpr const char* kViewAddedKey = "txt_viewAdded";
    static constexpr const char* kLessonsTimeKey = "txt_lessonsTime";

    using BaseViewController::BaseViewController;
    std::string className() const override { return "BaseExercisesViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    // The phone answers 18 and the tablet 12, so 10 holds only for a subclass that does not
    // override it.
    virtual double lessonCategoryFontSize() const { return 10; }
    virtual void updateLessonsWithCategory(std::uint32_t category);
    void updateAddedLessons();
    // An empty hook that neither the phone nor the tablet class below overrides.
    virtual void subClassMethod() {}
    virtual void didViewLessons() {}
    virtual void didChangeCategory(const std::shared_ptr<ui::View>& /*sender*/) {}
    void didSelectLessonAtIndex(std::size_t index);
    virtual void showTableLesson(const TableLesson& /*lesson*/) {}
    void onAddLessonAtIndex(std::size_t index);
    void onRemoveLessonAtIndex(std::size_t index);
    // Pure virtual, so the base cannot be created by itself: each form has to name its own cell
    // layout.
    virtual std::string cellNibName() const = 0;

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    void accessoryButtonTappedForRowWithIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void onAdd(BaseExercisesCell& cell) override;
    // The chosen-list screen sends its whole list after a move, a delete or a time edit, not just
    // the change, so the rows need no matching up here.
    void viewAddedLessonsUpdateSelectedLessons(const ChosenList& lessons) override;
    // Empty for the phone, whose chosen-list screen pushes the player itself. The tablet panel
    // hands its steps to its delegate instead, so the tablet class overrides this.
    void viewAddedDismissWithRealTimeLessons(const std::vector<RealtimeTimedLesson>&) override {}

    std::uint32_t currentCategory() const { return currentCategory_; }
    // A reference to the member itself, not a copy: it must not outlive the controller, and a
    // later change of the list shows through it.
    const std::vector<TableLesson>& lessons() const { return lessons_; }
    const ChosenList& selectedLessons() const { return selectedLessons_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Label>& lbLessonsCount() const { return lbLessonsCount_; }
    const std::shared_ptr<ui::SpanLabel>& lbLessonsTime() const { return lbLessonsTime_; }
    const std::shared_ptr<ui::Label>& lbCurrentCategory() const { return lbCurrentCategory_; }
    const std::shared_ptr<ui::ImageView>& imageArrow() const { return imageArrow_; }

  protected:
    // These stay null until the layout has been bound, so code that runs earlier cannot use them.
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Label> lbLessonsCount_;
    std::shared_ptr<ui::SpanLabel> lbLessonsTime_;
    std::shared_ptr<ui::Label> lbCurrentCategory_;
    std::shared_ptr<ui::Label> lbViewAdded_;
    std::shared_ptr<ui::Button> btnCurrentCategory_;
    std::shared_ptr<ui::ImageView> imageArrow_;

  private:
    // Starts on zone 0, the upper body.
    std::uint32_t currentCategory_ = 0;
    std::vector<TableLesson> lessons_;
    // Kept apart from lessons_, which has the rows of one zone: a row number in one list means
    // nothing in the other.
    ChosenList selectedLessons_;
};

// Phone: the zone in a drop-down menu, detail and chosen list pushed as screens.
class BaseExercisesViewController_iPhone : public BaseExercisesViewController,
                                           public JOVMenuDelegate {
  public:
    static constexpr const char* kClassName = "BaseExercisesViewController_iPhone";
    static constexpr const char* kArrowClosed = "6_0_CreateProgram_3_list_arrow_inactive@2x.png";
    static constexpr const char* kArrowOpen = "6_0_CreateProgram_3_list_arrow_active@2x.png";

    // The layout name takes "_5" or "_4".
    static std::shared_ptr<BaseExercisesViewController_iPhone> create(const std::string& nibName);
    using BaseExercisesViewController::BaseExercisesViewController;
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    // The list ends on a whole row above the chosen list's bar, at each size the view takes.
    void viewWillLayoutSubviews() override;
    // The shared menu leaves with the screen: it would stay over whatever comes next.
    void viewWillDisappear(bool animated) override;
    void updateLessonsWithCategory(std::uint32_t category) override;
    double lessonCategoryFontSize() const override { return 18; }
    void didChangeCategory(const std::shared_ptr<ui::View>& sender) override;
    std::string cellNibName() const override { return "BaseExercisesCell_iPhone"; }
    // The same for each row, so five rows take 350.
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 70;
    }
    void didViewLessons() override;
    void showTableLesson(const TableLesson& lesson) override;
    // The menu reports the choice by its text, not by a zone number, so two zones with the same
    // text could not be told apart.
    void menuItemSelected(const std::string& text) override;
    void topViewWilDidBack();
};

// Tablet: three zone buttons, the detail beside the table and the chosen list as a panel.
class BaseExercisesViewController_iPad : public BaseExercisesViewController {
  public:
    static constexpr const char* kClassName = "BaseExercisesViewController_iPad";
    static constexpr double kFadeSeconds = 0.5;

    static std::shared_ptr<BaseExercisesViewController_iPad> create(const std::string& nibName);
    using BaseExercisesViewController::BaseExercisesViewController;
    std::string className() const override { return kClassName; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    double lessonCategoryFontSize() const override { return 12; }
    std::string cellNibName() const override { return "BaseExercisesCell_iPad"; }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 80;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didViewLessons() override;
    void didChangeCategory(const std::shared_ptr<ui::View>& sender) override;
    void showTableLesson(const TableLesson& lesson) override;
    void updateLessonsWithCategory(std::uint32_t category) override;
    // The detail and the chosen list follow the view's final size (and each later one).
    void viewWillLayoutSubviews() override;
    // Called when the panel is closed, and also when a workout starts. In that second case
    // viewAddedDismissWithRealTimeLessons comes first, so the steps have arrived before the panel
    // is told to go.
    void viewAddedDidClose() override;
    void viewAddedDismissWithRealTimeLessons(
        const std::vector<RealtimeTimedLesson>& lessons) override;

    const std::shared_ptr<ExerciseViewController_iPad>& exerciseView() const {
        return exerciseView_;
    }
    const std::shared_ptr<ViewAddedExercisesViewController_iPad>& viewAddedView() const {
        return viewAddedView_;
    }

  private:
    void clearDetail();
    void placeDetail();

    std::shared_ptr<ExerciseViewController_iPad> exerciseView_;
    // The detail's content height as laid out, before a short room shrinks its picture.
    double detailContentHeight_ = 0;
    std::shared_ptr<ViewAddedExercisesViewController_iPad> viewAddedView_;
    // Three parallel arrays with one slot for each zone, 0 to 2. A std::array index is not
    // checked, so a larger number would read past the end.
    std::array<std::shared_ptr<ui::Button>, 3> buttons_;
    std::array<std::shared_ptr<ui::Label>, 3> titles_;
    std::array<std::shared_ptr<ui::Label>, 3> corners_;
};

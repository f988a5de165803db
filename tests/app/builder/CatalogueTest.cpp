/*
 * Checks the exercise catalogue on phone and tablet: choosing a zone, adding lessons to the chosen
 * list, and opening a lesson's detail or that list. The tests call the screen's own handlers or
 * tap through the driver, let time run with settle(), and then read labels, images and the
 * navigation stack. The phone pushes its next screens, while the tablet keeps the detail and the
 * chosen list's panel inside its own view. The device must be chosen before a screen is created
 * and shown, since layout name and window size follow from it.
 */
#include <gtest/gtest.h>

#include <set>

#include "BuilderFixture.h"
#include "app/builder/builder/BaseExercisesViewController.h"
#include "app/core/TableLesson.h"
#include "app/look/JOVMenu.h"
#include "app/look/UIColorCustomColor.h"
#include "app/workouts/ExerciseViewController.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SpanLabel.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace {

using buildertest::BuilderFixture;

const gfx::Color kGreen = UIColorCustomColor::colorWithHex("#169371");
const gfx::Color kBlack = UIColorCustomColor::textLikeBlackColor();

class Catalogue : public BuilderFixture {
  protected:
    std::shared_ptr<BaseExercisesViewController_iPhone> openPhone() {
        auto screen =
            BaseExercisesViewController_iPhone::create("BaseExercisesViewController_iPhone");
        show(screen);
        return screen;
    }
    // Gives null when the table has no such cell for the row, because the cast of a null or
    // foreign view is null.
    std::shared_ptr<BaseExercisesCell> row(BaseExercisesViewController& screen, int index) {
        return std::dynamic_pointer_cast<BaseExercisesCell>(
            screen.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(index, 0)));
    }
    // The time label is built of styled pieces, and the digits are the first piece styled
    // "number". Without one the result is empty, which no expected time equals.
    static std::string total(const BaseExercisesViewController& screen) {
        for (const auto& piece : screen.lbLessonsTime()->pieces())
            if (piece.style == "number") return piece.text;
        return "";
    }
    static gfx::Color totalColor(const BaseExercisesViewController& screen) {
        return screen.lbLessonsTime()->style("number")->color;
    }
};

TEST_F(Catalogue, FreshScreenShowsZoneZeroAndAnEmptyChosenList) {
    auto screen = openPhone();
    EXPECT_EQ(screen->currentCategory(), 0u);
    EXPECT_EQ(screen->lbCurrentCategory()->text(), "upper body");
    EXPECT_EQ(screen->lbLessonsCount()->text(), "0");
    EXPECT_EQ(total(*screen), "00:00:00");
    EXPECT_EQ(screen->lbLessonsCount()->textColor(), kBlack);
    EXPECT_EQ(totalColor(*screen), kBlack);
    EXPECT_FALSE(screen->lessons().empty());
}

TEST_F(Catalogue, EachZoneShowsOnlyItsStoredCategoryByTitle) {
    auto screen = openPhone();
    // Zone numbers and stored categories differ by two: zone 0 holds the lessons stored under "2",
    // zone 1 those under "3".
    const std::pair<std::uint32_t, std::string> zones[] = {{0, "2"}, {1, "3"}, {2, "4"}};
    for (const auto& [zone, stored] : zones) {
        SCOPED_TRACE(zone);
        screen->updateLessonsWithCategory(zone);
        ASSERT_FALSE(screen->lessons().empty());
        for (const auto& lesson : screen->lessons()) EXPECT_EQ(lesson.category(), stored);
        EXPECT_TRUE(std::is_sorted(
            screen->lessons().begin(), screen->lessons().end(),
            [](const auto& a, const auto& b) { return a.lessonTitle() < b.lessonTitle(); }));
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0),
                  static_cast<int>(screen->lessons().size()));
    }
    // The argument is a zone and not a stored category: "3" is what zone 1 stores, yet zone 3 has
    // no lessons.
    EXPECT_TRUE(TableLesson::tableLessonsByCategory(3, true).empty());
}

TEST_F(Catalogue, AddingTwiceAndAcrossZonesKeepsEveryEntry) {
    auto screen = openPhone();
    // Copied now, because lessons() holds another zone's lessons once the category changes below.
    const TableLesson first = screen->lessons().at(0);
    screen->onAddLessonAtIndex(0);
    screen->onAddLessonAtIndex(0);
    ASSERT_EQ(screen->selectedLessons().size(), 2u);
    EXPECT_EQ(screen->lbLessonsCount()->text(), "2");
    // Both entries count in full: a lesson of 90 seconds added twice must read as 180 seconds,
    // "00:03:00".
    EXPECT_EQ(total(*screen), ViewAddedExercisesViewController::totalTimeText(
                                  2 * static_cast<std::uint64_t>(first.lessonTimeInSec())));
    EXPECT_EQ(screen->lbLessonsCount()->textColor(), kGreen);
    EXPECT_EQ(totalColor(*screen), kGreen);

    screen->updateLessonsWithCategory(1);
    // Index 0 now means the first lesson of zone 1, and the two entries from zone 0 stay in front
    // of it.
    screen->onAddLessonAtIndex(0);
    ASSERT_EQ(screen->selectedLessons().size(), 3u);
    EXPECT_EQ(screen->selectedLessons()[0]->tableLesson(), first);
    EXPECT_EQ(screen->selectedLessons()[2]->tableLesson(), screen->lessons().at(0));

    // The chosen list reports back through this call. It replaces the whole selection, so an empty
    // list takes count and colours back to their start.
    screen->viewAddedLessonsUpdateSelectedLessons({});
    EXPECT_EQ(screen->lbLessonsCount()->text(), "0");
    EXPECT_EQ(screen->lbLessonsCount()->textColor(), kBlack);
    EXPECT_EQ(totalColor(*screen), kBlack);
}

TEST_F(Catalogue, AddControlFlashesForAFifthOfASecondWhileTheCountRisesAtOnce) {
    auto screen = openPhone();
    auto cell = row(*screen, 0);
    ASSERT_TRUE(cell);
    // Kept before the first add, because didAdd swaps the image for the length of the flash.
    auto plus = cell->imagePlus()->image();
    cell->didAdd();
    EXPECT_EQ(screen->lbLessonsCount()->text(), "1");
    EXPECT_EQ(cell->fitnessTitle()->textColor(), kGreen);
    EXPECT_NE(cell->imagePlus()->image(), plus);
    // Reused for another lesson meanwhile: the pending flash still ends harmlessly.
    cell->updateWithFitnessLesson(screen->lessons().at(1));
    // A second flash starts while the first is pending. At 0.15 seconds the title is still green;
    // at 0.15 + 0.1 = 0.25 the fifth of a second is over, and title and image must be back to
    // normal although two flashes overlapped.
    cell->didAdd();
    settle(0.15);
    EXPECT_EQ(cell->fitnessTitle()->textColor(), kGreen);
    settle(0.1);
    EXPECT_EQ(cell->fitnessTitle()->textColor(), kBlack);
    EXPECT_EQ(cell->imagePlus()->image(), plus);
    EXPECT_EQ(screen->lbLessonsCount()->text(), "2");
}

TEST_F(Catalogue, AddControlOfARowIsReachedByItsTitle) {
    auto screen = openPhone();
    const std::string title = row(*screen, 0)->fitnessTitle()->text();
    ASSERT_TRUE(driver.tap("add " + title));
    EXPECT_EQ(screen->selectedLessons().size(), 1u);
}

TEST_F(Catalogue, TotalsOfADayAndMoreShowAsHours) {
    // Hours run on past a day instead of starting again at zero: 119880 seconds are 33 hours
    // (118800) and 18 minutes (1080), shown as "33:18:00".
    const std::pair<std::uint64_t, std::string> cases[] = {{0, "00:00:00"},
                                                           {3600, "01:00:00"},
                                                           {86399, "23:59:59"},
                                                           {86400, "24:00:00"},
                                                           {119880, "33:18:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ViewAddedExercisesViewController::totalTimeText(seconds), text) << seconds;
}

TEST_F(Catalogue, LayoutNameFollowsThePhoneHeight) {
    const std::pair<double, std::string> cases[] = {{568, "BaseExercisesViewController_iPhone_5"},
                                                    {480, "BaseExercisesViewController_iPhone_4"}};
    for (const auto& [height, name] : cases) {
        // The layout name is picked inside create(), so the height has to be set first.
        ui::Device::current().setPhone(height);
        EXPECT_EQ(BaseExercisesViewController_iPhone::create("BaseExercisesViewController_iPhone")
                      ->nibName(),
                  name);
    }
    ui::Device::current().setPad();
    EXPECT_EQ(
        BaseExercisesViewController_iPad::create("BaseExercisesViewController_iPad")->nibName(),
        "BaseExercisesViewController_iPad");
}

// On both phones the list under the navigation bar ends on a whole row above the chosen list's
// bar (on the shorter one the rows that do not fit scroll into view).
TEST_F(Catalogue, TheListEndsOnAWholeRowAboveTheChosenListBar) {
    for (const double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        ui::Device::current().setPhone(height);
        auto screen = openPhone();
        window->layoutIfNeeded();
        auto table = screen->tableView();
        const gfx::Rect frame = table->frame();
        const double bar = screen->lbLessonsCount()->frame().minY();
        EXPECT_LE(frame.maxY(), bar);
        // Together with the check above this keeps the table's foot within 70 points of the bar,
        // so an overly short table fails too.
        EXPECT_GT(frame.maxY(), bar - 70) << "no more than a row's gap";
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            // Row rects are measured from the table's top with nothing scrolled, so frame.height()
            // is the visible foot. A row fails only if it starts above the foot and ends below it:
            // with a foot at 350, a row from 280 to 350 or from 350 to 420 passes, and one from
            // 320 to 390 fails.
            const gfx::Rect r = table->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
            EXPECT_FALSE(r.minY() < frame.height() && r.maxY() > frame.height()) << row;
        }
    }
}

TEST_F(Catalogue, PhoneMenuPickClosesWithTheArrowClosedAndCancelLeavesItOpen) {
    auto screen = openPhone();
    auto closed = gfx::Image::named(BaseExercisesViewController_iPhone::kArrowClosed);
    auto open = gfx::Image::named(BaseExercisesViewController_iPhone::kArrowOpen);
    // The phone needs no sender here: the call opens the menu, and the zone changes only when an
    // item is picked.
    screen->didChangeCategory(nullptr);
    settle();
    ASSERT_TRUE(JOVMenu::isActivated());
    EXPECT_EQ(screen->imageArrow()->image(), open);
    ASSERT_EQ(JOVMenu::sharedView()->menuItems().size(), 3u);
    ASSERT_TRUE(driver.tap("abdomen"));
    settle();
    EXPECT_FALSE(JOVMenu::isActivated());
    EXPECT_EQ(screen->currentCategory(), 1u);
    EXPECT_EQ(screen->lbCurrentCategory()->text(), "abdomen");
    EXPECT_EQ(screen->imageArrow()->image(), closed);

    screen->didChangeCategory(nullptr);
    settle();
    // Tapping beside the menu closes it without a choice: the zone stays 1 and the arrow keeps its
    // open image, unlike after a pick.
    JOVMenu::sharedView()->tappedBackground();
    settle();
    EXPECT_FALSE(JOVMenu::isActivated());
    EXPECT_EQ(screen->imageArrow()->image(), open);
    EXPECT_EQ(screen->currentCategory(), 1u);
}

TEST_F(Catalogue, TheOpenMenuLeavesWithTheScreen) {
    // The catalogue needs a screen under it, because the root of a navigation stack cannot be
    // popped.
    auto home = std::make_shared<ui::ViewController>();
    show(home);
    auto screen = BaseExercisesViewController_iPhone::create("BaseExercisesViewController_iPhone");
    nav->pushViewController(screen, false);
    settle();
    screen->didChangeCategory(nullptr);
    settle();
    ASSERT_TRUE(JOVMenu::isActivated());
    nav->popViewControllerAnimated(true);
    settle();
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_FALSE(JOVMenu::isActivated());
    // The menu is one shared view, so it must also have left the view tree and not just be marked
    // inactive.
    EXPECT_FALSE(JOVMenu::sharedView()->superview());
    EXPECT_EQ(screen->imageArrow()->image(),
              gfx::Image::named(BaseExercisesViewController_iPhone::kArrowClosed));
}

TEST_F(Catalogue, APressedRowShowsTheLightSelectedBackground) {
    auto screen = openPhone();
    auto cell = row(*screen, 0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->selectedBackgroundView());
    EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(),
              UIColorCustomColor::colorWithHex("#e9e9ec"));
    cell->setHighlighted(true);
    EXPECT_EQ(cell->selectedBackgroundView()->superview(), cell);
    cell->setHighlighted(false);
}

TEST_F(Catalogue, PhonePushesTheDetailAndTheChosenListOnlyWhenItHoldsEntries) {
    auto screen = openPhone();
    screen->didViewLessons();
    settle();
    EXPECT_EQ(nav->topViewController(), screen);
    screen->onAddLessonAtIndex(0);
    screen->didViewLessons();
    settle();
    auto list = std::dynamic_pointer_cast<ViewAddedExercisesViewController_iPhone>(
        nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->lessons().size(), 1u);
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(driver.tap(row(*screen, 1)));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ExerciseViewController_iPhone>(nav->topViewController()));
}

class TabletCatalogue : public Catalogue {
  protected:
    std::shared_ptr<BaseExercisesViewController_iPad> openTablet() {
        ui::Device::current().setPad();
        auto screen = BaseExercisesViewController_iPad::create("BaseExercisesViewController_iPad");
        show(screen);
        return screen;
    }
};

TEST_F(TabletCatalogue, FirstLessonShowsAndIsSelectedAtLoad) {
    auto screen = openTablet();
    ASSERT_TRUE(screen->exerciseView());
    EXPECT_EQ(*screen->exerciseView()->tableLesson(), screen->lessons().at(0));
    EXPECT_EQ(screen->tableView()->indexPathForSelectedRow(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(screen->exerciseView()->view()->frame().x(), screen->tableView()->frame().width());

    // Held so the old detail stays alive: its address cannot be reused by the new one, and its
    // view can still be asked for a parent.
    auto before = screen->exerciseView();
    // On the tablet the zone is taken from the sender's tag, so the view tagged 2 selects zone 2.
    screen->didChangeCategory(screen->view()->viewWithTag(2));
    EXPECT_EQ(screen->currentCategory(), 2u);
    ASSERT_TRUE(screen->exerciseView());
    EXPECT_NE(screen->exerciseView(), before);
    EXPECT_FALSE(before->view()->superview());
    EXPECT_EQ(*screen->exerciseView()->tableLesson(), screen->lessons().at(0));
}

// The detail sits right of the table down to the table's foot, in the view's final size and after
// a turn: the chosen-list control stays free, and the detail's own views fit its width.
TEST_F(TabletCatalogue, TheDetailLeavesTheChosenListFreeAndFitsItsRoom) {
    auto screen = openTablet();
    ui::TestDriver driver;
    // Turn 0 is the first upright layout, turn 1 landscape, turn 2 upright again, so a size that
    // does not come back is caught.
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn == 1 ? "landscape" : "portrait");
        if (turn > 0) window->rotate();
        settle();
        window->layoutIfNeeded();
        ASSERT_TRUE(screen->exerciseView());
        auto detail = screen->exerciseView()->view();
        const gfx::Rect frame = detail->frame();
        const gfx::Rect table = screen->tableView()->frame();
        EXPECT_EQ(frame.x(), table.width());
        EXPECT_EQ(frame.y(), 60);
        EXPECT_EQ(frame.maxX(), screen->view()->bounds().width());
        EXPECT_EQ(frame.maxY(), table.maxY());
        auto chosen = driver.find("chosen list");
        ASSERT_TRUE(chosen);
        EXPECT_FALSE(driver.coverOf(chosen)) << driver.coverOf(chosen)->className();
        // Nothing of the detail lies under the bar below it; the zone tabs share the width.
        EXPECT_EQ(driver.layoutFaults(screen->view()), std::vector<std::string>{});
        const double width = screen->view()->bounds().width();
        // Each tab takes a third of the width. At 1024 points that is 341.33, so half a point is
        // allowed for rounding to whole points.
        for (const char* tab : {"btnUpperBody", "btnAbdomen", "btnThings"}) {
            auto button = driver.findByOutlet(tab);
            ASSERT_TRUE(button) << tab;
            EXPECT_NEAR(button->frame().width(), width / 3, 0.5) << tab;
        }
        EXPECT_NEAR(driver.findByOutlet("btnThings")->frame().maxX(), width, 0.5);
        // Walks the detail's views with a stack of pending ones. A hidden view is dropped with all
        // below it; each other view is measured in the detail's coordinates, since its own frame
        // counts only from its parent.
        std::vector<std::shared_ptr<ui::View>> pending = detail->subviews();
        while (!pending.empty()) {
            auto v = pending.back();
            pending.pop_back();
            if (!v->isVisibleOnScreen()) continue;
            for (const auto& sub : v->subviews()) pending.push_back(sub);
            const gfx::Rect inDetail = v->convertRectToView(v->bounds(), detail.get());
            EXPECT_LE(inDetail.maxX(), frame.width() + 0.5) << v->outletName();
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v))
                EXPECT_FALSE(ui::TestDriver::cutsText(*label)) << label->text();
        }
    }
}

TEST_F(TabletCatalogue, ZoneWithoutLessonsClearsTheDetail) {
    auto screen = openTablet();
    // The zone is emptied while zone 0 is shown, so the update has to read the lessons afresh and
    // then drop the detail that was open.
    for (auto& lesson : TableLesson::tableLessonsByCategory(2, true))
        CrManagedObject::deleteObject(lesson);
    screen->updateLessonsWithCategory(2);
    EXPECT_TRUE(screen->lessons().empty());
    EXPECT_FALSE(screen->exerciseView());
}

// The chosen list's panel ends its list on a whole row above the start button, upright and
// turned, and after turning back; the rows that do not fit scroll into view.
TEST_F(TabletCatalogue, TheChosenListPanelEndsOnAWholeRowAboveStart) {
    auto screen = openTablet();
    // Rows 0, 1, 2, 0, 1, 2, 0 are added: seven entries from three lessons, since duplicates are
    // kept.
    for (int i = 0; i < 7; ++i) screen->onAddLessonAtIndex(std::size_t(i % 3));
    screen->didViewLessons();
    settle(BaseExercisesViewController_iPad::kFadeSeconds);
    auto panel = screen->viewAddedView();
    ASSERT_TRUE(panel);
    // This driver searches only the panel's view, so a start button elsewhere cannot be found
    // instead.
    auto start = ui::TestDriver(panel->view()).findByOutlet("btnStart");
    ASSERT_TRUE(start);
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn % 2 ? "landscape" : "portrait");
        if (turn > 0) window->rotate();
        settle();
        window->layoutIfNeeded();
        auto table = panel->tableView();
        const gfx::Rect frame = table->frame();
        EXPECT_LE(frame.maxY(), start->frame().minY());
        EXPECT_GT(frame.maxY(), start->frame().minY() - 80) << "no more than a row's gap";
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const gfx::Rect r = table->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
            EXPECT_FALSE(r.minY() < frame.height() && r.maxY() > frame.height()) << row;
        }
    }
}

TEST_F(TabletCatalogue, OpeningTheChosenListTwiceLeavesOnePanel) {
    auto screen = openTablet();
    screen->onAddLessonAtIndex(0);
    screen->didViewLessons();
    auto first = screen->viewAddedView();
    ASSERT_TRUE(first);
    settle(BaseExercisesViewController_iPad::kFadeSeconds);
    EXPECT_EQ(first->view()->alpha(), 1);
    EXPECT_EQ(first->view()->superview(), screen->view());
    screen->onAddLessonAtIndex(1);
    screen->didViewLessons();
    ASSERT_NE(screen->viewAddedView(), first);
    // No time has passed since the second opening, so the old panel has to leave at once and not
    // after a fade.
    EXPECT_FALSE(first->view()->superview());
    EXPECT_EQ(screen->viewAddedView()->lessons().size(), 2u);
    screen->viewAddedDidClose();
    EXPECT_FALSE(screen->viewAddedView());
}

}  // namespace

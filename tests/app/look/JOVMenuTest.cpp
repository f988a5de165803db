/*
 * Exercises the drop-down menu, a single shared view reached through static calls, by adding rows,
 * showing it, touching it and reading what its delegate was told. Showing and dismissing set the
 * final state at once, while the visible movement, the removal from the window and the "activated"
 * and "cancelled" calls wait for the run loop. Tests therefore often check once right after an
 * action and again after settling. Because the menu outlives each test, the fixture empties it
 * before and after.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/look/JOVMenu.h"
#include "app/look/JOVMenuItem.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Keeps the calls in one list so that tests can check their order and number as well as their
// kind.
class MenuRecorder : public JOVMenuDelegate {
  public:
    // Notes whether the menu still counts as shown at the moment of the call, which cannot be
    // found out afterwards.
    void menuItemSelected(const std::string& text) override {
        calls.push_back("selected " + text + (JOVMenu::isActivated() ? " while shown" : ""));
    }
    void menuActivated() override { calls.push_back("activated"); }
    void menuCancelled() override { calls.push_back("cancelled"); }
    std::vector<std::string> calls;
};

// A phone with a 20-point status bar and the application's window, as the menu expects it.
class Menu : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 568});
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        // The shared menu may still hold rows from elsewhere, and new rows are placed below
        // existing ones, so it is emptied before a test adds its own.
        JOVMenu::clearMenu();
        JOVMenu::setDelegate(recorder);
    }
    // The order matters: settling after the dismissal lets the fade end and queued delegate calls
    // go out while window and recorder still exist, and the application is reset last.
    void TearDown() override {
        JOVMenu::dismiss();
        JOVMenu::clearMenu();
        settle();
        ui::Application::shared().reset();
    }
    // One second is well beyond the 0.2 second animations, so both they and any queued calls are
    // finished afterwards.
    static void settle() { base::RunLoop::main().advance(1); }
    // Passing a null icon makes rows with text only.
    static void addRows(const std::vector<std::string>& names) {
        for (const auto& n : names) {
            JOVMenu::addMenuItem(n, nullptr, UIColorCustomColor::myGreenColor(),
                                 UIFontMyFont::HelveticaNeue(18), gfx::Color::white());
        }
    }
    // The checked access throws for a row that does not exist, so a wrong index ends the test
    // instead of reading stray memory.
    std::shared_ptr<JOVMenuItem> row(std::size_t i) const {
        return JOVMenu::sharedView()->menuItems().at(i);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MenuRecorder> recorder = std::make_shared<MenuRecorder>();
    ui::TestDriver driver;
};

}  // namespace

TEST_F(Menu, RowsSlideInBelowTheStatusBarRegion) {
    addRows({"Arms", "Legs", "Core"});
    auto menu = JOVMenu::sharedView();
    EXPECT_EQ(menu->frame(), (gfx::Rect{0, 120, 320, 568}));
    EXPECT_TRUE(menu->clipsToBounds());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(row(i)->frame(), (gfx::Rect{0, 50.0 * i, 320, 50}));
    // Adding rows only prepares the menu; it joins the window when shown.
    EXPECT_FALSE(menu->window());

    JOVMenu::show();
    EXPECT_TRUE(JOVMenu::isActivated());
    EXPECT_EQ(window->subviews().back(), menu);
    // These are the end values, already in place although the rows are still sliding in. The
    // position visible on the way is the presentation transform.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(row(i)->transform().isIdentity());
    EXPECT_DOUBLE_EQ(menu->shadingView()->alpha(), 0.75);
    EXPECT_TRUE(recorder->calls.empty());  // queued, not sent at once
    settle();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"activated"});
    EXPECT_TRUE(driver.shows("Legs"));
}

TEST_F(Menu, DismissHidesAtOnceAndLeavesTheWindowAfterTheFade) {
    addRows({"Arms", "Legs", "Core"});
    JOVMenu::show();
    settle();
    JOVMenu::dismiss();
    EXPECT_FALSE(JOVMenu::isActivated());
    // Row i sits at 50 * i and is moved by -50 * (i + 2), so the offsets are -100, -150 and -200
    // and each row ends with its top at -100. That is wholly above the menu's own top edge, where
    // clipping hides it.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(row(i)->transform().ty, -50.0 * double(i + 2));
    EXPECT_DOUBLE_EQ(JOVMenu::sharedView()->shadingView()->alpha(), 0);
    // The menu has to stay in the window until the fade is over, or there would be nothing left to
    // animate.
    EXPECT_TRUE(JOVMenu::sharedView()->window());
    base::RunLoop::main().advance(0.2);
    EXPECT_FALSE(JOVMenu::sharedView()->window());
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"activated"});  // dismissing says nothing
}

// The rows slide in easing out and leave easing in; the shading fades in with the rows and out
// evenly.
TEST_F(Menu, RowsAndShadingMoveAlongTheirCurves) {
    addRows({"Arms", "Legs", "Core"});
    auto shading = JOVMenu::sharedView()->shadingView();
    JOVMenu::show();
    base::RunLoop::main().advance(0.1);  // half way
    const double easeOut = ui::View::curveProgress(ui::AnimationCurve::EaseOut, 0.5);
    // Linear progress would be 0.5 here, so this makes sure the comparisons below can tell an
    // eased movement from an even one.
    EXPECT_GT(easeOut, 0.6);
    // The part of the offset still to go is 1 - easeOut. With a progress of 0.7, for example, the
    // first row would be at -100 * 0.3 = -30.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(row(i)->presentationTransform().ty, -50.0 * double(i + 2) * (1 - easeOut),
                    1e-6);
    EXPECT_NEAR(shading->presentationAlpha(), 0.75 * easeOut, 1e-6);
    settle();

    JOVMenu::dismiss();
    base::RunLoop::main().advance(0.1);
    const double easeIn = ui::View::curveProgress(ui::AnimationCurve::EaseIn, 0.5);
    EXPECT_LT(easeIn, 0.4);
    // On the way out the offset grows from zero, so it is multiplied by the progress itself and
    // not by what remains.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(row(i)->presentationTransform().ty, -50.0 * double(i + 2) * easeIn, 1e-6);
    // The shading fades evenly, so half the time leaves half of 0.75, which is 0.375.
    EXPECT_NEAR(shading->presentationAlpha(), 0.75 * 0.5, 1e-6);
    settle();
}

TEST_F(Menu, TapBesideTheRowsCancels) {
    addRows({"Arms", "Legs", "Core"});
    JOVMenu::show();
    settle();
    // Drops the "activated" call, so that the list holds only what the tap causes.
    recorder->calls.clear();
    // Below the last row: the shading.
    ASSERT_TRUE(driver.tapAt({160, 120 + 200}));
    // Three rows reach down to 150 within the menu and the tap lands at 200, so the shading gets
    // it. The menu counts as hidden at once, but the delegate hears "cancelled" only when the run
    // loop runs.
    EXPECT_FALSE(JOVMenu::isActivated());
    EXPECT_TRUE(recorder->calls.empty());
    settle();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"cancelled"});
    EXPECT_FALSE(JOVMenu::sharedView()->window());
}

TEST_F(Menu, TapOnARowChoosesItThenHides) {
    addRows({"Arms", "Legs", "Core"});
    JOVMenu::show();
    settle();
    recorder->calls.clear();
    ASSERT_TRUE(driver.tap("Legs"));
    // There is no settling before this check: unlike the other two calls, a selection is reported
    // directly, and before the menu is dismissed.
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"selected Legs while shown"});
    EXPECT_FALSE(JOVMenu::isActivated());
    EXPECT_FALSE(row(1)->isSelected());
    settle();
    EXPECT_EQ(recorder->calls.size(), 1u);  // no cancel follows
}

TEST_F(Menu, FingerThatSlidesOffARowSelectsNothing) {
    addRows({"Arms", "Legs"});
    JOVMenu::show();
    settle();
    recorder->calls.clear();
    auto legs = row(1);
    // Rows are 50 high, so moving 120 down ends outside the one where the touch began. Lifting
    // there must neither choose it nor close the menu.
    ASSERT_TRUE(driver.pan(legs, {0, 120}));
    EXPECT_FALSE(legs->isSelected());
    EXPECT_DOUBLE_EQ(legs->shadingView()->alpha(), 0);
    EXPECT_TRUE(JOVMenu::isActivated());
    settle();
    EXPECT_TRUE(recorder->calls.empty());

    // Held, moved within the row and lifted there: chosen.
    legs->touchesBegan({10, 10});
    EXPECT_TRUE(legs->isSelected());
    EXPECT_DOUBLE_EQ(legs->shadingView()->alpha(), 0.5);
    // The row's shading has to be its last subview, so that it also darkens the text.
    EXPECT_EQ(legs->subviews().back(), legs->shadingView());
    // The row is 320 wide, so x = 400 is outside it. The highlight follows the finger: it goes off
    // here and comes back with the next move inside.
    legs->touchesMoved({400, 10});
    EXPECT_FALSE(legs->isSelected());
    legs->touchesMoved({30, 20});
    EXPECT_TRUE(legs->isSelected());
    legs->touchesEnded({30, 20});
    EXPECT_FALSE(legs->isSelected());
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"selected Legs while shown"});

    // A cancelled touch only clears the highlight.
    legs->touchesBegan({10, 10});
    legs->touchesCancelled();
    EXPECT_FALSE(legs->isSelected());
    // Still the one selection from before, so the cancelled touch reported nothing.
    EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(Menu, ShowingAgainMovesToTheFrontAndAnnouncesAgain) {
    addRows({"Arms"});
    JOVMenu::show();
    settle();
    // Puts another view above the menu, so that showing it again has to bring it forward.
    window->addSubview(std::make_shared<ui::View>(gfx::Rect{0, 0, 10, 10}));
    JOVMenu::show();
    EXPECT_EQ(window->subviews().back(), JOVMenu::sharedView());
    settle();
    // Showing a menu that is already up is not filtered out: each call to show announces itself
    // once.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"activated", "activated"}));
}

TEST_F(Menu, ShowingDuringTheFadeKeepsTheMenuOnScreen) {
    addRows({"Arms"});
    JOVMenu::show();
    JOVMenu::dismiss();
    // Stops in the middle of the fade, while the removal from the window is still to come.
    base::RunLoop::main().advance(0.1);
    JOVMenu::show();
    // Runs past the moment when the first dismissal would have ended; its completion must not
    // remove a menu that has been shown again.
    settle();
    EXPECT_TRUE(JOVMenu::isActivated());
    EXPECT_TRUE(JOVMenu::sharedView()->window());
}

TEST_F(Menu, ClearingStartsTheRowsAtTheTopAgain) {
    addRows({"Arms", "Legs"});
    JOVMenu::clearMenu();
    EXPECT_TRUE(JOVMenu::sharedView()->menuItems().empty());
    EXPECT_EQ(JOVMenu::sharedView()->subviews().size(), 1u);  // the shading
    addRows({"Back"});
    // Without the reset this row would follow the two removed ones, at y = 100.
    EXPECT_EQ(row(0)->frame().y(), 0);
}

TEST_F(Menu, IconAndGlyphRows) {
    auto icon = gfx::Image::filled(gfx::Color::red(), {27, 27});
    JOVMenu::addMenuItem("Arms", icon, gfx::Color::white(), UIFontMyFont::HelveticaNeue(18),
                         gfx::Color::black());
    JOVMenu::addMenuItemWithGlyph("Legs", std::string("J"), UIColorCustomColor::myOrangeColor(),
                                  UIFontMyFont::HelveticaNeue(18), UIFontMyFont::iconsFont(20));
    JOVMenu::addMenuItemWithGlyph("Core", std::string("J"), gfx::Color::white(),
                                  UIFontMyFont::HelveticaNeue(18), std::nullopt);
    ASSERT_TRUE(row(0)->icon());
    EXPECT_EQ(row(0)->icon()->frame(), (gfx::Rect{10, 10, 27, 27}));
    EXPECT_EQ(row(0)->name()->textColor(), gfx::Color::black());

    ASSERT_TRUE(row(1)->glyph());
    EXPECT_EQ(row(1)->glyph()->text(), "J");
    // The label is wider than an icon but shares its horizontal centre: -3.5 + 54 / 2 = 23.5, the
    // same as 10 + 27 / 2.
    EXPECT_EQ(row(1)->glyph()->frame(), (gfx::Rect{-3.5, 12, 54, 29}));
    EXPECT_EQ(row(1)->glyph()->textColor(), gfx::Color::white());
    // The glyph call takes no text colour, so the name gets this default and the glyph is white.
    EXPECT_EQ(row(1)->name()->textColor(), UIColorCustomColor::textLikeBlackColor());
    EXPECT_EQ(row(1)->backgroundColor(), UIColorCustomColor::myOrangeColor());

    EXPECT_FALSE(row(2)->glyph());  // no glyph font: text only
    EXPECT_EQ(row(2)->name()->text(), "Core");
}

TEST_F(Menu, WithoutANormalWindowStillMarksItselfShown) {
    addRows({"Arms"});
    // The only window is no longer at the normal level, so the menu finds none to join. It still
    // becomes active and tells its delegate.
    window->setWindowLevel(ui::Window::kLevelAlert);
    JOVMenu::show();
    EXPECT_FALSE(JOVMenu::sharedView()->window());
    EXPECT_TRUE(JOVMenu::isActivated());
    settle();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"activated"});
}

TEST_F(Menu, DelegateIsNotOwned) {
    std::weak_ptr<MenuRecorder> weak = recorder;
    recorder.reset();
    // The fixture held the last owning reference, so the recorder is gone although it is still set
    // as the delegate. Whoever sets a delegate has to keep it alive.
    EXPECT_TRUE(weak.expired());
    addRows({"Arms"});
    JOVMenu::show();
    settle();  // nobody to tell: nothing happens
    EXPECT_TRUE(JOVMenu::isActivated());
}

/*
 * Checks the download dialog by itself, with no transfer behind it. The test plays both
 * neighbours: it feeds progress values in, as a running download would, and counts the close
 * reports that come out through the delegate. The device has to be chosen before the dialog is
 * shown, because the layout file depends on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "app/core/Localization.h"
#include "app/look/MyNavigationController.h"
#include "app/look/WLMSpinnerView.h"
#include "app/workouts/DownoadingViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace {

class CountingAlertDelegate : public DownloadingAlertViewControllerViewDelegate {
  public:
    // Only counts and does not take the dialog down, so one dialog can report several closes
    // within a test.
    void downloadingAlertViewControllerDidClose() override { ++closes; }
    int closes = 0;
};

class Dialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        MyNavigationController::setup();
        WLMSpinnerView::registerClass();
    }
    // The dialog in its navigation stack on screen.
    std::shared_ptr<DownoadingViewController> show(
        const char* nib = DownoadingViewController::kIPhoneNibName) {
        auto dialog = std::make_shared<DownoadingViewController>(delegate, nib);
        // Each call replaces the window of the one before, so a test can show several dialogs in
        // turn. The clock then moves on a second before the caller reads the dialog's parts.
        window = std::make_shared<ui::Window>();
        window->setRootViewController(MyNavigationController::create(dialog));
        window->makeKeyAndVisible();
        base::RunLoop::main().advance(1);
        return dialog;
    }
    std::shared_ptr<CountingAlertDelegate> delegate = std::make_shared<CountingAlertDelegate>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(Dialog, LoadsOnEveryDeviceWithItsParts) {
    struct Case {
        const char* device;
        std::function<void()> set;
        const char* nib;
        const char* file;
    };
    // Both phones ask for the same nib name, and the screen height picks the file: 480 ends in
    // _iPhone_4 and 568 in _iPhone_5.
    std::vector<Case> cases = {
        {"phone 480", [] { ui::Device::current().setPhone(480); },
         DownoadingViewController::kIPhoneNibName, "DownoadingViewController_iPhone_4"},
        {"phone 568", [] { ui::Device::current().setPhone(568); },
         DownoadingViewController::kIPhoneNibName, "DownoadingViewController_iPhone_5"},
        {"tablet", [] { ui::Device::current().setPad(); }, DownoadingViewController::kIPadNibName,
         "DownoadingViewController_iPad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        c.set();
        auto dialog = show(c.nib);
        EXPECT_EQ(dialog->nibName(), c.file);
        ASSERT_FALSE(dialog->loadError()) << dialog->loadError()->description();
        ASSERT_TRUE(dialog->spinnerView());
        ASSERT_TRUE(dialog->lbProgress());
        ASSERT_TRUE(dialog->stopButton());
        EXPECT_EQ(dialog->title(), Localization::instance()->stringWithKey("txt_wait"));
        EXPECT_FALSE(dialog->navigationItem()->leftBarButtonItem());
        EXPECT_FALSE(dialog->navigationItem()->rightBarButtonItem());
        EXPECT_EQ(dialog->lbProgress()->text(), "0.0%");
        EXPECT_EQ(dialog->spinnerView()->wellThickness(), DownoadingViewController::kWellThickness);
        // The label sits right under the ring.
        const auto ring = dialog->spinnerView()->frame();
        EXPECT_EQ(dialog->lbProgress()->frame().y(), ring.y() + ring.height());
        EXPECT_TRUE(dialog->stopButton()->imageForState(ui::ControlState::Normal));
        EXPECT_EQ(dialog->stopButton()->subviews().size(), 1u);  // the stop mark, centred
    }
}

TEST_F(Dialog, PercentagesWithOneDecimal) {
    auto dialog = show();
    struct Case {
        float progress;
        const char* text;
    };
    // The fraction is shown times one hundred with one decimal, so 0.3333 becomes "33.3%", while
    // the ring gets the unrounded value.
    for (Case c :
         {Case{0, "0.0%"}, Case{0.25f, "25.0%"}, Case{0.3333f, "33.3%"}, Case{1, "100.0%"}}) {
        dialog->updatePercents(c.progress);
        EXPECT_EQ(dialog->lbProgress()->text(), c.text);
        EXPECT_FLOAT_EQ(float(dialog->spinnerView()->progress()), c.progress);
        EXPECT_FALSE(dialog->isIndeterminate());
    }
}

TEST_F(Dialog, UnknownLengthShowsNoFigure) {
    auto dialog = show();
    // Gives the ring a known position first, so that the loop can tell a ring left alone from one
    // set back to zero.
    dialog->updatePercents(0.5f);
    // Each of the three needs catching in its own right: NaN, for one, is neither below zero nor
    // above any limit, so a plain range comparison would miss it.
    for (float bad : {-1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        SCOPED_TRACE(bad);
        dialog->updatePercents(bad);
        EXPECT_TRUE(dialog->isIndeterminate());
        EXPECT_EQ(dialog->lbProgress()->text(), "");
        EXPECT_FLOAT_EQ(float(dialog->spinnerView()->progress()), 0.5f);  // the ring stays put
    }
    // The state without a figure is not final: the next usable value brings the text back.
    dialog->updatePercents(0.75f);
    EXPECT_FALSE(dialog->isIndeterminate());
    EXPECT_EQ(dialog->lbProgress()->text(), "75.0%");
}

TEST_F(Dialog, StopAndTheErrorAlertBothReportAClose) {
    auto dialog = show();
    ASSERT_TRUE(driver.tap(dialog->stopButton()));
    EXPECT_EQ(delegate->closes, 1);

    dialog->showError();
    auto alert = dialog->errorAlert();
    ASSERT_TRUE(alert && alert->isVisible());
    // Showing the error reports nothing yet. The count goes from 1 to 2 only when the button is
    // pressed, so whoever listens can leave the dialog up until the user has read the message.
    EXPECT_EQ(delegate->closes, 1);
    alert->clickButtonAtIndex(0);
    base::RunLoop::main().advance(1);
    EXPECT_EQ(delegate->closes, 2);
    EXPECT_FALSE(alert->isVisible());
}

}  // namespace

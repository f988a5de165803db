// The feed's drop-down: rows, choices, touches outside the rows, sliding in and out.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSFeedFilter.h"

namespace {

// Leaves the "image" key out when no name is given, so a row without a picture is tested as a
// missing key and not as a null value under that key.
base::Value item(const char* title, const char* image = nullptr) {
    base::Dictionary d{{"title", title}};
    if (image) d["image"] = image;
    return base::Value(std::move(d));
}

class FeedFilter : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        QVSocialCustomization::customization();
    }
    // Builds a new window and filter on each call, so a test can call it again after switching the
    // device. The items are set before reload(), which builds the rows from them. `changes` is not
    // cleared here and goes on collecting over several calls.
    std::shared_ptr<QVSFeedFilter> show(std::vector<base::Value> items) {
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        filter = QVSFeedFilter::create();
        filter->setItems(std::move(items));
        filter->reload();
        window->addSubview(filter);
        window->makeKeyAndVisible();
        filter->addAction(
            [this](const std::shared_ptr<ui::Control>&) {
                changes.push_back(filter->selectedIndex());
            },
            ui::ControlEvent::ValueChanged);
        driver = ui::TestDriver(window);
        return filter;
    }
    std::shared_ptr<ui::TableViewCell> cell(int row) {
        return filter->tableView()->cellForRowAtIndexPath({0, row});
    }
    std::shared_ptr<ui::ImageView> imageOf(int row) {
        return std::dynamic_pointer_cast<ui::ImageView>(
            cell(row)->contentView()->viewWithTag(QVSFeedFilter::kImageTag));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<QVSFeedFilter> filter;
    ui::TestDriver driver;
    std::vector<int> changes;
};

// The height is the row count times the row height of the device: 3 * 44 = 132 points on a phone,
// 2 * 60 = 120 on a tablet, and 0 for an empty list.
TEST_F(FeedFilter, ListIsAsTallAsItsRowsAndEmptyHasNone) {
    show({});
    EXPECT_EQ(filter->tableView()->frame().height(), 0);
    show({item("Feed"), item("New"), item("Popular")});
    EXPECT_EQ(filter->tableView()->frame().height(), 3 * 44);
    EXPECT_EQ(filter->selectedIndex(), 0);
    EXPECT_EQ(filter->currentTitle(), "Feed");

    ui::Device::current().setPad();
    show({item("Feed"), item("New")});
    EXPECT_EQ(filter->tableView()->frame().height(), 2 * 60);
}

TEST_F(FeedFilter, ChoosingARowOrTouchingOutsideSendsValueChanged) {
    show({item("Feed"), item("New"), item("Popular")});
    ASSERT_TRUE(driver.tap("Popular"));
    ASSERT_TRUE(driver.tap("Popular"));  // the chosen row again still tells
    EXPECT_EQ(filter->currentTitle(), "Popular");
    EXPECT_FALSE(cell(2)->isSelected()) << "no lasting highlight";
    EXPECT_TRUE(filter->rowChosen());
    // Below the rows: the control itself, the choice unchanged, no row chosen.
    ASSERT_TRUE(driver.tapAt({160, 400}));
    // Three entries for three touches: two taps on Popular, which is row 2, and the one outside,
    // which sends the unchanged index 2 again. The index can't tell these apart, so a listener has
    // to ask rowChosen().
    EXPECT_EQ(changes, (std::vector<int>{2, 2, 2}));
    EXPECT_FALSE(filter->rowChosen());
}

TEST_F(FeedFilter, RowImagesFollowTheItemsAlsoInReusedCells) {
    show({item("Feed", "socialImages/close"), item("New")});
    ASSERT_TRUE(imageOf(0)->image());
    EXPECT_EQ(imageOf(0)->center().x, 38);
    EXPECT_FALSE(imageOf(1)->image());

    // The two rows swap their items: row 0 loses its picture and row 1 gains one, so one reload
    // checks both directions of reuse.
    filter->setItems({item("New"), item("Feed", "socialImages/close")});
    filter->reload();
    EXPECT_FALSE(imageOf(0)->image()) << "a reused cell drops the picture it showed";
    EXPECT_TRUE(imageOf(1)->image());
}

// On a tablet every row's text starts just left of the middle, its icon to the left of it, also
// once the rows have laid out and after a reload reuses them.
TEST_F(FeedFilter, TabletRowsStartTheirTextLeftOfTheMiddleWithTheIconBeforeIt) {
    ui::Device::current().setPad();
    show({item("Feed", "socialImages/close"), item("Popular", "socialImages/close")});
    // The reload at the end of the first pass makes the second pass measure reused cells with the
    // same expectations.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first" : "reused");
        window->layoutIfNeeded();
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            const double middle = cell(row)->bounds().midX();
            const auto label = cell(row)->textLabel();
            EXPECT_EQ(label->frame().minX(), middle - 30);
            // The icon's centre lies 41 points before the text's start (71 - 30), so the two stay
            // apart as long as half the icon's width is below 41.
            EXPECT_EQ(imageOf(row)->center().x, middle - 71);
            EXPECT_LT(imageOf(row)->frame().maxX(), label->frame().minX());
        }
        filter->reload();
    }
}

TEST_F(FeedFilter, HidingSlidesTheListAboveAndShowingBringsItBack) {
    show({item("Feed"), item("New"), item("Popular")});
    filter->hideAnimated(false);
    EXPECT_EQ(filter->alpha(), 0);
    // The list moves up by its own height, 3 * 44 = 132 points, so its lower edge ends at 0.
    EXPECT_EQ(filter->tableView()->frame().minY(), -3 * 44);
    EXPECT_TRUE(filter->superview()) << "stays in place, transparent";
    filter->showAnimated(true);
    // Checked before the clock moves: an animated show sets the final alpha and frame at once.
    EXPECT_EQ(filter->alpha(), 1);
    EXPECT_EQ(filter->tableView()->frame().minY(), 0);
    // Runs the slide to its end on the shared main loop, so that it is not left pending when the
    // test finishes.
    base::RunLoop::main().advance(QVSFeedFilter::kAnimationDuration);
}

}  // namespace

// The customization's view factories, the upload bar and the add-photo popover.
#include <gtest/gtest.h>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSDatePickerViewController.h"
#include "social/frame/QVSDefaultAddPhotoPopover.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialCustomization.h"
#include "support/PhotoSources.h"

namespace {

// Checks which object the customization hands out for the add-photo menu, then drives that menu by
// taps on its titles and reads back rows, sizes and reported types. The fixture supplies a library
// and a camera picture, shows the menu in a tablet's key window and records what its delegate
// hears. One test without the fixture varies the picture sources and loads the menu's view itself,
// because the rows depend on what is available by then. This helper advances the main run loop so
// that pending work is done before results are read.
void settle() {
    base::RunLoop::main().advance(1);
}

TEST(SocialCustomizationFactories, EachCallMakesANewObjectOfTheLibrarysClass) {
    auto custom = QVSocialCustomization::customization();
    custom->setDefaultGender(QVSocialCustomization::kGenderFemale);

    // Depends on order: this has to run before anything in the process registers the makers, or a
    // bar may well come back.
    EXPECT_FALSE(custom->uploadProgressView()) << "no bar before the makers are registered";

    auto popover = custom->addPhotoPopover();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSDefaultAddPhotoPopover>(popover));
    // The first popover is still held here, so a second one cannot take over its address;
    // differing pointers do prove a new object.
    EXPECT_NE(popover, custom->addPhotoPopover());
}

// The popover's list in a window, its delegate recording the types it hears.
class AddPhotoPopover : public ::testing::Test {
  protected:
    // Keeps the types in the order heard, repeats included, so a test can check both the sequence
    // and the number of calls.
    struct Recorder : QVSAddPhotoPopoverControllerDelegate {
        void addPhotoPopoverControllerDidSelectItem(int type) override { types.push_back(type); }
        std::vector<int> types;
    };
    // Both picture sources are filled before the window takes the popover as its root. The popover
    // object exists by then, but its rows come from the sources found later, and the tests count
    // on two.
    void SetUp() override {
        ui::Device::current().setPad();
        testsupport::addLibraryPicture("beach.png", 40, 30);
        testsupport::setCameraPicture(40, 30);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(popover);
        window->makeKeyAndVisible();
        popover->setDelegate(recorder);
        settle();
    }
    std::shared_ptr<QVSDefaultAddPhotoPopover> popover =
        std::make_shared<QVSDefaultAddPhotoPopover>();
    // The fixture owns the recorder for the whole test, whatever the popover itself keeps of its
    // delegate.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(AddPhotoPopover, EachTapReportsItsRowsTypeAndThePopoverStaysUp) {
    ASSERT_EQ(popover->items().size(), 2u);
    // The height is 60 for each row less 1: 2 x 60 - 1 = 119.
    EXPECT_EQ(popover->preferredContentSize(), (gfx::Size{320, 119}));
    EXPECT_EQ(popover->tableView()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(driver.tap("Camera"));
    ASSERT_TRUE(driver.tap("Photo albums"));
    // The same row is tapped twice because a repeated choice must be reported again, which gives
    // the closing 1, 1 in the list.
    ASSERT_TRUE(driver.tap("Photo albums"));
    EXPECT_EQ(recorder->types, (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(popover->view()->window()) << "closing is the delegate's business";
    EXPECT_FALSE(popover->tableView()->indexPathForSelectedRow()) << "deselected";
    auto cell = popover->tableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size.height, QVSDefaultAddPhotoPopover::kRowHeight);
    // Icon at x 20, centred; the title 30 points after it, 200 x 22, centred.
    for (const auto& item : popover->items())
        ASSERT_TRUE(item[kQVSAddPhotoPopoverControllerItemImage].getObject<gfx::Image>())
            << item[kQVSAddPhotoPopoverControllerItemTitle].stringValue();
    auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->subviews().at(0));
    auto title = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->subviews().at(1));
    ASSERT_TRUE(icon && title);
    auto side =
        popover->items()[1][kQVSAddPhotoPopoverControllerItemImage].getObject<gfx::Image>()->size();
    EXPECT_EQ(icon->frame(), (gfx::Rect{{20, (60 - side.height) / 2}, side}));
    // The x follows the icon's real width: an icon 30 wide would put the title at 20 + 30 + 30 =
    // 80. The y is (60 - 22) / 2 = 19.
    EXPECT_EQ(title->frame(), (gfx::Rect{{20 + side.width + 30, 19}, {200, 22}}));
    EXPECT_EQ(title->text(), "Photo albums");
}

// The rows' separators run from edge to edge.
TEST_F(AddPhotoPopover, SeparatorsHaveNoInset) {
    auto cell = popover->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    // At scale 1 a pixel is a point, and the separator is looked for in the cell's last row of
    // pixels.
    auto drawn = ui::Renderer::render(cell, 1);
    const int y = drawn->pixelHeight() - 1;
    // The samples take both outermost pixels, the middle and two near the left edge, where an
    // inset would leave a gap in the line.
    for (int x : {0, 5, 14, 160, drawn->pixelWidth() - 1})
        EXPECT_TRUE(drawn->pixel(x, y).isClose(gfx::Color::whiteLevel(0.8), 0.15)) << x;
}

// Only the sources with something to give are listed.
TEST(AddPhotoPopoverSources, ListsTheAvailableSourcesOnly) {
    struct Case {
        const char* name;
        bool camera, library;
        std::vector<int> types;
        double height;
    };
    // With n rows the height is 60n - 1: 119 for two, 59 for one and -1 when nothing is listed.
    const Case cases[] = {
        {"both", true, true, {0, 1}, 119},
        {"no camera", false, true, {1}, 59},
        {"camera only", true, false, {0}, 59},
        {"nothing", false, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)base::files::removeAll(svc::PhotoLibrary::defaultFolder());
        // Library and camera are both reset for each case; a picture left by the case before would
        // list a row this one does not expect.
        svc::Camera::setPicture("");
        if (c.library) testsupport::addLibraryPicture("beach.png", 40, 30);
        if (c.camera) testsupport::setCameraPicture(40, 30);
        auto popover = std::make_shared<QVSDefaultAddPhotoPopover>();
        // The view is loaded after the sources are set and before the items are read, so the list
        // belongs to this case.
        popover->view();
        std::vector<int> types;
        for (const auto& item : popover->items())
            types.push_back(int(item[kQVSAddPhotoPopoverControllerItemType].intValue()));
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(popover->preferredContentSize(), (gfx::Size{320, c.height}));
    }
}

// Items a host builds with the exported keys; the rows' cells are reused for them.
TEST_F(AddPhotoPopover, HostItemsReuseTheRowsWithoutAddingViews) {
    auto table = popover->tableView();
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    auto views = cell->contentView()->subviews().size();
    // Counted while the first rows are showing, so an unchanged number after the reload means no
    // cell was made for the new items.
    int made = table->createdCellCount();
    auto icon = gfx::Image::named(QVSDefaultAddPhotoPopover::kAlbumsImageName);
    // The first item uses the exported constants, the second spells the same keys as plain
    // strings. This pins the constants' values: if one changed, the Shoot row would lose its title
    // or type. Shoot also shows that an item may come without an image.
    popover->setItems(
        {base::Dictionary{{kQVSAddPhotoPopoverControllerItemTitle, "Gallery"},
                          {kQVSAddPhotoPopoverControllerItemImage, base::Value::object(icon)},
                          {kQVSAddPhotoPopoverControllerItemType, 1}},
         base::Dictionary{{"kQVSAddPhotoPopoverControllerItemTitle", "Shoot"},
                          {"kQVSAddPhotoPopoverControllerItemType", 0}}});
    table->reloadData();
    settle();
    EXPECT_EQ(table->createdCellCount(), made) << "the rows' cells are reused";
    auto shown = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->contentView()->subviews().size(), views);
    EXPECT_FALSE(driver.findByText("Camera"));
    auto galleryIcon =
        std::dynamic_pointer_cast<ui::ImageView>(shown->contentView()->subviews().at(0));
    ASSERT_TRUE(galleryIcon);
    EXPECT_EQ(galleryIcon->image(), icon);
    ASSERT_TRUE(driver.tap("Gallery"));
    ASSERT_TRUE(driver.tap("Shoot"));
    // Gallery stands where the camera's row was, yet reports 1: the type comes from the item and
    // not from the row's position.
    EXPECT_EQ(recorder->types, (std::vector<int>{1, 0}));
}

}  // namespace

/*
 * Builds the AirPlay help screen on simulated phones and tablets and checks its row heights, label
 * frames, scrolling and page view event. The tests choose the device first, because the window
 * takes its size from that shared object, and then put the screen inside a navigation controller.
 * Cells and row heights are requested straight from the table's data source and delegate, so rows
 * can be checked without being scrolled into view. Expected text heights come from a separate
 * probe label rather than from the screen's own measuring.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/DXQVCManager.h"
#include "app/core/Localization.h"
#include "app/look/MyNavigationController.h"
#include "app/look/UIFontMyFont.h"
#include "app/workouts/AirPlaySupportViewController.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace {

// The width a text is laid out at: the wrapped height of a label that wide.
double textHeightAt(const std::string& text, double width) {
    // A line count of 0 lifts the limit, so the result is the height of the whole wrapped text.
    // The font has to match the step labels, or the row heights compared with it would differ.
    ui::Label probe(gfx::Rect{0, 0, width, 2000});
    probe.setNumberOfLines(0);
    probe.setFont(*UIFontMyFont::HelveticaNeueLight(17));
    probe.setText(text);
    return probe.sizeThatFits({width, 2000}).height;
}

// The window is handed out through the parameter so that the caller holds it while it works with
// the returned screen.
std::shared_ptr<AirPlaySupportViewController> show(std::shared_ptr<ui::Window>& window) {
    // The bounds are read at this moment, so the device has to be set up before this helper is
    // called.
    window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    auto vc = std::make_shared<AirPlaySupportViewController>();
    window->setRootViewController(MyNavigationController::create(vc));
    window->makeKeyAndVisible();
    return vc;
}

// Label frames in a row's cell, left to right.
std::vector<gfx::Rect> labelFrames(const std::shared_ptr<ui::TableViewCell>& cell) {
    std::vector<gfx::Rect> out;
    // Nothing is sorted here: the frames follow the order of the cell's subviews, and views that
    // are not labels are skipped.
    for (const auto& v : cell->subviews())
        if (std::dynamic_pointer_cast<ui::Label>(v)) out.push_back(v->frame());
    return out;
}

}  // namespace

TEST(AirPlaySupport, StepTextsAreMeasuredAtTheirLabelsWidth) {
    struct Case {
        bool pad;
        std::int64_t margin;
        std::uint64_t width;
        double introWidth, stepWidth, measuredAt;
    };
    // The widths follow from the margins. On the phone 320 - 2 * 25 = 270 for the intro, less 25
    // for the number gives 245; on the tablet 768 - 2 * 250 = 268, and 268 - 25 = 243.
    const Case cases[] = {
        {false, 25, 320, 270, 245, 245},
        // A tablet in portrait: its steps are measured at their own width, beside the number.
        {true, 250, 768, 268, 243, 243},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad ? "tablet" : "phone");
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        std::shared_ptr<ui::Window> window;
        auto vc = show(window);
        EXPECT_EQ(vc->margin(), c.margin);
        EXPECT_EQ(vc->width(), c.width);
        EXPECT_EQ(vc->title(), "AirPlay");
        auto table = vc->instructionsTable();
        ASSERT_TRUE(table);
        EXPECT_EQ(table->numberOfRowsInSection(0), 8);

        auto intro =
            table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0));
        auto introFrames = labelFrames(intro);
        ASSERT_EQ(introFrames.size(), 1u);
        EXPECT_EQ(introFrames[0].x(), c.margin);
        EXPECT_EQ(introFrames[0].width(), c.introWidth);

        for (int row : {2, 3, 4, 6}) {
            SCOPED_TRACE(row);
            // Rows 2, 3 and 4 hold steps 1 to 3, while row 6 holds step 4, so the plain row - 1
            // would give 5 there.
            int step = row == 6 ? 4 : row - 1;
            auto cell =
                table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0));
            auto frames = labelFrames(cell);
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_EQ(frames[0].x(), c.margin);  // the number, right-aligned in 25 points
            EXPECT_EQ(frames[1].x(), c.margin + 25);
            // Only an upper bound, since a label may be narrower than the column its text was
            // measured for.
            EXPECT_LE(frames[1].width(), c.stepWidth);
            std::string text = AirPlaySupportViewController::instructionText(step);
            EXPECT_NE(text, "airPlayInstruction_" + std::to_string(step));  // a real text
            double rowHeight =
                *table->delegate()->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0));
            // A row is its text plus 16 points: a text 60 high needs a row of 76. Measuring at a
            // wrong width would change the line breaks and so this sum.
            EXPECT_DOUBLE_EQ(rowHeight, textHeightAt(text, c.measuredAt) + 16);
        }
    }
}

// On every device the list fills the area below the bar and no more, its last row can be
// scrolled into view, and every text lies on the screen at its whole height.
TEST(AirPlaySupport, EveryStepAndPictureCanBeReadAndReached) {
    struct Case {
        const char* device;
        bool pad;
        gfx::Size screen;
    } cases[] = {
        {"phone4", false, {320, 568}},
        {"phone35", false, {320, 480}},
        {"tablet", true, {768, 1024}},
        {"tablet landscape", true, {1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(c.screen.height);
        // Set after the kind of device and before the window is built from it. The two tablet
        // cases differ in this size alone.
        ui::Device::current().setScreenSize(c.screen);
        std::shared_ptr<ui::Window> window;
        auto vc = show(window);
        window->layoutIfNeeded();
        auto table = vc->instructionsTable();
        // Both rectangles are converted to window coordinates, as frames in different parents
        // can't be compared directly.
        gfx::Rect area = vc->view()->convertRectToView(vc->view()->bounds(), window.get());
        gfx::Rect shown = table->convertRectToView(table->bounds(), window.get());
        EXPECT_EQ(shown.width(), c.screen.width);
        EXPECT_LE(shown.maxY(), area.maxY());
        EXPECT_LE(shown.maxY(), c.screen.height);

        // The furthest scroll offset: content 900 high in a table 500 high gives 400. Content
        // shorter than the table would give a negative number, hence the floor of 0.
        const double bottom = std::max(0.0, table->contentSize().height - table->bounds().height());
        table->setContentOffset({0, bottom});
        table->layoutIfNeeded();
        // Row 7 is the last of the eight. It is converted after scrolling, so the result includes
        // the new offset.
        gfx::Rect last =
            table->convertRectToView(table->rectForRowAtIndexPath({0, 7}), window.get());
        EXPECT_LE(last.maxY(), c.screen.height + 0.5);

        for (int row = 0; row < 8; ++row) {
            SCOPED_TRACE(row);
            auto cell = table->dataSource()->cellForRowAtIndexPath(*table, {0, row});
            const double rowHeight = *table->delegate()->heightForRowAtIndexPath(*table, {0, row});
            for (const auto& v : cell->subviews()) {
                gfx::Rect f = v->frame();
                EXPECT_LE(f.maxX(), c.screen.width);
                EXPECT_LE(f.maxY(), rowHeight + 0.5);
                auto label = std::dynamic_pointer_cast<ui::Label>(v);
                if (!label) continue;
                // Each label is measured again at the width it really has; half a point is allowed
                // for rounding. The upper bound below leaves out texts of up to three characters,
                // such as "4.", which are shorter than the step text beside them.
                EXPECT_GE(f.height() + 0.5, label->sizeThatFits({f.width(), 0}).height);
                // Rows are not much taller than what they hold.
                if (label->text().size() > 3) EXPECT_LE(rowHeight, f.height() + 17);
            }
        }
    }
}

TEST(AirPlaySupport, StepNumbersAndOnePageViewPerScreen) {
    ui::Device::current().setPhone(568);
    std::shared_ptr<ui::Window> window;
    auto vc = show(window);
    auto table = vc->instructionsTable();
    auto cell = table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(6, 0));
    auto number = std::dynamic_pointer_cast<ui::Label>(cell->subviews().front());
    ASSERT_TRUE(number);
    EXPECT_EQ(number->text(), "4.");
    EXPECT_FALSE(
        table->delegate()->shouldHighlightRowAtIndexPath(*table, ui::IndexPath::forRow(2, 0)));
    // The tap itself may succeed or fail; what must not happen is that it succeeds and leaves a
    // row selected.
    EXPECT_FALSE(table->tapRow(ui::IndexPath::forRow(2, 0)) && table->indexPathForSelectedRow());

    auto second = std::make_shared<AirPlaySupportViewController>();
    // Asking for the view is enough to load it, even without a window, and loading records the
    // second page view; the first came from the screen shown above.
    second->view();
    int pageViews = 0;
    for (const auto& e : DXQVCManager::defaultManager()->trackedEvents()) {
        if (e.eventId != AirPlaySupportViewController::kPageViewEventId) continue;
        ++pageViews;
        EXPECT_FALSE(e.settingId);
        EXPECT_EQ(e.params, (std::map<std::string, std::string>{{"title", "AirPlaySupport"}}));
    }
    EXPECT_EQ(pageViews, 2);
}

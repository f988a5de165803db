/*
 * Drives the log viewer inside a host controller: records go in, and the tests read the data
 * source, the table and the viewer's place in the host. Most tests use a fixture with a 320 by 480
 * host and hand records straight to the viewer; one goes through the log itself and one turns a
 * whole window. Records and moves are followed by a turn of the run loop before results are read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "qv/QvTestSupport.h"
#include "qv/ZTLogCell.h"
#include "qv/ZTLoggerTableViewController.h"

namespace {

// The log context the viewer is attached with; records under another context are left out of its
// list.
constexpr int kContext = 42;

// The host gets its size before the viewer is attached. Its height of 480 makes the viewer 240
// high, the number behind the frames and constants below.
class ZTLoggerViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qvtest::useTestEnvironment();
        host_ = std::make_shared<ui::ViewController>();
        host_->view()->setFrame({0, 0, 320, 480});
        viewer_ = ZTLoggerTableViewController::attachToViewController(host_, kContext);
    }

    // Bypasses the log's sinks and calls the viewer directly. The run loop then gets a turn with
    // no time passing, so that a record waiting there is in the list before the test looks.
    void log(int context, const std::string& text, base::Time time = {}) {
        base::log::Record record;
        record.context = context;
        record.message = text;
        record.time = time;
        viewer_->logMessage(record);
        base::RunLoop::main().advance(0);
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& m : viewer_->dataSource().messages()) out.push_back(m.content);
        return out;
    }

    // The recognizer sits on the host's view, not on the viewer's, so it can still be pressed when
    // the viewer is out of sight. Gives null if the host has none.
    std::shared_ptr<ui::LongPressGestureRecognizer> press() const {
        for (auto& g : host_->view()->gestureRecognizers())
            if (auto lp = std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(g)) return lp;
        return nullptr;
    }

    std::shared_ptr<ui::ViewController> host_;
    std::shared_ptr<ZTLoggerTableViewController> viewer_;
};

TEST_F(ZTLoggerViewerTest, OwnContextOnlyNewestFirstAsTimeAndText) {
    EXPECT_EQ(viewer_->parentViewController(), host_);
    // The viewer starts in the lower half of the host, 480 / 2 = 240.
    EXPECT_EQ(viewer_->view()->frame(), gfx::Rect(0, 240, 320, 240));
    log(kContext, "A");
    log(7, "other");
    log(kContext, "B");
    log(kContext, "C");
    EXPECT_EQ(rows(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(viewer_->tableView()->numberOfRowsInSection(0), 3);

    // 14:05:09 UTC shows as 02:05:09, two spaces, the text.
    log(kContext, "ready", base::Time::fromSeconds(14 * 3600 + 5 * 60 + 9));
    ui::TestDriver driver(host_->view());
    EXPECT_TRUE(driver.shows("02:05:09  ready"));

    viewer_->clearEventsButtonTapped();
    // Clearing must reach the table as well as the messages, and the viewer goes on taking records
    // afterwards.
    EXPECT_EQ(viewer_->tableView()->numberOfRowsInSection(0), 0);
    log(kContext, "again");
    EXPECT_EQ(rows(), std::vector<std::string>{"again"});
}

// A long record wraps onto as many lines as it needs: its row grows to hold them all, and a short
// one below it keeps a row of one line.
TEST_F(ZTLoggerViewerTest, ARowIsAsHighAsItsRecord) {
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "sync step " + std::to_string(i) + " answered; ";
    log(kContext, "short");
    log(kContext, longText);
    auto table = viewer_->tableView();
    // The cells are laid out first, because the height needed depends on the final width of the
    // label.
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<ZTLogCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    auto label = cell->messageLabel();
    const double width = label->frame().width();
    const double needed = label->sizeThatFits({width, 0}).height;
    EXPECT_GT(needed, 3 * label->font().lineHeight());
    EXPECT_GE(label->frame().height(), needed);
    // The row is the text height rounded up to a whole point, plus 4: a text of 61.2 would give 62
    // + 4 = 66.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), std::ceil(needed) + 4);

    auto shortCell = std::dynamic_pointer_cast<ZTLogCell>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(shortCell);
    gfx::Rect shortRow = table->rectForRowAtIndexPath({0, 1});
    // The older, short record is row 1 and starts exactly where the long row ends, so a wrong
    // height above would show here too.
    EXPECT_EQ(shortRow.y(), std::ceil(needed) + 4);
    EXPECT_LT(shortRow.height(), 30);
    EXPECT_EQ(shortCell->frame(), shortRow);
}

TEST_F(ZTLoggerViewerTest, TheListIsCappedAndTheOldestGoes) {
    // The loop includes the limit itself, so one record too many is logged: "0" is dropped and "1"
    // becomes the oldest.
    for (std::size_t i = 0; i <= ZTLoggerDataSource::kMaxMessages; ++i)
        log(kContext, std::to_string(i));
    EXPECT_EQ(viewer_->tableView()->numberOfRowsInSection(0),
              int(ZTLoggerDataSource::kMaxMessages));
    EXPECT_EQ(rows().front(), std::to_string(ZTLoggerDataSource::kMaxMessages));
    EXPECT_EQ(rows().back(), "1");
}

// Position 0 is the lower half, 1 the upper half and 2 out of sight below; the constant is the
// shift from the lower half, 0, -240 or 240. The steps share one viewer and each starts where the
// one before ended, so their order matters.
TEST_F(ZTLoggerViewerTest, MoveCloseAndTheTwoFingerPress) {
    struct Step {
        const char* what;
        std::function<void()> act;
        std::uint64_t position;
        double constant;
    };
    const Step steps[] = {
        {"move", [&] { viewer_->moveButtonTapped(); }, 1, -240},
        {"move", [&] { viewer_->moveButtonTapped(); }, 0, 0},
        {"close", [&] { viewer_->closeButtonTapped(); }, 2, 240},
        {"move at 2", [&] { viewer_->moveButtonTapped(); }, 2, 240},
        {"one finger",
         [&] {
             press()->press({10, 10}, 2.0, 1);
         },
         2, 240},
        {"too short",
         [&] {
             press()->press({10, 10}, 1.5, 2);
         },
         2, 240},
        {"two fingers, 2 s",
         [&] {
             press()->press({10, 10}, 2.0, 2);
         },
         0, 0},
    };
    // Checked before the loop, because the press steps use the recognizer without testing it for
    // null.
    ASSERT_TRUE(press());
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Gives the animation of the move time to run before the place is read.
        base::RunLoop::main().advance(1);
        EXPECT_EQ(viewer_->position(), s.position);
        EXPECT_EQ(viewer_->verticalSpaceConstant(), s.constant);
    }
    // The position it has already: no animation.
    int running = ui::View::runningAnimationCount();
    viewer_->setLogViewPositionAnimated(0);
    EXPECT_EQ(ui::View::runningAnimationCount(), running);
}

// Moved in a turned tablet, the viewer keeps its place after a turn back to portrait: the lower or
// upper half of the host, or out of sight below it. The host is the window's root container, as
// the terminal's link attaches it.
TEST(ZTLoggerViewerTurn, EachPlaceFollowsTheHostsNewSize) {
    struct Case {
        const char* what;
        std::function<void(ZTLoggerTableViewController&)> act;
        gfx::Rect landscape, portrait;
    };
    // The viewer is half the host's height: 768 / 2 = 384 in landscape and 1024 / 2 = 512 in
    // portrait. Closed, its top stands at the host's lower edge, so it has to go from 768 to 1024
    // with the turn or it would come into view.
    const Case cases[] = {
        {"lower half",
         [](ZTLoggerTableViewController&) {},
         {0, 384, 1024, 384},
         {0, 512, 768, 512}},
        {"moved up",
         [](ZTLoggerTableViewController& v) { v.moveButtonTapped(); },
         {0, 0, 1024, 384},
         {0, 0, 768, 512}},
        {"closed",
         [](ZTLoggerTableViewController& v) { v.closeButtonTapped(); },
         {0, 768, 1024, 384},
         {0, 1024, 768, 512}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::useTestEnvironment();
        ui::Device::current().setPad();
        // The screen size is set before the window is made, since the window takes its frame from
        // the screen bounds.
        ui::Device::current().setScreenSize({1024, 768});
        auto host = std::make_shared<ui::SlideOutViewController>(
            std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>());
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto viewer = ZTLoggerTableViewController::attachToViewController(host, kContext);
        c.act(*viewer);
        base::RunLoop::main().advance(1);
        EXPECT_EQ(viewer->view()->frame(), c.landscape);
        window->rotate();
        // Read straight after the turn, with no time passing: the new frame must be in place when
        // rotate returns.
        EXPECT_EQ(viewer->view()->frame(), c.portrait);
        window->rotate();
        EXPECT_EQ(viewer->view()->frame(), c.landscape) << "and back";
    }
}

TEST_F(ZTLoggerViewerTest, RecordsArriveThroughTheLog) {
    // The sink is registered with the process-wide log and removed below, so that records of later
    // tests do not go to this viewer. The run loop is turned before the rows are read, as in the
    // fixture's own helper.
    base::log::addSink(viewer_->sink());
    BASE_LOG(base::log::Level::Warning, kContext, "from the log {}", 1);
    // Context 0 is not the viewer's, so this record reaches the sink but must not become a row.
    BASE_LOG(base::log::Level::Warning, 0, "not for the viewer");
    base::RunLoop::main().advance(0);
    base::log::removeSink(viewer_->sink());
    EXPECT_EQ(rows(), std::vector<std::string>{"from the log 1"});
}

}  // namespace

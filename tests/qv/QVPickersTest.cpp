/*
 * Checks a single-choice list and a date screen, first by calling the controllers directly and
 * then on a rendered or driven screen. The direct tests call the handlers of the navigation
 * buttons and compare what a delegate recorded. The link tests register the links, show a window
 * with an empty root controller, open a link, advance the driver and then look for views in the
 * window. Device, languages and time zone are shared by the tests, and where a test sets them it
 * does so before building the window that should reflect them.
 */
#include <gtest/gtest.h>

#include "platform/base/TimeZone.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SystemTexts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "qv/QVDateController.h"
#include "qv/QVLibraryLinks.h"
#include "qv/QVLocalization.h"
#include "qv/QVSingleSelectController.h"

namespace {

// Keeps both kinds of callback in one list, so a test can check their order as well as their
// number.
struct SelectRecorder : QVSingleSelectControllerDelegate {
    std::vector<std::string> calls;
    void willDismissQVSingleSelectController(QVSingleSelectController&) override {
        calls.push_back("cancel");
    }
    void qvSingleSelectControllerDidSelectItemAtIndex(QVSingleSelectController&,
                                                      int index) override {
        calls.push_back("done " + std::to_string(index));
    }
};

// Asks the data source for the cells instead of looking at the screen, so it works without a
// window and reflects the picker's current selection.
std::vector<int> markedRows(QVSingleSelectController& picker) {
    std::vector<int> rows;
    auto& table = *picker.tableView();
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
        auto cell = table.dataSource()->cellForRowAtIndexPath(table, {0, r});
        if (cell->accessoryType() == ui::TableViewCell::Accessory::Checkmark) rows.push_back(r);
    }
    return rows;
}

TEST(QVSingleSelectControllerTest, MarksOneRowAndReportsOnDone) {
    struct Case {
        const char* name;
        std::optional<int> index;
        std::vector<int> marked;
        std::string done;
    };
    // Without an index the first row is marked. Index 9 of a three-row list marks no row, yet Done
    // reports it unchanged: the picker does not clamp the value.
    const Case cases[] = {
        {"no index set", std::nullopt, {0}, "done 0"},
        {"index 2", 2, {2}, "done 2"},
        {"index outside the list", 9, {}, "done 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = QVSingleSelectController::create();
        auto recorder = std::make_shared<SelectRecorder>();
        picker->setList({"Kilograms", "Pounds", "Stones"});
        // Left out in the first case, so that the picker's own default is tested and not an
        // explicit 0.
        if (c.index) picker->setSelectedIndex(*c.index);
        picker->setDelegate(recorder);
        // Asking for the view makes the controller load it, and with it the table that markedRows
        // reads.
        picker->view();
        EXPECT_EQ(markedRows(*picker), c.marked);
        // Neither handler closes or locks the picker here, so both can be called in turn and each
        // adds one call, Done first.
        picker->rightNavigationButtonTapped();
        picker->leftNavigationButtonTapped();
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{c.done, "cancel"}));
    }
}

TEST(QVSingleSelectControllerTest, ATapMovesTheMarkAndReportsNothing) {
    auto picker = QVSingleSelectController::create();
    auto recorder = std::make_shared<SelectRecorder>();
    picker->setList({"a", "b", "c"});
    picker->setDelegate(recorder);
    picker->view();
    // Calls the table's delegate directly, as a tap on row 1 would. The selection moves at once,
    // but it is reported when Done is tapped and not before.
    picker->tableView()->delegate()->didSelectRowAtIndexPath(*picker->tableView(), {0, 1});
    EXPECT_EQ(markedRows(*picker), std::vector<int>{1});
    EXPECT_TRUE(recorder->calls.empty());
    // Without a delegate the buttons do nothing.
    picker->setDelegate(nullptr);
    picker->rightNavigationButtonTapped();
}

// On screen, the marked row shows its blue check at its right end, and the others none.
TEST(QVSingleSelectControllerTest, TheMarkIsDrawnOnItsRow) {
    auto picker = QVSingleSelectController::create();
    picker->setList({"Kilograms", "Pounds", "Stones"});
    picker->setSelectedIndex(1);
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(ui::NavigationController::create(picker));
    window->makeKeyAndVisible();
    auto& table = *picker->tableView();
    // Blue pixels at the right end of each row, in the window.
    auto checks = [&] {
        auto drawn = ui::Renderer::render(window, 1);
        std::vector<int> rows;
        for (int r = 0; r < 3; ++r) {
            // The row's rectangle is in the table's coordinates, while the drawn picture is
            // addressed in the window's. At scale 1 a point is one pixel.
            gfx::Rect row =
                table.convertRectToView(table.rectForRowAtIndexPath({0, r}), window.get());
            int blue = 0;
            // Scans the last 40 pixels of the row, where the mark sits, so blue elsewhere in the
            // row does not count.
            for (int y = int(row.y()); y < int(row.maxY()); ++y)
                for (int x = int(row.maxX()) - 40; x < int(row.maxX()); ++x)
                    if (drawn->pixel(x, y).isClose(gfx::Color::systemBlue(), 0.25)) ++blue;
            // More than ten bluish pixels make a mark. The colour tolerance and this threshold let
            // the smoothed edges of the drawing vary without breaking the test.
            if (blue > 10) rows.push_back(r);
        }
        return rows;
    };
    EXPECT_EQ(checks(), std::vector<int>{1});
    // The redrawn picture must show the mark on row 2 and no longer on row 1.
    table.tapRow({0, 2});
    EXPECT_EQ(checks(), std::vector<int>{2});
}

TEST(QVDateControllerTest, DoneReportsThePickedDate) {
    struct Recorder : QVDateControllerDelegate {
        std::optional<base::Time> date;
        bool cancelled = false;
        void willDismissDateController(QVDateController&) override { cancelled = true; }
        void dateControllerDidSelectDate(QVDateController&, base::Time d) override { date = d; }
    };
    auto phone = std::make_shared<QVDateController_iPhone>();
    auto recorder = std::make_shared<Recorder>();
    phone->setDelegate(recorder);
    EXPECT_EQ(phone->picker()->frame(), gfx::Rect(0, 0, 320, 216));
    // The start date is set before the switch to time mode, and Done must still report exactly
    // that moment: changing the mode keeps the date.
    phone->setStartDate(base::Time::fromSeconds(86400));
    phone->setTimeMode();
    EXPECT_EQ(phone->picker()->datePickerMode(), ui::DatePicker::Mode::Time);
    phone->rightNavigationButtonTapped();
    EXPECT_EQ(recorder->date, base::Time::fromSeconds(86400));
    phone->leftNavigationButtonTapped();
    EXPECT_TRUE(recorder->cancelled);
    EXPECT_FALSE(
        phone->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
}

// The date link opens the device's class: on a tablet the tablet's, whole in a popover of its
// picker's size and its bar in the middle of the window; on a phone the phone's over the whole
// screen. Done closes it and tells the date.
TEST(QVLibraryLinksTest, DateScreenIsTheDevicesOwn) {
    struct Case {
        const char* name;
        bool pad;
        gfx::Rect picker;      // in the window
        std::size_t pictures;  // the phone's background
    };
    // The phone's picker starts below 64 points of status and navigation bar. The tablet's numbers
    // fit a popover of 320 by 260, picker plus a 44-point bar, centred in a 768 by 1024 window:
    // (768 - 320) / 2 = 224 and (1024 - 260) / 2 + 44 = 426.
    const Case cases[] = {
        {"phone", false, {0, 64, 320, 216}, 1},
        {"tablet", true, {224, 426, 320, 216}, 0},
    };
    QVLibraryLinks::registerTerminalLinks("corvana");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        // An empty controller is enough as a root; the date screen is put over it by the link.
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        ASSERT_TRUE(ui::TerminalLinks::open("corvana://qv/date?start=86400"));
        ui::TestDriver::advance(1);
        ui::TestDriver driver;
        // Finds the picker by its class, so the same search works inside a popover and on a full
        // screen.
        auto pickers = driver.findAll(
            [](const ui::View& v) { return dynamic_cast<const ui::DatePicker*>(&v) != nullptr; });
        ASSERT_EQ(pickers.size(), 1u);
        EXPECT_EQ(pickers[0]->convertRectToView(pickers[0]->bounds(), window.get()), c.picker);
        EXPECT_EQ(driver
                      .findAll([](const ui::View& v) {
                          // Image views without an image are passed over, so the count covers
                          // pictures that are really set.
                          auto image = dynamic_cast<const ui::ImageView*>(&v);
                          return image && image->image();
                      })
                      .size(),
                  c.pictures);
        EXPECT_TRUE(driver.tap("Done"));
        ui::TestDriver::advance(1);
        // The start value 86400 is one day after the epoch, so the alert must name January 2, 1970
        // and not the raw number.
        EXPECT_FALSE(driver.shows("86400"));
        EXPECT_NE(driver.describe().find("Jan 2, 1970"), std::string::npos) << driver.describe();
        // Tapping Done must have taken the picker away, not merely covered it with the alert.
        EXPECT_TRUE(driver
                        .findAll([](const ui::View& v) {
                            return dynamic_cast<const ui::DatePicker*>(&v) != nullptr;
                        })
                        .empty());
        // Closes the alert so that the next case does not start with it on screen.
        EXPECT_TRUE(driver.tap("OK"));
        ui::TestDriver::advance(1);
    }
}

// Done tells the picked date as a person of the application's language reads it, never its
// seconds: the day and, where the picker picks one, the time of day.
TEST(QVLibraryLinksTest, ThePickedDateIsShownInTheApplicationsLanguage) {
    struct Case {
        const char* language;
        const char* link;
        const char* shown;  // a part of the alert's text
    };
    // In time mode the start value is 14 * 3600 + 30 * 60 = 52200 seconds, shown as 14:30. The
    // French and Russian cases compare the month and year and leave out the day.
    const Case cases[] = {
        {"en", "corvana://qv/date?start=86400", "Jan 2, 1970"},
        {"de", "corvana://qv/date?start=86400", "02.01.1970"},
        {"fr", "corvana://qv/date?start=86400", "janv. 1970"},
        {"ru", "corvana://qv/date?start=86400", "янв. 1970"},
        {"de", "corvana://qv/date?start=52200&mode=time", "14:30"},
    };
    QVLibraryLinks::registerTerminalLinks("corvana");
    // The expected texts are in UTC. In a zone west of it 86400 would still fall on January 1, so
    // the default is fixed for this test and given back at its end.
    base::TimeZone::setDefault(base::TimeZone::utc());
    QVLocalization::setSupportedLanguages({"en", "de", "fr", "ru"});
    ui::Device::current().setPhone(568);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.link);
        QVLocalization::changeApplicationLanguage(c.language);
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        ASSERT_TRUE(ui::TerminalLinks::open(c.link));
        ui::TestDriver::advance(1);
        ui::TestDriver driver;
        // The button is labelled in the system's language, which need not be the application's, so
        // its text is looked up and not written out.
        EXPECT_TRUE(driver.tap(ui::systemText("Done")));
        ui::TestDriver::advance(1);
        const std::string screen = driver.describe();
        EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
        // Holds for the English case too: the alert may not carry this English word in any of the
        // languages.
        EXPECT_EQ(screen.find("Picked"), std::string::npos) << screen;
        EXPECT_TRUE(driver.tap("OK"));
        ui::TestDriver::advance(1);
    }
    base::TimeZone::setDefault(std::nullopt);
}

// The popover's panel and the bar in it, in the window.
struct ShownPopover {
    gfx::Rect panel;
    gfx::Rect bar;
};

// Takes the first subview of the window that the popover controller has a placement for. Returns
// nothing when there is no popover, or when its panel holds no navigation bar.
std::optional<ShownPopover> shownPopover(ui::Window& window) {
    for (const auto& sub : window.subviews()) {
        auto placement = ui::PopoverController::placementOf(*sub);
        if (!placement) continue;
        // This driver is bound to the popover's own view, so a bar elsewhere in the window cannot
        // be taken for the panel's.
        ui::TestDriver driver(sub);
        auto bars = driver.findAll([](const ui::View& v) {
            return dynamic_cast<const ui::NavigationBar*>(&v) != nullptr;
        });
        if (bars.empty()) return std::nullopt;
        return ShownPopover{placement->panel,
                            bars[0]->convertRectToView(bars[0]->bounds(), &window)};
    }
    return std::nullopt;
}

// On a tablet both pickers come in a popover as large as the picker and its bar, with no band
// above the bar, in the middle of the window: again after each turn, either way round.
TEST(QVLibraryLinksTest, TabletPickersStayInTheMiddleThroughTurns) {
    struct Case {
        const char* name;
        const char* link;
        double pickerHeight;  // under the bar; none: as tall as the list's rows
    };
    // The list's height is not known beforehand; 0 stands for "measure it" and is replaced by the
    // table's content height below.
    const Case cases[] = {
        {"date", "corvana://qv/date?start=86400", 216},
        {"select", "corvana://qv/select?items=Kilograms,Pounds,Stones&index=1", 0},
    };
    QVLibraryLinks::registerTerminalLinks("corvana");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Device::current().setPad();
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        ASSERT_TRUE(ui::TerminalLinks::open(c.link));
        ui::TestDriver::advance(1);
        ui::TestDriver driver;
        double height = c.pickerHeight;
        if (height == 0) {
            auto tables = driver.findAll([](const ui::View& v) {
                return dynamic_cast<const ui::TableView*>(&v) != nullptr;
            });
            ASSERT_EQ(tables.size(), 1u);
            auto& table = static_cast<ui::TableView&>(*tables[0]);
            height = table.contentSize().height;
            // Three rows of 44 points and 100 for the margins make 232, an upper limit that shows
            // the popover is fitted to its rows and does not fill the window.
            EXPECT_LT(height, 3 * 44 + 100) << "three rows and the grouped margins";
            EXPECT_EQ(table.frame().height(), height) << "every row shows";
        }
        // Turn 0 checks the popover as it opened, turns 1 and 2 after one and two rotations. The
        // rotation at the end of the last pass means that Cancel is also tried in a turned window.
        for (int turn = 0; turn < 3; ++turn) {
            SCOPED_TRACE(turn);
            const auto shown = shownPopover(*window);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->panel.size, (gfx::Size{320, height + ui::NavigationBar::kHeight}));
            // The window's bounds are read afresh, since a rotation changes them, and the panel
            // must follow the new centre.
            EXPECT_EQ(shown->panel.center(), window->bounds().center());
            EXPECT_EQ(shown->bar.y(), shown->panel.y()) << "no band above the bar";
            window->rotate();
            ui::TestDriver::advance(1);
        }
        EXPECT_TRUE(driver.tap("Cancel"));
        ui::TestDriver::advance(1);
        EXPECT_FALSE(shownPopover(*window));
    }
}

// Their buttons speak the device's language, as the system's own screens do.
TEST(QVPickersTest, ButtonsInTheDevicesLanguage) {
    struct Case {
        const char* language;
        const char* done;
        const char* cancel;
    };
    const Case cases[] = {
        {"en", "Done", "Cancel"},
        {"de", "Fertig", "Abbrechen"},
        {"ru", "Готово", "Отмена"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        (void)base::UserDefaults::standard()->set(base::UserDefaults::kAppleLanguagesKey,
                                                  base::Value::array({c.language}));
        // The pickers are created inside the loop, after the language has been stored, so their
        // buttons are made under the new setting. Both are held as plain view controllers, so one
        // body serves the two classes.
        for (std::shared_ptr<ui::ViewController> picker :
             {std::shared_ptr<ui::ViewController>(std::make_shared<QVDateController_iPhone>()),
              std::shared_ptr<ui::ViewController>(QVSingleSelectController::create())}) {
            SCOPED_TRACE(picker->className());
            auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
            // The buttons belong to a navigation bar, so the picker is wrapped in a navigation
            // controller to get them on screen.
            window->setRootViewController(ui::NavigationController::create(picker));
            window->makeKeyAndVisible();
            ui::TestDriver driver;
            EXPECT_TRUE(driver.find(c.done));
            EXPECT_TRUE(driver.find(c.cancel));
        }
    }
}

}  // namespace

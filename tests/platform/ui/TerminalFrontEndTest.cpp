/*
 * Drives a small application through a text-command front end and checks what the application
 * recorded and what the transcript shows. The delegate, the screens and the button actions append
 * to one shared journal, so the order of its entries is the order in which the application was
 * reached. A scripted run applies a leading device line, launches, then executes commands; the
 * application, device and run loop are process-wide and have to be put back between cases. Other
 * tables cover command parsing, the escaping of control characters, and a layout check in which
 * faulty screens are paired with mended ones that must report nothing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "UiTestSupport.h"
#include "platform/base/Calendar.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WorkInFlight.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

using Journal = std::vector<std::string>;

// Counts down from 3 once a second on its label; its own left button goes back.
class CountdownScreen : public ViewController {
  public:
    explicit CountdownScreen(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {
        setTitle("Countdown");
    }
    void viewDidLoad() override {
        label_ = std::make_shared<Label>(gfx::Rect{20, 100, 280, 40});
        label_->setText("3");
        view()->addSubview(label_);
        auto back = Button::create(Button::Type::Custom, {0, 0, 60, 40});
        back->setTitle("<");
        // Bound through bindWeak rather than a captured shared pointer: the screen owns this
        // button through its navigation item, so a strong capture would close an ownership cycle
        // and the screen would outlive its pop.
        back->addAction(
            base::bindWeak(this,
                           [](CountdownScreen& self) {
                               // The entry goes in before the pop, which lets a test tell a press
                               // of this button from a pop that went around it.
                               self.journal_->push_back("leftButton");
                               self.navigationController()->popViewControllerAnimated(true);
                           }),
            ControlEvent::TouchUpInside);
        navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(back));
        // The timer starts as the view loads, so the first tick comes one second after the push
        // and not after a command asks for the time.
        timer_ = base::Timer::scheduled(
            1.0, true, base::bindWeak(this, [](CountdownScreen& self, base::Timer& t) {
                // From 3 the ticks leave 2, then 1, then 0. The third one shows Done and stops the
                // timer, so the label changes three times in all and later waits find nothing
                // moving.
                if (--self.left_ <= 0) {
                    t.invalidate();
                    self.label_->setText("Done");
                } else {
                    self.label_->setText(std::to_string(self.left_));
                }
            }));
    }

  private:
    std::shared_ptr<Journal> journal_;
    std::shared_ptr<Label> label_;
    int left_ = 3;
    // Held as a member so that the subscription ends with the screen.
    base::Subscription timer_;
};

// A home screen with a start button and a name field.
class HomeScreen : public ViewController {
  public:
    explicit HomeScreen(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {
        setTitle("Home");
    }
    void viewDidLoad() override {
        auto start = Button::create(Button::Type::Custom, {20, 100, 280, 44});
        start->setTitle("Start");
        start->addAction(base::bindWeak(this,
                                        [](HomeScreen& self) {
                                            // A new screen is made for each press, so a second
                                            // visit counts from 3 again.
                                            self.navigationController()->pushViewController(
                                                std::make_shared<CountdownScreen>(self.journal_),
                                                true);
                                        }),
                         ControlEvent::TouchUpInside);
        view()->addSubview(start);
        // A menu button, as the application's home screen has: not a way back.
        auto menu = Button::create(Button::Type::Custom, {0, 0, 40, 40});
        menu->setTitle("=");
        // This action needs the journal alone, so it copies that shared pointer and has no tie to
        // the screen.
        menu->addAction(
            [journal = journal_](const std::shared_ptr<Control>&) { journal->push_back("menu"); },
            ControlEvent::TouchUpInside);
        navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(menu));
        field = std::make_shared<TextField>(gfx::Rect{20, 200, 280, 30});
        // Commands reach the field by this outlet name, as in "type nameField" followed by the
        // text; the field has no title to go by.
        field->setOutletName("nameField");
        view()->addSubview(field);
    }
    // Public so that a test can read back what a type command put in.
    std::shared_ptr<TextField> field;

  private:
    std::shared_ptr<Journal> journal_;
};

// An icon-font button, as the application's bar buttons are.
std::shared_ptr<Button> iconButton(const std::string& letter, std::function<void()> action) {
    auto button = Button::create(Button::Type::Custom, {0, 0, 60, 40});
    button->setTitle(letter);
    // The icon font turns the letter into a glyph. The front end then lists the button by the
    // icon's name, "back" for B and "close" for C, and takes those names in commands; the letter
    // itself is not printed as a title.
    button->setFont(gfx::Font::iconFont(30));
    button->addAction([action = std::move(action)](const std::shared_ptr<Control>&) { action(); },
                      ControlEvent::TouchUpInside);
    return button;
}

// A sheet with an icon close button and nothing else.
class SheetScreen : public ViewController {
  public:
    explicit SheetScreen(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void viewDidLoad() override {
        // The journal entry comes before the dismissal, so a test sees that the button was pressed
        // even where the sheet is already gone.
        auto close = iconButton("C", [this] {
            journal_->push_back("close");
            dismissViewControllerAnimated(true);
        });
        close->setFrame({260, 20, 60, 40});
        view()->addSubview(close);
    }

  private:
    std::shared_ptr<Journal> journal_;
};

// 30 rows of 44 points under a photo strip that covers the bottom 100 points of the table, as the
// home screen's strip covers its grid; only the visible rows have cells.
class ListScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
  public:
    explicit ListScreen(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void viewDidLoad() override {
        // The rows need 30 * 44 = 1320 points and the table shows 504, so it can scroll by 816.
        table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 504});
        table->setRowHeight(44);
        // The screen is its own source and delegate. Casting shared_from_this gives the table
        // pointers that share the screen's ownership record, which requires the screen to be held
        // by a shared pointer before its view loads.
        table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
        view()->addSubview(table);
        // The strip spans 404 to 504. Row 10 spans 396 to 440, so its middle lies under the strip,
        // and a tap there without scrolling would journal "photos".
        auto strip = Button::create(Button::Type::Custom, {0, 404, 320, 100});
        strip->setTitle("Photos");
        strip->addAction(
            [journal = journal_](const std::shared_ptr<Control>&) { journal->push_back("photos"); },
            ControlEvent::TouchUpInside);
        // Added after the table, which puts it on top.
        view()->addSubview(strip);
        auto back = iconButton("B", [this] {
            journal_->push_back("back icon");
            navigationController()->popViewControllerAnimated(true);
        });
        navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(back));
    }
    int numberOfRowsInSection(TableView&, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        // Cells are made anew here and not dequeued, so after scrolling back the table may hold
        // its cells in another order than the rows; the test of printed order relies on that.
        auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row");
        // Labels count from one while index paths count from zero: index 9 reads "Row 10". The
        // selection callback journals the same one-based number.
        cell->textLabel()->setText("Row " + std::to_string(ip.row + 1));
        return cell;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        journal_->push_back("row " + std::to_string(ip.row + 1));
    }
    std::shared_ptr<TableView> table;

  private:
    std::shared_ptr<Journal> journal_;
};

// Journals the application's callbacks in the order they arrive and builds the home screen inside
// a navigation stack. Tests compare the whole journal, so an extra, missing or swapped callback
// shows up as a difference.
class TestDelegate : public ApplicationDelegate {
  public:
    explicit TestDelegate(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    bool applicationDidFinishLaunchingWithOptions(Application&, const base::Value&) override {
        // Recording the device at launch shows whether a device line took effect early enough.
        journal_->push_back(Device::current().isPad() ? "launch pad" : "launch phone");
        home = std::make_shared<HomeScreen>(journal_);
        // The window takes its size from the device at this moment. A device chosen later would
        // leave it at the old size, which is why the front end accepts the device line before the
        // launch.
        window = std::make_shared<Window>(Device::current().screenBounds());
        window->setRootViewController(NavigationController::create(home));
        window->makeKeyAndVisible();
        return true;
    }
    void applicationWillResignActive(Application&) override { journal_->push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { journal_->push_back("background"); }
    void applicationWillEnterForeground(Application&) override {
        journal_->push_back("foreground");
    }
    void applicationDidBecomeActive(Application&) override { journal_->push_back("active"); }
    void applicationWillTerminate(Application&) override { journal_->push_back("terminate"); }
    bool applicationHandleOpenURL(Application&, const std::string& url) override {
        journal_->push_back("open " + url);
        return true;
    }
    void applicationDidReceiveRemoteNotification(Application&,
                                                 const base::Value& payload) override {
        // The payload is written back as JSON, so the journal shows exactly which keys the
        // application was given.
        journal_->push_back("push " + base::toJson(payload));
    }

    std::shared_ptr<HomeScreen> home;
    std::shared_ptr<Window> window;

  private:
    std::shared_ptr<Journal> journal_;
};

// The device and the application are shared by the whole process. SetUp therefore puts the phone
// back and TearDown resets the application, so a test that chose the tablet or left screens open
// does not change the next one.
class FrontEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        Device::current().setPhone();
        options.fast = true;
    }
    void TearDown() override { Application::shared().reset(); }

    void launch() {
        delegate = std::make_shared<TestDelegate>(journal);
        Application::shared().setDelegate(delegate);
        Application::shared().launch();
        // Drops the entries the launch itself made, "launch phone" and "active", so an expected
        // journal begins with what the test's own commands caused.
        journal->clear();
    }
    // Runs a whole script the way main does: leading device line, launch, commands.
    int runScript(const std::vector<std::string>& lines) {
        // The order matters: the script has to be set before its leading device line can be read,
        // and that line has to be applied before the launch, because the delegate sizes its window
        // from the device.
        front = std::make_unique<TerminalFrontEnd>(out, options);
        front->setScript(lines);
        // True also for a script with no device line, which leaves the phone in place.
        EXPECT_TRUE(front->applyLeadingDevice());
        launch();
        return front->runScript();
    }
    std::size_t screensPrinted() const {
        std::size_t n = 0;
        std::string s = out.str();
        // Counts the headers the front end puts above each printed screen. The search goes on one
        // character after the last hit, so the same header is not found twice.
        for (auto at = s.find("--- screen"); at != std::string::npos;
             at = s.find("--- screen", at + 1))
            ++n;
        return n;
    }
    bool printed(const std::string& text) const {
        return out.str().find(text) != std::string::npos;
    }
    // The list screen on top of the home screen, the front end ready for commands.
    std::shared_ptr<ListScreen> showList() {
        front = std::make_unique<TerminalFrontEnd>(out, options);
        launch();
        auto list = std::make_shared<ListScreen>(journal);
        // Pushed without animation, and the loop then runs what is pending, so the list is settled
        // before it is printed.
        home()->navigationController()->pushViewController(list, false);
        base::RunLoop::main().runPending();
        // Printing here records the list as already shown; later commands add a screen to the
        // transcript only if they change something.
        front->printScreenIfChanged();
        return list;
    }
    std::shared_ptr<HomeScreen> home() const { return delegate->home; }

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<TestDelegate> delegate;
    TerminalFrontEnd::Options options;
    std::ostringstream out;
    // Declared after the stream, so it is destroyed first: the front end writes to that stream and
    // must not outlive it.
    std::unique_ptr<TerminalFrontEnd> front;
};

}  // namespace

// Checks each line against every field that parse fills, so a word that lands in the wrong field
// fails the test even if the command's kind is right.
TEST(TerminalCommandParse, ReadsEveryCommandAndRejectsMalformedOnes) {
    using K = TerminalCommand::Kind;
    struct Case {
        std::string line;
        K kind;
        std::string target;
        std::string text;
        double seconds;
    };
    // The word after the seconds of an until command is a modifier only if more text follows.
    // "until 30 tappable" waits for the text "tappable" itself, while "until 30 tappable Well
    // done!" waits for "Well done!" and leaves the text field empty, the same as with no modifier.
    // The other modifiers are kept in that field.
    const Case good[] = {
        {"", K::None, "", "", 0},
        {"   # a comment", K::None, "", "", 0},
        {"tap Start workout", K::Tap, "Start workout", "", 0},
        {"tap \"Start\"", K::Tap, "Start", "", 0},
        {"  back  ", K::Back, "", "", 0},
        {"type nameField Anna Berg", K::Type, "nameField", "Anna Berg", 0},
        {"type \"Your name\" Anna", K::Type, "Your name", "Anna", 0},
        {"type nameField", K::Type, "nameField", "", 0},
        {"wait 2.5", K::Wait, "", "", 2.5},
        {"wait 0", K::Wait, "", "", 0},
        {"until 30 Well done!", K::Until, "Well done!", "", 30},
        {"until 30 tappable Well done!", K::Until, "Well done!", "", 30},
        {"until 30 anywhere Well done!", K::Until, "Well done!", "anywhere", 30},
        {"until 30 tappable", K::Until, "tappable", "", 30},
        {"until 30 row Nice one", K::Until, "Nice one", "row", 30},
        {"until 30 gone Nice one", K::Until, "Nice one", "gone", 30},
        {"expect Home", K::Expect, "Home", "", 0},
        {"background", K::Background, "", "", 0},
        {"foreground", K::Foreground, "", "", 0},
        {"open corvana://open/workout?id=3", K::Open, "corvana://open/workout?id=3", "", 0},
        {R"(push {"custom": {"l": "https://a.test"}})", K::Push,
         R"({"custom": {"l": "https://a.test"}})", "", 0},
        // Any text that is not a JSON object is the push's custom data as it stands.
        {"push hello there", K::Push, R"({"custom":"hello there"})", "", 0},
        {"push [1]", K::Push, R"({"custom":"[1]"})", "", 0},
        {"screenshot /tmp/a b.png", K::Screenshot, "/tmp/a b.png", "", 0},
        {"device phone35", K::Device, "phone35", "", 0},
        {"help", K::Help, "", "", 0},
        {"quit", K::Quit, "", "", 0},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.line);
        auto parsed = TerminalCommand::parse(c.line);
        // Asserted and not merely expected, as the lines below read the parsed command.
        ASSERT_TRUE(parsed.ok()) << c.line << ": " << parsed.error().localizedDescription();
        EXPECT_EQ(parsed->kind, c.kind);
        EXPECT_EQ(parsed->target, c.target);
        EXPECT_EQ(parsed->text, c.text);
        EXPECT_DOUBLE_EQ(parsed->seconds, c.seconds);
    }
    // A number has to fill its whole word and lie in range, so "3s", "nan", "-1" and "1e9" are
    // refused. Command words are matched with their case, and commands without arguments refuse
    // trailing words. A push that opens a JSON object has to finish it: "push {" is an error,
    // whereas "push [1]" passes as plain text.
    const char* bad[] = {"tap",      "wait",        "wait -1",       "wait 3s",
                         "wait nan", "wait 1e9",    "until 5",       "until soon Home",
                         "type",     "open",        "screenshot",    "device phone6",
                         "back now", "quit please", "rm -rf /",      "Tap Start",
                         "push",     "push {",      "push {\"a\": 1"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        auto parsed = TerminalCommand::parse(line);
        EXPECT_FALSE(parsed.ok());
        // A refusal has to say why, since the message is what the person at the terminal gets.
        if (!parsed.ok()) {
            EXPECT_FALSE(parsed.error().localizedDescription().empty());
        }
    }
}

TEST_F(FrontEnd, ScriptTapsWaitsOnTheManualClockAndGoesBack) {
    // The tap is followed by 1 + 3 seconds, past the third tick at which the label reads Done. The
    // line after quit names a text that no screen has, so running it would both fail and leave its
    // words in the transcript.
    int status = runScript({"tap Start", "wait 1", "expect Countdown", "wait 3", "expect Done",
                            "back", "wait 1", "expect Start", "quit", "tap Never reached"});
    EXPECT_EQ(status, 0) << out.str();
    EXPECT_EQ(front->failedCount(), 0);
    EXPECT_TRUE(printed("> tap Start\n"));
    // Each countdown second shows up as a screen of its own, in order.
    auto s = out.str();
    // The quotes belong to the search: the transcript puts texts in quotes, so a bare digit in a
    // coordinate or a time is not taken for the label.
    auto two = s.find("\"2\""), one = s.find("\"1\""), done = s.find("\"Done\"");
    // Checked one by one before the comparisons, because npos is the largest value: a missing Done
    // would otherwise pass as coming last.
    ASSERT_NE(two, std::string::npos) << s;
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(two, one);
    EXPECT_LT(one, done);
    EXPECT_FALSE(printed("Never reached"));
    // The first entry shows that the back command pressed the screen's own left button; the second
    // comes from the end of the run.
    EXPECT_EQ(*journal, (Journal{"leftButton", "terminate"}));
}

TEST_F(FrontEnd, PrintsTheScreenOnlyWhenItChanged) {
    front = std::make_unique<TerminalFrontEnd>(out, options);
    launch();
    front->printScreenIfChanged();
    EXPECT_EQ(screensPrinted(), 1u);
    front->execute("wait 5");  // nothing on the home screen moves
    // Help writes to the transcript too, but it is not a screen and does not count as one.
    front->execute("help");
    EXPECT_EQ(screensPrinted(), 1u);
    front->execute("tap Start");
    EXPECT_EQ(screensPrinted(), 2u);
    front->execute("wait 1");  // the push settles and the countdown shows 2
    front->execute("wait 1");  // 1
    front->execute("wait 1");  // Done
    front->execute("wait 3");  // still Done
    // Five screens: home, the pushed countdown, then 2, 1 and Done. The last wait moves the clock
    // by three seconds and adds none.
    EXPECT_EQ(screensPrinted(), 5u) << out.str();
}

TEST_F(FrontEnd, AFailedCommandPrintsAnErrorGoesOnAndFailsTheRun) {
    // Five of these lines fail: the tap on a missing text, the unknown word, the back with nothing
    // behind it, the late device line and the until that runs out. The valid lines between them
    // still run.
    int status = runScript({"tap Nowhere", "jump", "back", "device tablet", "tap Start", "wait 1",
                            "expect Countdown", "until 2 Never", "quit"});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(front->failedCount(), 5);
    EXPECT_TRUE(printed("error: tap: no view shows 'Nowhere'"));
    EXPECT_TRUE(printed("error: unknown command 'jump'"));
    EXPECT_TRUE(printed("error: back: nothing to go back from"));
    // The home screen does have a left bar button, the menu, and back must not press it merely
    // because of where it sits.
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "menu"), 0);
    EXPECT_TRUE(printed("error: device: only before the first screen"));
    EXPECT_TRUE(printed("error: until: the screen did not show 'Never'"));
    EXPECT_TRUE(printed("5 command(s) failed"));
    // The refused device line must leave the device as it was.
    EXPECT_FALSE(Device::current().isPad());
}

TEST_F(FrontEnd, ALeadingDeviceLineChoosesTheDeviceBeforeTheLaunch) {
    // A comment may stand before the device line; it still counts as leading.
    int status = runScript({"# on the tablet", "device tablet", "expect Start", "quit"});
    EXPECT_EQ(status, 0) << out.str();
    EXPECT_TRUE(Device::current().isPad());
    // The window is built during the launch, so its tablet size proves that the device was chosen
    // before that.
    EXPECT_EQ(delegate->window->frame().size, (gfx::Size{768, 1024}));
    // Tests outside this fixture have no SetUp to do it, and one of them expects a launch on the
    // phone.
    Device::current().setPhone();
}

// `rotate` turns the window only where the screen in front takes the new orientation: a phone's
// portrait screen keeps it upright (a note says so), a screen that takes every orientation and
// any tablet screen turn.
TEST_F(FrontEnd, RotateTurnsOnlyWhereTheFrontScreenTurns) {
    struct TurningScreen : ViewController {
        // A plain view controller that differs from the home screen in this answer alone, so the
        // two phone cases vary nothing else.
        unsigned supportedInterfaceOrientations() const override {
            return InterfaceOrientation::All;
        }
    };
    struct Case {
        const char* name;
        const char* device;
        bool pushTurning;
        gfx::Size after;
    };
    const Case cases[] = {
        {"phone, portrait screen", "device phone4", false, {320, 568}},
        {"phone, a screen that turns", "device phone4", true, {568, 320}},
        {"tablet", "device tablet", false, {1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is shared by the cases; without this, the note from the first one would still
        // be found in the next.
        out.str("");
        front = std::make_unique<TerminalFrontEnd>(out, options);
        // The script carries just the device line. The rotate command goes through execute, after
        // the launch and the optional push.
        front->setScript({c.device});
        ASSERT_TRUE(front->applyLeadingDevice());
        launch();
        if (c.pushTurning) {
            home()->navigationController()->pushViewController(std::make_shared<TurningScreen>(),
                                                               false);
            base::RunLoop::main().runPending();
        }
        // Succeeds on the upright phone screen too: a screen that does not turn is worth a note,
        // not an error.
        EXPECT_TRUE(front->execute("rotate")) << out.str();
        EXPECT_EQ(delegate->window->frame().size, c.after);
        EXPECT_EQ(Device::current().screenSize(), c.after);
        // The case that stays upright is the one that is still taller than wide: 320 by 568
        // expects the note, while 568 by 320 and 1024 by 768 expect none.
        EXPECT_EQ(printed("does not turn"), c.after.width < c.after.height) << out.str();
        // Reset inside the loop, since each case launches again and a leftover application or a
        // turned device would carry over.
        Application::shared().reset();
        Device::current().setPhone();
    }
}

TEST_F(FrontEnd, UntilWaitsOnlyAsLongAsNeeded) {
    // Ten seconds are allowed, but Done appears on the third tick, and the wait has to end there.
    int status = runScript({"tap Start", "until 10 Done", "expect Done"});
    EXPECT_EQ(status, 0) << out.str();
    // The script has no quit line; running out of lines ends the application in the same way.
    EXPECT_EQ(journal->back(), "terminate");
    // Done shows after three steps; no more were taken (the header says the clock's time).
    EXPECT_TRUE(printed("--- screen at 3.0 s ---")) << out.str();
    EXPECT_FALSE(printed("at 4.0 s"));
}

TEST_F(FrontEnd, UntilTakesAClassNameForContentWithoutText) {
    // No view on the home screen reads "TextField": a class name is accepted where no text would
    // match, so a field without text can be waited for. The last line has neither a text nor a
    // class to match.
    int status = runScript({"expect TextField", "until 10 Label", "expect Nothing"});
    EXPECT_EQ(status, 1) << out.str();
    EXPECT_EQ(front->failedCount(), 1);
    EXPECT_TRUE(printed("error: the screen does not show 'Nothing'"));
    // The clock still stands before 1.0 because the until was met at once.
    EXPECT_FALSE(printed("at 1.0 s")) << "no step was needed";
}

TEST_F(FrontEnd, LifeCycleTypingAndURLsReachTheApplication) {
    // The last typing command finds the button but cannot give it text, which counts as a failure
    // without stopping the run.
    int status = runScript({"background", "foreground", "open corvana://workout/3",
                            "type nameField Anna Berg", "type Start nothing", "quit"});
    EXPECT_EQ(status, 1);  // a button takes no text
    // Each life-cycle command makes two calls in a fixed order: resigning precedes the background,
    // and the foreground precedes becoming active.
    EXPECT_EQ(*journal, (Journal{"resign", "background", "foreground", "active",
                                 "open corvana://workout/3", "terminate"}));
    EXPECT_EQ(delegate->home->field->text(), "Anna Berg");
    EXPECT_TRUE(printed("error: type: 'Start' takes no text"));
}

TEST_F(FrontEnd, PushReachesTheApplicationAsTheSystemDeliversIt) {
    int status = runScript({R"(push {"custom": {"l": "https://a.test"}})",
                            R"(push {"aps": {"alert": "Hi"}, "custom": "x"})", "quit"});
    EXPECT_EQ(status, 0);
    // The first payload had no "aps" key, and the application receives it with an empty one added.
    // The second has its own and arrives unchanged.
    EXPECT_EQ(*journal, (Journal{R"(push {"aps":{},"custom":{"l":"https://a.test"}})",
                                 R"(push {"aps":{"alert":"Hi"},"custom":"x"})", "terminate"}));
}

TEST_F(FrontEnd, ScreenshotWritesAPngFile) {
    // Needs the environment variable to name an existing folder that can be written to, as getenv
    // gives null when it is unset.
    std::string path = std::string(std::getenv("CORVANA_HOME")) + "/shot.png";
    std::string missing = std::string(std::getenv("CORVANA_HOME")) + "/no/such/folder/shot.png";
    // The folders in the second path do not exist, so that command fails; the first file is
    // written regardless, and the run reports 1.
    int status = runScript({"screenshot " + path, "screenshot " + missing});
    EXPECT_EQ(status, 1);
    std::ifstream png(path, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // A PNG file begins with a byte outside ASCII followed by the three letters, so the comparison
    // starts at the second byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_TRUE(printed("error: screenshot:"));
}

TEST_F(FrontEnd, ReadsTerminalLinesOnTheRunLoopUntilQuit) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string input = "tap Start\nwait 4\nexpect Done\nquit\nback\n";
    // The few bytes fit into the pipe, so writing them before anyone reads does not block.
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    front = std::make_unique<TerminalFrontEnd>(out, options);
    launch();
    // The write end stays open during the run, so it is the quit line that ends it and not the end
    // of the input.
    int status = front->runInteractive(fds[0]);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(front->isQuitRequested());
    EXPECT_EQ(front->failedCount(), 0) << out.str();
    EXPECT_TRUE(printed("\"Done\""));
    EXPECT_EQ(*journal, (Journal{"terminate"}));  // "back" after quit was not run
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(FrontEnd, TheEndOfInputEndsAnInteractiveRun) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string input = "tap Start\nwait 1\nexpect Countdown";  // no newline at the end
    // The write end is closed right after this, so the reader gets these bytes and then the end of
    // the input, with no quit line among them.
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    ::close(fds[1]);
    front = std::make_unique<TerminalFrontEnd>(out, options);
    launch();
    EXPECT_EQ(front->runInteractive(fds[0]), 0);
    EXPECT_EQ(front->failedCount(), 0) << out.str();
    // The end of the input terminates the application just as quit does.
    EXPECT_EQ(*journal, (Journal{"terminate"}));
    ::close(fds[0]);
}

TEST_F(FrontEnd, AnAbsurdlyLongLineIsRefusedAndTheNextOneRuns) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Written while the front end reads: far more than a pipe holds.
    std::thread writer([fd = fds[1]] {
        // Eight megabytes against a limit of 65536 bytes, so the reader has to pass over the line
        // in many pieces and find the newline that ends it.
        std::string line(8 * 1024 * 1024, 'x');
        line += "\ntap Start\nwait 1\nexpect Countdown\n";
        // One write may take only part of the data when the pipe is full, so the loop goes on from
        // where the last write stopped. It gives up on an error, and the descriptor is closed
        // either way, which gives the reader its end of input.
        for (std::size_t at = 0; at < line.size();) {
            ssize_t n = ::write(fd, line.data() + at, line.size() - at);
            if (n <= 0) break;
            at += std::size_t(n);
        }
        ::close(fd);
    });
    front = std::make_unique<TerminalFrontEnd>(out, options);
    launch();
    front->runInteractive(fds[0]);
    // The writer has to be joined before its thread object is destroyed; destroying a joinable
    // thread ends the process.
    writer.join();
    // Exactly one failure: the overlong line counts once, not once for each piece read, and its
    // tail is not taken for a command. The transcript is cut to 2000 characters to keep a failing
    // test readable.
    EXPECT_EQ(front->failedCount(), 1) << out.str().substr(0, 2000);  // the lines after it ran
    EXPECT_NE(out.str().find("an input line longer than 65536 bytes was ignored"),
              std::string::npos);
    EXPECT_EQ(*journal, (Journal{"terminate"}));
    ::close(fds[0]);
}

TEST(ApplicationMain, HandsTheLoopToTheRunnerAfterTheLaunch) {
    auto journal = std::make_shared<Journal>();
    // The application finds its delegate by this name; the factory captures the journal so that
    // the test can read what the delegate it did not create has written.
    Application::registerDelegateClass(
        "TestDelegate", [journal] { return std::make_shared<TestDelegate>(journal); });
    // The runner takes the place of the loop. Its return value becomes the status of main, and 7
    // is unlike the statuses for success and failure.
    int status = Application::main(0, nullptr, "TestDelegate", [&](Application& app) {
        journal->push_back(app.keyWindow() ? "runner with window" : "runner without window");
        return 7;
    });
    EXPECT_EQ(status, 7);
    // The runner's entry comes last and reports a window, so the launch was finished before the
    // loop was handed over.
    EXPECT_EQ(*journal, (Journal{"launch phone", "active", "runner with window"}));
    // An unknown delegate name gives 1; the runner would have returned 0, so the 1 cannot be its
    // answer.
    EXPECT_EQ(Application::main(0, nullptr, "NoSuchDelegate", [](Application&) { return 0; }), 1);
    Application::shared().reset();
}

// A delegate that leaves work for after the first screen, and notes whether the screen was out.
class DeferringDelegate : public TestDelegate {
  public:
    // The base class receives a copy of the journal pointer and this class moves the original into
    // a member of its own, because the base's member is private. Bases are initialized first, so
    // the copy is made before the move empties the parameter.
    DeferringDelegate(std::shared_ptr<Journal> journal, const std::ostringstream& out)
        : TestDelegate(journal), journal_(std::move(journal)), out_(out) {}
    bool applicationDidFinishLaunchingWithOptions(Application& app,
                                                  const base::Value& options) override {
        TestDelegate::applicationDidFinishLaunchingWithOptions(app, options);
        // The work is handed over during the launch, before anything is printed. When it runs, it
        // looks for a screen header in the transcript and journals which of the two came first.
        app.afterFirstScreen([this] {
            journal_->push_back(out_.str().find("--- screen") != std::string::npos
                                    ? "after the first screen"
                                    : "before the first screen");
        });
        return true;
    }

  private:
    std::shared_ptr<Journal> journal_;
    // Refers to the test's stream, which therefore has to outlive this delegate; the test resets
    // the application while the stream is still in scope.
    const std::ostringstream& out_;
};

// Work the first screen does not need waits for that screen; a quit before the loop turned
// again starts none of it.
TEST(ApplicationMain, WorkAfterTheFirstScreenWaitsForItAndNeverStartsOnTheWayOut) {
    struct Case {
        std::vector<std::string> script;
        Journal expected;
    };
    // The quit in the first script comes before the loop has turned, so the deferred entry is
    // missing altogether. In the second, the wait turns the loop after the first screen is out,
    // and the entry appears ahead of "terminate".
    const Case cases[] = {
        {{"quit"}, {"launch phone", "active", "terminate"}},
        {{"wait 1", "quit"}, {"launch phone", "active", "after the first screen", "terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.front());
        auto journal = std::make_shared<Journal>();
        std::ostringstream out;
        Application::registerDelegateClass("DeferringDelegate", [journal, &out] {
            return std::make_shared<DeferringDelegate>(journal, out);
        });
        TerminalFrontEnd::Options options;
        options.fast = true;
        int status = Application::main(0, nullptr, "DeferringDelegate", [&](Application&) {
            // Built inside the runner, after the launch, so no screen can reach the stream earlier
            // than that.
            TerminalFrontEnd front(out, options);
            front.setScript(c.script);
            return front.runScript();
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(*journal, c.expected);
        // Done while the stream and the journal of this round still exist, as the delegate refers
        // to the one and shares the other.
        Application::shared().reset();
    }
}

// Work after the first screen in two steps, each a piece of outside work on a thread of its own
// until its result is on the loop; the second step's reply comes only once `answered` is set.
class TwoStepDelegate : public TestDelegate {
  public:
    // State shared by the test and the reply threads. The mutex guards the flag; the list of
    // threads is extended from callbacks on the loop and joined by the test after the run has
    // ended.
    struct Replies {
        std::mutex mutex;
        std::condition_variable changed;
        bool answered = false;
        std::vector<std::thread> threads;
        // Lets waiting replies go and then joins their threads. The lock is released before the
        // joins, since a waiting thread needs the mutex to leave its wait and would otherwise
        // block the join for good. Calling it when nothing waits just joins.
        void answer() {
            {
                std::lock_guard lock(mutex);
                answered = true;
            }
            changed.notify_all();
            for (auto& t : threads) t.join();
            // Joined threads are dropped from the list, so a further call would have nothing to
            // join twice.
            threads.clear();
        }
    };
    // As in the other derived delegate, the base gets a copy of the journal before the original is
    // moved into this class.
    TwoStepDelegate(std::shared_ptr<Journal> journal, std::shared_ptr<Replies> replies)
        : TestDelegate(journal), journal_(std::move(journal)), replies_(std::move(replies)) {}
    bool applicationDidFinishLaunchingWithOptions(Application& app,
                                                  const base::Value& options) override {
        TestDelegate::applicationDidFinishLaunchingWithOptions(app, options);
        // The closures capture the shared pointers by value and not the delegate, so a late reply
        // still finds its journal.
        app.afterFirstScreen([journal = journal_, replies = replies_] {
            // The second request is made from within the first reply, on the loop. At that moment
            // the first piece of work is already over, so a wait that looked just once at what was
            // pending could end too early.
            request(replies, false, [journal, replies] {
                journal->push_back("first reply");
                request(replies, true, [journal] { journal->push_back("second reply"); });
            });
        });
        return true;
    }

  private:
    static void request(const std::shared_ptr<Replies>& replies, bool waitForAnswer,
                        std::function<void()> done) {
        // The work token is created on the calling thread before the new thread starts, and it
        // goes with the closure, after the result has been posted. There is no gap in which the
        // work counts as finished while its result is not yet on the loop.
        replies->threads.emplace_back(
            [replies, waitForAnswer, done = std::move(done), work = base::WorkInFlight()] {
                // The short sleep makes the reply arrive after the callback that asked for it has
                // returned.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (waitForAnswer) {
                    std::unique_lock lock(replies->mutex);
                    // The predicate covers both a wake-up without cause and a flag that was set
                    // before the wait began, in which case the thread does not wait at all.
                    replies->changed.wait(lock, [&] { return replies->answered; });
                }
                // The reply runs on the main loop, so the journal is written from one thread and
                // needs no lock.
                base::postToMain(done);
            });
    }
    std::shared_ptr<Journal> journal_;
    std::shared_ptr<Replies> replies_;
};

// `settle` returns once what waited for the first screen has run and every reply it asked for,
// and what those asked for, is in; a reply that does not come in time fails it.
TEST(ApplicationMain, SettleWaitsForTheRepliesTheLaunchAskedFor) {
    struct Case {
        bool answered;  // the second reply comes
        int status;
        Journal expected;
    };
    // Without an answer the first reply still comes in, the second stays out, and the settle
    // command fails the run with status 1.
    const Case cases[] = {
        {true, 0, {"launch phone", "active", "first reply", "second reply", "terminate"}},
        {false, 1, {"launch phone", "active", "first reply", "terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answered);
        auto journal = std::make_shared<Journal>();
        auto replies = std::make_shared<TwoStepDelegate::Replies>();
        // Set before the launch, when no reply thread exists yet, so it needs no lock.
        replies->answered = c.answered;
        Application::registerDelegateClass("TwoStepDelegate", [journal, replies] {
            return std::make_shared<TwoStepDelegate>(journal, replies);
        });
        std::ostringstream out;
        TerminalFrontEnd::Options options;
        options.fast = true;
        int status = Application::main(0, nullptr, "TwoStepDelegate", [&](Application&) {
            TerminalFrontEnd front(out, options);
            // Settle gets a limit of one second, ample for two sleeps of 20 milliseconds and the
            // longest the unanswered case should hold up the clock.
            front.setScript({"settle 1", "quit"});
            return front.runScript();
        });
        // Needed in both cases: it frees the thread that still waits in the unanswered one, and it
        // joins the threads before the list that holds them is destroyed.
        replies->answer();
        EXPECT_EQ(status, c.status) << out.str();
        EXPECT_EQ(*journal, c.expected);
        // The error has to be there in the unanswered case and absent in the other, so one
        // comparison checks both.
        EXPECT_EQ(out.str().find("error: settle: the launch had not settled in time") !=
                      std::string::npos,
                  !c.answered)
            << out.str();
        // In the unanswered case, answer() has just let the late second reply onto the loop. It is
        // run here, after the journal was compared, so that it neither spoils this comparison nor
        // turns up in the next test.
        base::RunLoop::main().runPending();
        Application::shared().reset();
    }
}

TEST_F(FrontEnd, TapScrollsAnItemIntoViewAsAFingerWould) {
    auto list = showList();
    // Row 10 lies under the photo strip; row 25 has no cell until the list scrolls to it.
    EXPECT_EQ(list->table->contentOffset().y, 0);
    EXPECT_TRUE(front->execute("tap Row 10")) << out.str();
    // Row 25 begins at 24 * 44 = 1056, far below the 504 points shown, so the tap has to scroll to
    // find it.
    EXPECT_TRUE(front->execute("tap Row 25")) << out.str();
    EXPECT_TRUE(front->execute("tap Row 1")) << out.str();
    // No "photos" entry: the strip did not take the tap meant for the row beneath it.
    EXPECT_EQ(*journal, (Journal{"row 10", "row 25", "row 1"}));
    // Tapping the first row last brought the list back to its top.
    EXPECT_EQ(list->table->contentOffset().y, 0);
    // A text that no row has leaves the list where it was.
    list->table->setContentOffset({0, 200});
    EXPECT_FALSE(front->execute("tap Row 31"));
    // The search for a missing row may scroll through the whole list, so it has to put the offset
    // back when it finds nothing.
    EXPECT_EQ(list->table->contentOffset().y, 200);
    EXPECT_TRUE(printed("error: tap: no view shows 'Row 31'"));
}

TEST_F(FrontEnd, UntilRowWaitsForAListRowAndUntilGoneForTheTextToGo) {
    options.fast = true;
    auto list = showList();
    // The list ends at Row 30, so this field is the one place that shows "Row 31". It lies over
    // the photo strip and is added after it, which leaves it visible.
    auto field = std::make_shared<TextField>(gfx::Rect{0, 404, 320, 40});
    field->setText("Row 31");
    list->view()->addSubview(field);
    EXPECT_TRUE(front->execute("until 2 Row 31")) << out.str();
    // The same text fails with the row modifier, since a text field is not a row of a list.
    EXPECT_FALSE(front->execute("until 2 row Row 31"));
    EXPECT_TRUE(printed("error: until: the screen did not show 'Row 31' in a row in time"));
    EXPECT_TRUE(front->execute("until 2 row Row 3")) << out.str();
    EXPECT_FALSE(front->execute("until 2 gone Row 31"));
    EXPECT_TRUE(printed("error: until: the screen still showed 'Row 31'"));
    // Emptying the field takes the text off the screen, and the command that has just failed now
    // passes.
    field->setText("");
    EXPECT_TRUE(front->execute("until 2 gone Row 31")) << out.str();
}

TEST_F(FrontEnd, ScrollAndSwipeMoveTheListAPageAtATime) {
    auto list = showList();
    EXPECT_TRUE(printed("more=down"));
    struct Step {
        const char* command;
        bool ok;
        double offset;  // the table's after the command
    };
    // One page is four fifths of the height in whole points: 504 * 0.8 = 403.2, so 403. The end is
    // 1320 - 504 = 816. Two pages reach 806, and the third moves only the last 10 points.
    const double page = std::floor(504 * 0.8);
    const double end = 30 * 44 - 504;
    // Scroll names the part of the content to go to, and swipe the way the finger moves, so "swipe
    // down" goes back up from 816 to 413. The steps build on each other: each starts at the offset
    // the one before it left, and a step that fails leaves the offset alone.
    const Step steps[] = {
        {"scroll up", false, 0},
        {"scroll down", true, page},
        {"scroll down Row 12", true, 2 * page},
        {"scroll down", true, end},
        {"scroll down", false, end},
        {"swipe down", true, end - page},
        {"swipe up Row 20", true, end},
        {"scroll left", false, end},
        {"scroll down Nowhere", false, end},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(front->execute(step.command), step.ok) << out.str();
        EXPECT_DOUBLE_EQ(list->table->contentOffset().y, step.offset);
    }
    EXPECT_TRUE(printed("error: scroll: nothing more above"));
    EXPECT_TRUE(printed("error: scroll: nothing more below"));
    // The screen header tells in which directions there is more; part way down that is both.
    EXPECT_TRUE(printed("more=up,down"));
    // The drags must not end as taps, which would journal a row or the photo strip.
    EXPECT_TRUE(journal->empty()) << journal->front();
}

TEST_F(FrontEnd, ScrollPastTheTopRefreshesAndPastTheEndLoadsMore) {
    auto list = showList();
    list->table->addPullToRefreshWithActionHandler([this] { journal->push_back("refresh"); });
    list->table->addInfiniteScrollingWithActionHandler([this] { journal->push_back("more"); });
    list->table->pullToRefreshView()->setTitle("Fetching", ScrollLoadingView::State::Loading);
    // The loading view at the end adds 60 points to the content: 1320 + 60 - 504 = 876. Three
    // pages get there, over 403 and 806.
    const double end = 30 * 44 + 60 - 504;
    // The list is at its top, where scrolling up succeeds by starting a refresh instead of
    // reporting that there is nothing above.
    EXPECT_TRUE(front->execute("scroll up")) << out.str();
    EXPECT_TRUE(printed("Fetching"));
    EXPECT_FALSE(front->execute("scroll up")) << "still refreshing";
    // The handler only journals, so the test itself has to say that the refresh is over; the
    // offset then returns to 0.
    list->table->pullToRefreshView()->stopAnimating();
    EXPECT_EQ(list->table->contentOffset().y, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(front->execute("scroll down")) << out.str();
    EXPECT_DOUBLE_EQ(list->table->contentOffset().y, end);
    // Arriving at the end does not load more by itself; it takes a further scroll past it.
    EXPECT_EQ(*journal, (Journal{"refresh"}));
    EXPECT_TRUE(front->execute("scroll down")) << "at the end, the next page";
    EXPECT_FALSE(front->execute("scroll down")) << "while it loads, nothing more below";
    EXPECT_EQ(*journal, (Journal{"refresh", "more"}));
    list->table->infiniteScrollingView()->stopAnimating();
    // With the loading view switched off the end is final again, so the command fails and the
    // handler is not called a second time.
    list->table->setShowsInfiniteScrolling(false);
    EXPECT_FALSE(front->execute("scroll down"));
    EXPECT_EQ(journal->size(), 2u);
}

TEST_F(FrontEnd, IconButtonsGoByTheirNamesAndBackPressesThem) {
    showList();
    // The bar's icon button shows as what it is, not as its letter.
    EXPECT_TRUE(printed("icon=\"back\"")) << out.str();
    EXPECT_FALSE(printed("title=\"B\""));
    // The button is tapped by the name of its icon. The one-second wait that follows lets the pop
    // finish before the journal and the screen are checked.
    front->execute("tap back");
    front->execute("wait 1");
    EXPECT_EQ(*journal, (Journal{"back icon"}));
    EXPECT_TRUE(front->execute("expect Start"));

    // A presented sheet's close button is what `back` presses there.
    journal->clear();
    home()->presentViewController(std::make_shared<SheetScreen>(journal), false);
    base::RunLoop::main().runPending();
    EXPECT_TRUE(front->execute("expect close"));
    EXPECT_TRUE(front->execute("back")) << out.str();
    front->execute("wait 1");
    EXPECT_EQ(*journal, (Journal{"close"}));
    // The button's own action dismissed the sheet, and after the wait it is gone.
    EXPECT_EQ(home()->presentedViewController(), nullptr);
    // On the home screen the menu button is not a way back.
    EXPECT_FALSE(front->execute("back"));
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "menu"), 0);
}

// A presented screen whose way out is a plain button in the person's language ("Schließen",
// "Abbrechen"): `back` finds it by its part (the presented stack's left button, a button that
// names itself the cancel button), never by its title.
TEST_F(FrontEnd, BackFindsCloseAndCancelByTheirPartInAnyLanguage) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ViewController>()> present;
        Journal pressed;  // empty: `back` fails and the screens stay
    };
    // Makes a way-out button that journals its title and dismisses. It asks the top screen of the
    // home stack, the presenter, so the same helper serves a bare sheet, a presented stack and a
    // container. The title is captured as a pointer, which holds because the callers pass string
    // literals.
    auto titled = [this](const char* title, const char* outlet) {
        auto button = Button::create(Button::Type::System, {8, 20, 100, 44});
        button->setTitle(title);
        button->setOutletName(outlet);
        button->addAction(
            [this, title](const std::shared_ptr<Control>&) {
                journal->push_back(title);
                home()->navigationController()->topViewController()->dismissViewControllerAnimated(
                    true);
            },
            ControlEvent::TouchUpInside);
        return button;
    };
    const Case cases[] = {
        {"the left button of a presented stack",
         [&] {
             auto screen = std::make_shared<ViewController>();
             screen->navigationItem()->setLeftBarButtonItem(
                 std::make_shared<BarButtonItem>(titled("Schließen", "")));
             return std::make_shared<NavigationController>(screen);
         },
         {"Schließen"}},
        {"the left button of a stack held by a presented container",
         [&] {
             // The stack is one level deeper here: the presented controller is a plain container,
             // and the bar button belongs to its child. Both the child controller and its view are
             // added, so the button can be found and is on screen.
             auto screen = std::make_shared<ViewController>();
             screen->navigationItem()->setLeftBarButtonItem(
                 std::make_shared<BarButtonItem>(titled("Закрыть", "")));
             auto stack = std::make_shared<NavigationController>(screen);
             auto container = std::make_shared<ViewController>();
             container->addChildViewController(stack);
             container->view()->addSubview(stack->view());
             return container;
         },
         {"Закрыть"}},
        {"a sheet's cancel button",
         [&] {
             auto sheet = std::make_shared<ViewController>();
             // The outlet name marks the part this button plays; the title is the same as in the
             // next case, which has no outlet name and must not be pressed.
             sheet->view()->addSubview(titled("Abbrechen", "cancelButton"));
             return sheet;
         },
         {"Abbrechen"}},
        {"a button that only reads as a way out",
         [&] {
             auto sheet = std::make_shared<ViewController>();
             sheet->view()->addSubview(titled("Abbrechen", ""));
             return sheet;
         },
         {}},
    };
    showList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal->clear();
        // The presenter, remembered before each case, so the last line of the loop can tell that
        // back did not pop it by mistake.
        auto list = home()->navigationController()->topViewController();
        list->presentViewController(c.present(), false);
        base::RunLoop::main().runPending();
        // An empty journal in the table means that back has to fail, so the expected result
        // follows from the table.
        EXPECT_EQ(front->execute("back"), !c.pressed.empty()) << out.str();
        front->execute("wait 1");
        EXPECT_EQ(*journal, c.pressed);
        if (c.pressed.empty()) {
            EXPECT_TRUE(printed("error: back: nothing to go back from"));
            EXPECT_TRUE(list->presentedViewController());
            // Nothing closed the sheet in this case, so the test does it, unanimated; otherwise
            // the following checks and the next case would find it still presented.
            list->dismissViewControllerAnimated(false);
        }
        EXPECT_EQ(list->presentedViewController(), nullptr);
        EXPECT_EQ(home()->navigationController()->topViewController(), list);
    }
}

// Records the links tapped in a label.
class LinkJournal : public AttributedLabelDelegate {
  public:
    explicit LinkJournal(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void attributedLabelDidSelectLinkWithURL(AttributedLabel&, const std::string& url) override {
        journal_->push_back("link " + url);
    }

  private:
    std::shared_ptr<Journal> journal_;
};

TEST_F(FrontEnd, TapTakesALinkOfAnAttributedLabelByItsText) {
    front = std::make_unique<TerminalFrontEnd>(out, options);
    launch();
    auto label = std::make_shared<AttributedLabel>(gfx::Rect{10, 300, 300, 60});
    label->setNumberOfLines(0);
    label->setAttributedText(gfx::AttributedString("Liked by Ann Lee, Bo Park"));
    // The ranges are start and length: "Liked by " is 9 characters long, the first name takes 7,
    // and with the comma and space the second begins at 9 + 7 + 2 = 18.
    label->addLinkToURL("action://like/0", {9, 7});
    label->addLinkToURL("action://like/1", {18, 7});
    auto links = std::make_shared<LinkJournal>(journal);
    label->setDelegate(links);
    home()->view()->addSubview(label);
    base::RunLoop::main().runPending();
    // The second link is tapped first: a tap on the label as a whole, or on its first link, would
    // journal the wrong entry.
    EXPECT_TRUE(front->execute("tap Bo Park")) << out.str();
    EXPECT_TRUE(front->execute("tap Ann Lee"));
    EXPECT_EQ(*journal, (Journal{"link action://like/1", "link action://like/0"}));
}

TEST(TerminalCommandParse, ScrollAndSwipeTakeADirectionAndMaybeAView) {
    using K = TerminalCommand::Kind;
    struct Case {
        std::string line;
        K kind;
        std::string direction;
        std::string target;
    };
    // The direction ends up in the text field and the view in the target. Quotes around the view
    // are removed, and without one the target stays empty.
    const Case good[] = {
        {"scroll down", K::Scroll, "down", ""},
        {"scroll up exercisesTableView", K::Scroll, "up", "exercisesTableView"},
        {"swipe left", K::Swipe, "left", ""},
        {"swipe right \"Row 3\"", K::Swipe, "right", "Row 3"},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.line);
        auto parsed = TerminalCommand::parse(c.line);
        ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
        EXPECT_EQ(parsed->kind, c.kind);
        EXPECT_EQ(parsed->text, c.direction);
        EXPECT_EQ(parsed->target, c.target);
    }
    // The direction cannot be left out: "swipe Row 3" is refused, not read as a view with a
    // default direction.
    for (const char* line : {"scroll", "scroll sideways", "swipe", "swipe Row 3"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(TerminalCommand::parse(line).ok());
    }
    EXPECT_NE(TerminalFrontEnd::helpText().find("scroll <up|down|left|right>"), std::string::npos);
}

TEST(TerminalCommandParse, PickTakesADayAndMaybeAView) {
    struct Case {
        const char* line;
        int year, month, day;
        std::string target;
    };
    // The view after the day is optional, and its name may be quoted when it has a space.
    const Case good[] = {{"pick 1990-05-17", 1990, 5, 17, ""},
                         {"pick 2000-12-31 birthdayPicker", 2000, 12, 31, "birthdayPicker"},
                         {"pick 0001-01-01 \"The picker\"", 1, 1, 1, "The picker"}};
    for (const auto& c : good) {
        SCOPED_TRACE(c.line);
        auto parsed = TerminalCommand::parse(c.line);
        ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
        EXPECT_EQ(parsed->kind, TerminalCommand::Kind::Pick);
        EXPECT_EQ(parsed->year, c.year);
        EXPECT_EQ(parsed->month, c.month);
        EXPECT_EQ(parsed->day, c.day);
        EXPECT_EQ(parsed->target, c.target);
    }
    // The day has a fixed shape of four, two and two digits with dashes. "+990-05-17" has the
    // right length but a sign among its digits, and a month of 00 or 13, a day of 32 and the year
    // 0000 have the shape but not the range.
    for (const char* line :
         {"pick", "pick 1990-5-17", "pick 1990-13-01", "pick 1990-00-10", "pick 1990-01-32",
          "pick 0000-01-01", "pick 1990/05/17", "pick +990-05-17", "pick tomorrow"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(TerminalCommand::parse(line).ok());
    }
}

TEST_F(FrontEnd, PickTurnsTheDatePickerInFrontToTheDay) {
    front = std::make_unique<TerminalFrontEnd>(out, options);
    launch();
    // Before a picker is on the screen the command has nothing to turn and says so.
    EXPECT_FALSE(front->execute("pick 1990-05-17"));
    EXPECT_TRUE(printed("error: pick: no date picker"));

    auto picker = std::make_shared<DatePicker>();
    picker->setFrame({0, 250, 320, 216});
    // Both the picker and the calendar used for checking are set to UTC, so the day does not shift
    // with the time zone of the machine.
    picker->setTimeZone(base::TimeZone::utc());
    picker->setDatePickerMode(DatePicker::Mode::Date);
    int changes = 0;
    // Counts the events a person would cause. Setting the date without sending the event would
    // leave an application unaware of the change.
    picker->addAction([&changes](const std::shared_ptr<Control>&) { ++changes; },
                      ControlEvent::ValueChanged);
    home()->view()->addSubview(picker);
    ASSERT_TRUE(front->execute("pick 1990-05-17"));
    auto day =
        base::Calendar(base::Locale("en_US"), base::TimeZone::utc()).components(picker->date());
    EXPECT_EQ(day.year, 1990);
    EXPECT_EQ(day.month, 5);
    EXPECT_EQ(day.day, 17);
    EXPECT_EQ(changes, 1) << "as a person turning the wheels";

    picker->setEnabled(false);
    // A disabled picker is refused as it would be for a finger, and the date below is still the
    // one from 1990.
    EXPECT_FALSE(front->execute("pick 2001-01-01"));
    EXPECT_EQ(base::Calendar(base::Locale("en_US"), base::TimeZone::utc())
                  .components(picker->date())
                  .year,
              1990);
}

TEST(TerminalCommandParse, NotificationsAndNotify) {
    using K = TerminalCommand::Kind;
    auto list = TerminalCommand::parse("notifications");
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->kind, K::Notifications);
    // The number counts from one and defaults to 1, so a bare "notify" takes the first pending
    // one; 0 and numbers with trailing letters are refused.
    for (auto [line, index] : {std::pair{"notify", 1}, {"notify 3", 3}}) {
        auto parsed = TerminalCommand::parse(line);
        ASSERT_TRUE(parsed.ok()) << line;
        EXPECT_EQ(parsed->kind, K::Notify);
        EXPECT_EQ(parsed->index, index);
    }
    for (const char* bad : {"notify 0", "notify -1", "notify x", "notify 2x", "notifications 1"})
        EXPECT_FALSE(TerminalCommand::parse(bad).ok()) << bad;
}

// The pending local notifications are listed; notify taps one, which reaches the delegate; a
// terminal link never reaches the delegate.
TEST_F(FrontEnd, NotificationsAreListedAndTappedAndLinksGoToTheHandler) {
    std::vector<std::string> links;
    auto& app = Application::shared();
    // Scheduled in the opposite order of their times. The list goes by time, so number 2 is the
    // later one, and tapping it leaves the sooner one, as checked below.
    app.scheduleLocalNotification({base::Time::fromSeconds(4e9), "Later", ""});
    app.scheduleLocalNotification({base::Time::fromSeconds(3e9), "Sooner", ""});
    front = std::make_unique<TerminalFrontEnd>(out, options);
    // The handler is registered for one scheme and host. A link with that host goes to it and not
    // to the delegate; the link with another host has no handler and reaches the application.
    TerminalLinks::registerHandler("corvana", "app", [&](const TerminalLinks::Link& link) {
        links.push_back(link.host + "/" + link.path);
    });
    front->setScript({"notifications", "notify 2", "notifications", "notify 2",
                      "open corvana://app/open/measure", "open corvana://workout/3", "quit"});
    launch();
    EXPECT_EQ(front->runScript(), 1);  // the second "notify 2" finds none
    EXPECT_TRUE(printed("2 pending notifications"));
    EXPECT_TRUE(printed("2. "));
    // The newline is part of the search, so the plural form with its trailing letter does not
    // match.
    EXPECT_TRUE(printed("1 pending notification\n"));
    EXPECT_TRUE(printed("error: notify: no pending notification 2"));
    ASSERT_EQ(app.scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(app.scheduledLocalNotifications()[0].alertBody, "Sooner");
    EXPECT_EQ(links, std::vector<std::string>{"app/open/measure"});
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "open corvana://workout/3"), 1);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "open corvana://app/open/measure"), 0);
}

// `help` lists the screen links as their owners registered them, says how texts are matched
// and names every device; a replaced registration lists its own links only.
TEST_F(FrontEnd, HelpListsTheRegisteredScreenLinks) {
    auto nothing = [](const TerminalLinks::Link&) {};
    // Registered first but expected last: the list is not in the order of registration.
    TerminalLinks::registerHandler("corvana", "qv", nothing, {{"rate[?force=1]", "the prompt"}});
    TerminalLinks::registerHandler(
        "corvana", "app", nothing,
        {{"open/measure", "the measure screen"}, {"open/dialogs?workout_id=<id>", "questions"}});
    TerminalLinks::registerHandler("corvana", "old", nothing, {{"gone", "replaced"}});
    // The second registration brings no list, and the entry of the first one must be gone with it.
    TerminalLinks::registerHandler("corvana", "old", nothing);
    front = std::make_unique<TerminalFrontEnd>(out, options);
    front->setScript({"help", "quit"});
    launch();
    EXPECT_EQ(front->runScript(), 0);
    const std::string text = out.str();
    const auto listed = text.find("screen links (open <link>):\n");
    ASSERT_NE(listed, std::string::npos) << text;
    // The descriptions line up in one column, two spaces after the longest link, which is the one
    // for the dialogs; the shorter links are padded to match.
    const auto measure =
        text.find("  corvana://app/open/measure                  the measure screen\n");
    const auto dialogs = text.find("  corvana://app/open/dialogs?workout_id=<id>  questions\n");
    const auto rate = text.find("  corvana://qv/rate[?force=1]                 the prompt\n");
    EXPECT_LT(listed, measure) << text;
    EXPECT_LT(measure, dialogs) << text;
    EXPECT_LT(dialogs, rate) << text;
    // One check against npos is enough: the chain of comparisons above fails if an earlier line is
    // missing, as npos is larger than any position, so just the last one could slip through.
    EXPECT_NE(rate, std::string::npos) << text;
    EXPECT_EQ(text.find("corvana://old/gone"), std::string::npos);
    EXPECT_NE(text.find("tap, expect and until match a view's whole text"), std::string::npos);
    EXPECT_NE(text.find("device <phone4|phone35|tablet|tablet landscape>"), std::string::npos);
}

namespace {

// Records what a choice view reports, as "<what> <index>".
class ChoiceJournal : public ActionSheetDelegate, public AlertViewDelegate {
  public:
    explicit ChoiceJournal(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    // The two delegates have a callback of the same name, told apart by the type of the view, and
    // the prefix in the journal keeps that apart as well.
    void clickedButtonAtIndex(ActionSheet&, int index) override {
        journal_->push_back("sheet " + std::to_string(index));
    }
    void clickedButtonAtIndex(AlertView&, int index) override {
        journal_->push_back("alert " + std::to_string(index));
    }

  private:
    std::shared_ptr<Journal> journal_;
};

std::shared_ptr<Button> journalButton(const std::string& title, gfx::Rect frame,
                                      std::function<void()> action) {
    auto button = Button::create(Button::Type::Custom, frame);
    button->setTitle(title);
    // Wraps an action that takes no argument, since the test's actions have no use for the control
    // that was tapped.
    button->addAction([action = std::move(action)](const std::shared_ptr<Control>&) { action(); },
                      ControlEvent::TouchUpInside);
    return button;
}

}  // namespace

TEST_F(FrontEnd, TapTakesWhatAPersonSeesAndBackClosesChoices) {
    auto choices = std::make_shared<ChoiceJournal>(journal);
    // A small screen with a button of its own, shown as a popup or a popover over the home.
    auto panel = [&] {
        auto screen = std::make_shared<ViewController>();
        screen->view()->setFrame({0, 0, 200, 120});
        screen->view()->addSubview(journalButton("Inside", {20, 40, 160, 40}, [] {}));
        return screen;
    };
    // Declared out here because a case creates it while arranging, and the commands that close it
    // run after that function has returned.
    std::shared_ptr<PopoverController> popover;
    struct Case {
        const char* name;
        std::function<void()> arrange;  // on the home screen
        std::vector<std::string> commands;
        bool ok;
        std::string printed;  // in the transcript, when not empty
        Journal journal;
    };
    // A case arranges views on the launched home screen, runs its commands and states whether the
    // whole run passes. Where two similar commands stand together and the run fails, the printed
    // error tells which of them did: the one with "anywhere" passes, the plain one does not.
    const Case cases[] = {
        {"a banner over the screen is named, and nothing under it is tapped",
         [&] {
             // As large as the phone's window and painted white, so nothing beneath it can be
             // seen.
             auto banner = std::make_shared<View>(gfx::Rect{0, 0, 320, 568});
             banner->setBackgroundColor(gfx::Color::white());
             banner->setOutletName("launchBanner");
             // Added to the window and not to the home screen's view, so it covers the navigation
             // bar too.
             delegate->window->addSubview(banner);
         },
         {"tap Start"},
         false,
         "error: tap: 'Start' is covered by View 'launchBanner'",
         {}},
        {"text under a banner counts only anywhere: until waits for what a person sees",
         [&] {
             auto banner = std::make_shared<View>(gfx::Rect{0, 0, 320, 568});
             banner->setBackgroundColor(gfx::Color::white());
             delegate->window->addSubview(banner);
         },
         {"until 2 anywhere Start", "until 2 Start"},
         false,
         "error: until: the screen did not show 'Start' uncovered in time",
         {}},
        {"the same for a view named by its class",
         [&] {
             auto banner = std::make_shared<View>(gfx::Rect{0, 0, 320, 568});
             banner->setBackgroundColor(gfx::Color::white());
             delegate->window->addSubview(banner);
         },
         {"until 2 anywhere TextField", "until 2 TextField"},
         false,
         "error: until: the screen did not show 'TextField' uncovered in time",
         {}},
        {"text outside the window is not seen either",
         [&] {
             // The window is 320 points wide and this button starts at 332, so it exists in the
             // view tree but is out of sight.
             home()->view()->addSubview(journalButton("Later", {332, 100, 100, 44}, [] {}));
         },
         {"until 2 anywhere Later", "until 2 Later"},
         false,
         "error: until: the screen did not show 'Later' uncovered in time",
         {}},
        {"with nothing over it, until passes at once, and tappable says the same",
         [] {},
         {"until 2 Start", "until 2 tappable Start", "until 2 TextField"},
         true,
         "",
         {}},
        {"a clear button over a title takes the tap, as on a tile",
         [&] {
             auto title = std::make_shared<Label>(gfx::Rect{20, 300, 200, 30});
             title->setText("Tile title");
             home()->view()->addSubview(title);
             // The button spans 280 to 360 and the title 300 to 330, so a tap at the title's place
             // lands on the button. It has no title or background of its own, so the text stays
             // visible and the tap counts as one on that text.
             home()->view()->addSubview(
                 journalButton("", {0, 280, 320, 80}, [j = journal] { j->push_back("tile"); }));
         },
         {"tap Tile title"},
         true,
         "",
         {"tile"}},
        {"a namesake off the screen is never taken",
         [&] {
             // Has the same title as the real start button. The run must push the countdown and
             // leave this one's entry out of the journal.
             home()->view()->addSubview(journalButton(
                 "Start", {332, 100, 100, 44}, [j = journal] { j->push_back("off screen"); }));
         },
         {"tap Start", "wait 1", "expect Countdown"},
         true,
         "",
         {}},
        {"only a namesake off the screen",
         [&] {
             home()->view()->addSubview(journalButton(
                 "Later", {332, 100, 100, 44}, [j = journal] { j->push_back("off screen"); }));
         },
         {"tap Later"},
         false,
         "error: tap: 'Later' is not on the screen",
         {}},
        {"back closes an action sheet as its cancel button would",
         [&] {
             // Three buttons, with the cancel button last, so the expected index is 2; in the
             // alert below, the cancel button comes first and has index 0.
             auto sheet = std::make_shared<ActionSheet>("Photo", choices, "Cancel", "Delete",
                                                        std::vector<std::string>{"Share"});
             sheet->showInView(home()->view());
         },
         {"back", "wait 1", "expect Start"},
         true,
         "",
         {"sheet 2"}},
        {"back closes an alert as its cancel button would",
         [&] {
             auto alert = std::make_shared<AlertView>("Sure?", "", choices, "No",
                                                      std::vector<std::string>{"Yes"});
             alert->show();
         },
         {"back", "wait 1"},
         true,
         "",
         {"alert 0"}},
        {"check looks at a popup over the screen, not at the screen under its backdrop",
         [&] { PopupPresenter::presentPopupViewController(home(), panel(), PopupAnimation::Fade); },
         {"wait 1", "check popup", "back", "wait 1"},
         true,
         "check popup: ok",
         {}},
        {"back closes a popup as a tap on its dimmed backdrop would",
         [&] {
             // The callback runs when the popup goes. The tap on Start at the end of the commands
             // shows that the backdrop is gone as well, since it would cover the button.
             PopupPresenter::presentPopupViewController(home(), panel(), PopupAnimation::Fade,
                                                        [j = journal] { j->push_back("popup"); });
         },
         {"wait 1", "back", "wait 1", "tap Start"},
         true,
         "",
         {"popup"}},
        {"back closes a popover as a tap outside it would",
         [&] {
             popover = std::make_shared<PopoverController>(panel());
             popover->setPopoverContentSize({200, 120});
             // The journal entry comes from the popover's own dismissal callback, so it also shows
             // that the popover was told, not just removed from view.
             popover->didDismiss = [j = journal](const std::shared_ptr<PopoverController>&) {
                 j->push_back("popover");
             };
             popover->presentPopoverFromRect({100, 40, 40, 20}, home()->view(), false);
         },
         {"back", "wait 1", "tap Start"},
         true,
         "",
         {"popover"}},
        {"a warning shows after the command that caused it",
         [&] {
             // Logs from inside the tap. The expected text has the warning on the line after the
             // echoed command, so the reader can tell what caused it.
             home()->view()->addSubview(journalButton(
                 "Warn", {20, 300, 100, 44}, [] { LOG_WARNING("the warn button was tapped"); }));
         },
         {"tap Warn"},
         true,
         "> tap Warn\n[warning] the warn button was tapped\n",
         {}},
        {"a push with plain-text custom data, while in front",
         [] {},
         {"push hello there", R"(push {"aps": {"alert": "Hi"}})"},
         true,
         "push: alert \"Hi\" not shown (the application is in front), no custom data, handed "
         "to the application",
         {R"(push {"aps":{},"custom":"hello there"})", R"(push {"aps":{"alert":"Hi"}})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        journal->clear();
        std::vector<std::string> lines = c.commands;
        lines.insert(lines.begin(), "wait 0");
        front = std::make_unique<TerminalFrontEnd>(out, options);
        // Connects the log to the transcript, so warnings appear among the commands.
        base::log::addSink(front->logSink());
        front->setScript(lines);
        launch();
        // The arrangement needs the window and home screen that the launch creates, so it cannot
        // run earlier.
        c.arrange();
        front->printScreenIfChanged();
        int status = front->runScript();
        // Taken out before the next round replaces the front end; the log would otherwise go on
        // holding the sink of one that no longer exists.
        base::log::removeSink(front->logSink());
        EXPECT_EQ(status == 0, c.ok) << out.str();
        if (!c.printed.empty()) {
            EXPECT_TRUE(printed(c.printed)) << out.str();
        }
        Journal expected = c.journal;
        // Every script here runs to its end and terminates the application, so that entry is added
        // once instead of in each row of the table.
        expected.push_back("terminate");
        EXPECT_EQ(*journal, expected);
        Application::shared().reset();
    }
}

TEST_F(FrontEnd, ListsArePrintedTopToBottom) {
    auto list = showList();
    // Back up from the end: the cells the list makes again come after the ones it kept.
    front->execute("scroll down");
    front->execute("scroll down");
    front->execute("scroll up");
    front->execute("scroll up");
    ASSERT_EQ(list->table->contentOffset().y, 0);
    out.str("");
    front->execute("tap Row 1");  // prints nothing new; describe the screen as it is
    std::string screen = Renderer::describe(Application::shared().keyWindow());
    // The closing quote keeps "Row 1" from matching "Row 10" and the other rows that begin alike.
    auto one = screen.find("\"Row 1\""), two = screen.find("\"Row 2\""),
         nine = screen.find("\"Row 9\"");
    ASSERT_NE(one, std::string::npos) << screen;
    ASSERT_NE(nine, std::string::npos) << screen;
    // The second row needs no check of its own: if it were missing, npos would fail the next
    // comparison.
    EXPECT_LT(one, two);
    EXPECT_LT(two, nine);
}

TEST(TerminalText, ControlCharactersAreShownAsEscapes) {
    // Repeats a piece of text, here to pile 30 combining marks on one letter: the first 4 stay and
    // the other 26 come out as escapes.
    auto repeated = [](const std::string& piece, int times) {
        std::string out;
        while (times-- > 0) out += piece;
        return out;
    };
    struct Case {
        std::string text;
        // With this set a newline passes through; a carriage return is escaped either way, since
        // it would move the cursor back over what is already on the line.
        bool keepLineBreaks;
        std::string shown;
    };
    // Some literals are split after a hex escape because such an escape takes in all the hex
    // digits that follow: in one piece, the E of "Evil" would become part of it. In the expected
    // column a doubled backslash stands for the one that is printed.
    const Case cases[] = {
        {"\x1b[2J\x1b]0;PWNED\x07"
         "Evil\x1b[31mRed",
         false, "\\x1b[2J\\x1b]0;PWNED\\x07Evil\\x1b[31mRed"},
        {"\x1b]52;c;aGk=\x1b\\", false, "\\x1b]52;c;aGk=\\x1b\\"},
        {"a\nb\r\tc\x7f", false, "a\\nb\\r\\tc\\x7f"},
        {"a\nb\r", true, "a\nb\\r"},
        {"\xc2\x9b"
         "2J \xc2\x9d"
         "0;x\xc2\x9c",
         false, "\\u009b2J \\u009d0;x\\u009c"},
        {"\x9b"
         "2J",
         false,
         "\xef\xbf\xbd"
         "2J"},  // a lone C1 byte is not UTF-8
        {"Zoë 日本 \xc2\xa0✓", false, "Zoë 日本 \xc2\xa0✓"},
        // Invisible characters that reorder or hide the rest of the line.
        {"evil\u202egnp.exe", false, "evil\\u202egnp.exe"},
        {"\u202a\u202b\u202c\u202d \u2066\u2067\u2068\u2069", false,
         "\\u202a\\u202b\\u202c\\u202d \\u2066\\u2067\\u2068\\u2069"},
        {"a\u200bb\u200c\u200d\u200e\u200f", false, "a\\u200bb\\u200c\\u200d\\u200e\\u200f"},
        {"a\u2028b\u2029c\ufeff", true, "a\\u2028b\\u2029c\\ufeff"},
        {"\u2010\u2027\u2030\u206a\ufeff", false,
         "\u2010\u2027\u2030\\u206a\\ufeff"},  // their neighbours stay
        // Every other format character: soft hyphen, Arabic letter mark, Mongolian vowel
        // separator, word joiner and invisible operators, deprecated format controls,
        // interlinear annotations, tags (a flag's, and unassigned ones).
        {"a\u00adb\u061cc\u180ed", false, "a\\u00adb\\u061cc\\u180ed"},
        {"\u2060\u2061\u2062\u2063\u2064", false, "\\u2060\\u2061\\u2062\\u2063\\u2064"},
        {"\u206a\u206b\u206c\u206d\u206e\u206f", false,
         "\\u206a\\u206b\\u206c\\u206d\\u206e\\u206f"},
        {"\ufff9\ufffa\ufffb\ufffc", false, "\\ufff9\\ufffa\\ufffb\ufffc"},
        {"x\U000e0000\U000e0001\U000e0067\U000e007f", false,
         "x\\U000e0000\\U000e0001\\U000e0067\\U000e007f"},
        // Every default-ignorable code point shows as nothing: fillers, the grapheme joiner,
        // Khmer's inherent vowels, variation selectors (which can carry hidden bytes), and the
        // unassigned ones; so do noncharacters.
        {"\u115f\u1160\u3164\uffa0\u1100\u3131", false, "\\u115f\\u1160\\u3164\\uffa0\u1100\u3131"},
        {"a\u034fb\u17b4\u17b5c", false, "a\\u034fb\\u17b4\\u17b5c"},
        {"\u2764\ufe0f \u2764\ufe0e x\U000e0100\U000e01ef", false,
         "\u2764\\ufe0f \u2764\\ufe0e x\\U000e0100\\U000e01ef"},
        {"\u2065\U000e0fff", false, "\\u2065\\U000e0fff"},
        {"a\ufffeb\uffffc\ufdd0\ufdef\U0001fffe\U0010ffff", false,
         "a\\ufffeb\\uffffc\\ufdd0\\ufdef\\U0001fffe\\U0010ffff"},
        {"\ufdcf\ufdf0\ufffd\U0001fffd", false, "\ufdcf\ufdf0\ufffd\U0001fffd"},  // neighbours
        // Four combining marks stay on a character; more than that are escaped, whatever kind
        // (nonspacing, spacing, enclosing), and each character starts a count of its own.
        {"Vie\u0323\u0302t \u05e9\u05c1\u05bc\u05b8\u0591 \u0915\u094d\u0937\u093f", false,
         "Vie\u0323\u0302t \u05e9\u05c1\u05bc\u05b8\u0591 \u0915\u094d\u0937\u093f"},
        {"e" + repeated("\u0301", 30) + "!", false,
         "e" + repeated("\u0301", 4) + repeated("\\u0301", 26) + "!"},
        {"Z\u0300\u0316\u20dd\u0903\u0489\u0301 a\u0300\u0300\u0300\u0300 b\u0300", false,
         "Z\u0300\u0316\u20dd\u0903\\u0489\\u0301 a\u0300\u0300\u0300\u0300 b\u0300"},
        {"\u0301\u0301\u0301\u0301\u0301x", false, "\u0301\u0301\u0301\u0301\\u0301x"},
        // Past an escape the count starts again.
        {"a\u0301\u0301\u0301\u200b\u0301\u0301\u0301\u0301", false,
         "a\u0301\u0301\u0301\\u200b\u0301\u0301\u0301\u0301"},
        {"a\u0301\u0301\u0301\n\u0301\u0301\u0301\u0301", true,
         "a\u0301\u0301\u0301\n\u0301\u0301\u0301\u0301"},
    };
    for (const auto& c : cases) {
        // The trace uses the escaped form, so a failing case does not send the raw characters to
        // the terminal itself.
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(TerminalFrontEnd::printable(c.text, c.keepLineBreaks), c.shown);
    }
}

// Names, comments and messages come from servers: none of them may speak to the terminal.
TEST_F(FrontEnd, TextFromOutsideNeverReachesTheTerminalRaw) {
    // The same text is sent down each route below: a label, a field, an alert's title and message,
    // a log line and a note. The check command and the failing tap carry control characters of
    // their own in their arguments.
    const std::string hostile =
        "\x1b[2J\x1b]0;PWNED\x07"
        "Evil\x1b[31mRed\x1b]52;c;aGk=\x07\xc2\x9b"
        "1m";
    front = std::make_unique<TerminalFrontEnd>(out, options);
    // Log lines land in the same transcript and have to be escaped like the rest.
    base::log::addSink(front->logSink());
    launch();
    auto label = std::make_shared<Label>(gfx::Rect{20, 260, 280, 30});
    label->setText(hostile);
    home()->view()->addSubview(label);
    home()->field->setText(hostile);
    // A label cut short names its text in `check`'s fault line.
    auto cut = std::make_shared<Label>(gfx::Rect{20, 300, 10, 30});
    cut->setText(hostile);
    home()->view()->addSubview(cut);
    front->execute("check \x1b]0;home");
    auto alert =
        std::make_shared<AlertView>(hostile, hostile, nullptr, "OK", std::vector<std::string>{});
    alert->show();
    base::RunLoop::main().runPending();
    LOG_WARNING("social: a reply named {}", hostile);
    front->printScreenIfChanged();
    front->execute("tap \x1b[5mMissing");
    front->note(hostile);
    base::log::removeSink(front->logSink());

    const std::string s = out.str();
    // Searches the whole transcript at once, so a single route that forgets to escape is enough to
    // fail.
    for (const char* raw : {"\x1b", "\x07", "\xc2\x9b"}) {
        // The trace names the byte by its number, because printing it raw would do what the test
        // forbids.
        SCOPED_TRACE(int(static_cast<unsigned char>(raw[0])));
        EXPECT_EQ(s.find(raw), std::string::npos) << s;
    }
    // The escaped forms have to be present as well; dropping the text altogether would pass the
    // search above.
    EXPECT_TRUE(printed("\\x1b[2J\\x1b]0;PWNED\\x07Evil")) << s;
    EXPECT_TRUE(printed("[warning] social: a reply named \\x1b[2J")) << s;
    EXPECT_TRUE(printed("error: tap: no view shows '\\x1b[5mMissing'")) << s;
    EXPECT_TRUE(printed("check \\x1b]0;home: label")) << s;
    // Closes the alert, so that it is not left open when the test ends.
    alert->clickButtonAtIndex(0);
}

// `check`: a one-line label narrower than its text by any part of a point is cut, as the
// drawing ends it with an ellipsis.
TEST(ScreenCheck, ALabelShortOfItsTextByLessThanAPointIsCut) {
    auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 480});
    auto screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto label = std::make_shared<ui::Label>();
    label->setFont(gfx::Font::boldSystemFont(17));
    label->setText("Weight");
    // Measured with the label's own font, so the widths below are relative to what this system
    // really draws.
    const gfx::Size text = gfx::measure(label->text(), label->font());
    screen->view()->addSubview(label);
    // The first width is rounded up and so at least the text's; the second is half a point short.
    // A check that rounded before comparing could miss the second.
    for (double width : {std::ceil(text.width), text.width - 0.5}) {
        label->setFrame({10, 100, width, 44});
        const bool cut = width < text.width;
        SCOPED_TRACE(width);
        EXPECT_EQ(ui::TestDriver(window).layoutFaults(screen->view()).size(), cut ? 1u : 0u);
    }
}

// `check`: a control under a bar is covered, unless it lies in the band its list leaves for the
// bar (the content inset), from where a person scrolls it clear.
TEST(ScreenCheck, AControlInTheListsInsetBandIsScrolledNotCovered) {
    struct Case {
        const char* name;
        double controlY;
        double bottomInset;
        bool covered;
    };
    // The bar at the bottom covers 366 to 416, and a control at 370 is 35 points high and lies
    // wholly under it. An inset of 50 leaves just that band free, so the control can be scrolled
    // clear. The same inset does not help under a bar at 190 to 240, in the middle of the list.
    for (const Case& c : {Case{"under the bar, no inset", 370, 0, true},
                          Case{"under the bar, in the inset band", 370, 50, false},
                          Case{"under a bar over the list's middle", 200, 50, true},
                          Case{"clear of the bar", 100, 50, false}}) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 320, 416});
        auto screen = std::make_shared<ui::ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        auto list = std::make_shared<ui::ScrollView>(gfx::Rect{0, 0, 320, 416});
        list->setContentSize({320, 900});
        // The order is top, left, bottom, right, so this is the band at the lower end.
        list->setContentInset({0, 0, c.bottomInset, 0});
        screen->view()->addSubview(list);
        auto like = ui::Button::create();
        like->setFrame({70, c.controlY, 80, 35});
        like->setTitle("Like");
        list->addSubview(like);
        // The position of the control chooses the bar: for 200 it sits over the middle, otherwise
        // at the bottom of the window.
        auto bar =
            std::make_shared<ui::View>(gfx::Rect{0, c.controlY == 200 ? 190.0 : 366.0, 320, 50});
        // A view with a solid background hides what is under it; without one the control would
        // still show.
        bar->setBackgroundColor(gfx::Color::white());
        screen->view()->addSubview(bar);
        const auto faults = ui::TestDriver(window).layoutFaults(screen->view());
        // Other faults are allowed here; the question is just whether one of them says that
        // something is covered.
        const bool covered = std::any_of(faults.begin(), faults.end(), [](const std::string& f) {
            return f.find("covered by") != std::string::npos;
        });
        EXPECT_EQ(covered, c.covered) << ::testing::PrintToString(faults);
    }
}

namespace {

// Thirty rows of 44 points.
class RowsSource : public TableViewDataSource {
  public:
    int numberOfRowsInSection(TableView&, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(ip.row + 1));
        return cell;
    }
};

std::shared_ptr<Label> lineLabel(gfx::Rect frame, const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    // A fixed font keeps text widths steady, as the cases depend on where a text ends.
    label->setFont(gfx::Font::systemFont(17));
    label->setText(text);
    return label;
}

// Holds what a case builds beyond the screen for as long as it is checked.
using Keep = std::vector<std::shared_ptr<void>>;

// A case of `check`'s tables: a screen built as it shows (`faulty`) and as it is mended.
struct CheckCase {
    const char* name;
    // A piece of the expected message; it is searched for and need not be the whole line.
    const char* fault;
    // Returns the view `check` looks at.
    std::function<std::shared_ptr<View>(const std::shared_ptr<ViewController>& screen, bool faulty,
                                        Keep& keep)>
        build;
};

// Each faulty screen shows its case's fault among what `check` reports; each mended one nothing.
void expectCheckFindsEachFault(const std::vector<CheckCase>& cases) {
    for (const CheckCase& c : cases) {
        // The same builder runs twice, and the flag changes just what makes the fault, so the pair
        // shows that this one difference is what the check reacts to.
        for (bool faulty : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (faulty ? "" : ", mended"));
            // A new window for each build, so popups and views of one case cannot show up in the
            // next.
            auto window = std::make_shared<Window>(gfx::Rect{0, 0, 768, 1024});
            auto screen = std::make_shared<ViewController>();
            window->setRootViewController(screen);
            window->makeKeyAndVisible();
            // Lives until the end of the round, after the check has run. Data sources, popovers
            // and sheets that a builder makes would otherwise lose its reference when it returns.
            Keep keep;
            const auto checked = c.build(screen, faulty, keep);
            const auto faults = TestDriver(window).layoutFaults(checked);
            if (!faulty) {
                // A mended screen has to report nothing at all, not just lack the fault in
                // question, so a builder must not introduce other faults along the way.
                EXPECT_EQ(faults, std::vector<std::string>{});
                continue;
            }
            // A faulty screen may report more than one fault; one that contains the expected piece
            // is enough.
            EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
                return f.find(c.fault) != std::string::npos;
            })) << ::testing::PrintToString(faults);
        }
    }
}

}  // namespace

// `check`: each kind of fault a person meets, built as it shows (`faulty`) and as it is mended;
// the mended one reports nothing.
TEST(ScreenCheck, FindsDrawingsCutOrPastTheirFrameHiddenControlsLastRowsAndTextsOverEachOther) {
    struct Case {
        const char* name;
        const char* fault;
        // Simpler than the shared case type: these builders need just the screen's view and keep
        // nothing alive. They are converted further down.
        std::function<void(View& screen, bool faulty)> build;
    };
    auto source = std::make_shared<RowsSource>();
    const std::vector<Case> cases = {
        {"a picture drawn past its view's frame", "draws its picture past its frame",
         [](View& screen, bool faulty) {
             auto image = std::make_shared<ImageView>(gfx::Rect{100, 100, 40, 40});
             // An 80-point picture centred in a 40-point frame sticks out by 20 points on each
             // side; fitting it to the frame shrinks it instead.
             image->setImage(gfx::Image::filled(gfx::Color::black(), {80, 80}));
             image->setContentMode(faulty ? ContentMode::Center : ContentMode::ScaleAspectFit);
             screen.addSubview(image);
         }},
        {"a text cut by a clipping panel", "cut by View 'room'",
         [](View& screen, bool faulty) {
             auto room = std::make_shared<View>(gfx::Rect{0, 100, 468, 300});
             room->setClipsToBounds(true);
             room->setOutletName("room");
             // The panel is 468 wide and the text starts at 20: with 600 points it reaches 620,
             // beyond the clip, and with 428 it ends at 448.
             auto text = lineLabel({20, 10, faulty ? 600.0 : 428.0, 90},
                                   "Keep your back straight, lower the hips slowly and breathe "
                                   "out as you push up again");
             text->setNumberOfLines(0);
             room->addSubview(text);
             screen.addSubview(room);
         }},
        {"a picture cut by a clipping panel", "has its picture cut by",
         [](View& screen, bool faulty) {
             auto room = std::make_shared<View>(gfx::Rect{0, 100, 468, 300});
             room->setClipsToBounds(true);
             auto image =
                 std::make_shared<ImageView>(gfx::Rect{20, 10, faulty ? 560.0 : 428.0, 200});
             // The picture is as wide as the faulty frame, which runs from 20 to 580 and is
             // clipped at 468. In the mended one the frame ends at 448.
             image->setImage(gfx::Image::filled(gfx::Color::black(), {560, 200}));
             room->addSubview(image);
             screen.addSubview(room);
         }},
        {"a text past the window's edge", "past the window's edge",
         [](View& screen, bool faulty) {
             // The mended label's frame also ends past the edge, at 400 + 400 = 800 of 768. It
             // passes because its text stops earlier: what counts is the text, not the frame.
             screen.addSubview(
                 lineLabel({faulty ? 600.0 : 400.0, 500, 400, 30}, "A line long enough to run on"));
         }},
        {"a list's last row under a control over it", "keeps its last row under",
         [source](View& screen, bool faulty) {
             auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 768, 1024});
             table->setRowHeight(44);
             table->setDataSource(source);
             // Scrolled to its end, the list puts its last row at the bottom of the window, under
             // the button that covers 964 to 1024. A bottom inset of the button's 60 points lifts
             // the row above it.
             if (!faulty) table->setContentInset({0, 0, 60, 0});
             screen.addSubview(table);
             auto start = Button::create(Button::Type::Custom, {0, 964, 768, 60});
             start->setOutletName("start");
             start->setBackgroundColor(gfx::Color::black());
             screen.addSubview(start);
         }},
        {"a control under a picture that lets taps through", "hidden under ImageView 'logo'",
         [](View& screen, bool faulty) {
             auto close = Button::create(Button::Type::Custom, {700, 20, 44, 44});
             close->setOutletName("close");
             screen.addSubview(close);
             // The close button spans 700 to 744. A picture from 650 to 750 hides it, and one from
             // 550 to 650 does not reach it.
             auto logo = std::make_shared<ImageView>(gfx::Rect{faulty ? 650.0 : 550.0, 0, 100, 80});
             logo->setImage(gfx::Image::filled(gfx::Color::black(), {100, 80}));
             logo->setOutletName("logo");
             // Taps pass through the picture, so a test of what receives the tap would find the
             // button in order; the fault is that nobody can see it.
             logo->setUserInteractionEnabled(false);
             screen.addSubview(logo);
         }},
        {"two texts over each other", "overlap",
         [](View& screen, bool faulty) {
             screen.addSubview(lineLabel({20, 600, 120, 30}, "12 likes"));
             // On the same line as the first text, which starts at 20 and has a frame up to 140:
             // from 70 the two run into each other, from 160 they do not.
             screen.addSubview(lineLabel({faulty ? 70.0 : 160.0, 600, 120, 30}, "3 comments"));
         }},
        {"a text seen through a clear bar over another", "overlap",
         [](View& screen, bool faulty) {
             screen.addSubview(lineLabel({280, 700, 60, 30}, "1h"));
             auto bar = std::make_shared<View>(gfx::Rect{0, 690, 768, 50});
             // The two texts stand at the same height, at 280 and at 270. Through a clear bar both
             // are seen at once; a white bar hides the lower one, which is then no fault.
             bar->setBackgroundColor(faulty ? gfx::Color::clear() : gfx::Color::white());
             bar->addSubview(lineLabel({270, 10, 60, 30}, "Send"));
             screen.addSubview(bar);
         }},
    };
    // Adapts the builders to the shared type. Each closure copies its builder, so the new list
    // does not refer back to the table it came from.
    std::vector<CheckCase> checked;
    for (const Case& c : cases)
        checked.push_back(
            {c.name, c.fault,
             [build = c.build](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
                 build(*screen->view(), faulty);
                 return screen->view();
             }});
    expectCheckFindsEachFault(checked);
}

namespace {

// Five tiles: three in the first row, two in the last; a delegate that sizes them may widen the
// last row's.
class TilesSource : public CollectionViewDataSource, public CollectionViewDelegate {
  public:
    explicit TilesSource(double lastRowWidth) : lastRowWidth_(lastRowWidth) {}
    int numberOfItemsInSection(CollectionView&, int) override { return 5; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&,
                                                               const IndexPath&) override {
        return std::make_shared<CollectionViewCell>();
    }
    std::optional<gfx::Size> sizeForItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
        // The first three tiles keep the layout's width of 230, and the last two take the given
        // one. This is asked only where the object is set as the delegate too; as a data source
        // alone it leaves the layout's size in force.
        return gfx::Size{ip.item() < 3 ? 230 : lastRowWidth_, 200};
    }

  private:
    double lastRowWidth_;
};

}  // namespace

// `check`: what floats over a screen away from its place, a text view too low for a line, a grid
// whose last row leaves the columns, and a bar item touching the bar's side, each built as it
// shows (`faulty`) and as it is mended; the mended one reports nothing.
TEST(ScreenCheck, FindsPopupsAndPopoversAwayFromTheirPlaceLowTextViewsGridsAndFlushBarItems) {
    // A popup as a turn leaves it unfollowed: its dimming the portrait's; or one taller than the
    // window.
    auto popup = [](const std::shared_ptr<ViewController>& screen, double height, Keep& keep) {
        auto sheet = std::make_shared<ViewController>();
        sheet->view()->setFrame({0, 0, 540, height});
        sheet->view()->setBackgroundColor(gfx::Color::white());
        PopupPresenter::presentPopupViewController(screen, sheet, PopupAnimation::Fade);
        // Runs the fade to its end, so the check sees the popup at rest and not half shown.
        TestDriver::advance(PopupPresenter::kAnimationDuration);
        keep.push_back(sheet);
        return sheet;
    };
    const std::vector<CheckCase> cases = {
        {"a popup's dimming short of the window", "dims 0,0 768x768 of the window's 0,0 768x1024",
         [popup](const std::shared_ptr<ViewController>& screen, bool faulty, Keep& keep) {
             auto sheet = popup(screen, 400, keep);
             // The popup itself stays as it was; just the dimming is made short, 768 of the
             // window's 1024 points.
             if (faulty) PopupPresenter::overlayView(screen)->setFrame({0, 0, 768, 768});
             return sheet->view();
         }},
        {"a popup taller than the window", "popup View at 114,-38 540x1100 outside the window",
         [popup](const std::shared_ptr<ViewController>& screen, bool faulty, Keep& keep) {
             // Centred in the window, a height of 1100 gives a top of (1024 - 1100) / 2 = -38 and
             // a width of 540 a left side of (768 - 540) / 2 = 114, the figures in the expected
             // message.
             return popup(screen, faulty ? 1100 : 400, keep)->view();
         }},
        {"a popover over the row it was shown from", "over what it was shown from in View",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep& keep) {
             auto row = std::make_shared<View>(gfx::Rect{200, 100, 300, 44});
             screen->view()->addSubview(row);
             auto picker = std::make_shared<ViewController>();
             auto popover = std::make_shared<PopoverController>(picker);
             popover->setPopoverContentSize({320, 216});
             popover->presentPopoverFromRect(row->bounds(), row, false);
             keep.push_back(popover);
             // The row moves under the popover, as a turn moves it.
             if (faulty) row->setFrame({200, 200, 300, 44});
             // The popover's view was added to the window last, on top of the screen, so it is the
             // last subview; the check is pointed at it and not at the screen.
             return screen->view()->window()->subviews().back();
         }},
        {"a popover past the window's edge", "outside the window",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep& keep) {
             auto button = Button::create(Button::Type::Custom, {700, 20, 44, 44});
             screen->view()->addSubview(button);
             auto list = std::make_shared<ViewController>();
             auto popover = std::make_shared<PopoverController>(list);
             popover->setPopoverContentSize({320, 300});
             popover->presentPopoverFromRect(button->bounds(), button, false);
             keep.push_back(popover);
             auto shade = screen->view()->window()->subviews().back();
             // Moves the popover's box after it was placed well: from 600 with a width of 320 it
             // ends at 920, past the window's 768.
             if (faulty) shade->subviews().front()->setFrame({600, 64, 320, 300});
             return shade;
         }},
        {"a text view lower than a line", "is 16 high, under one line of its font",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto comment =
                 std::make_shared<TextView>(gfx::Rect{0, 370, 320, faulty ? 16.0 : 60.0});
             comment->setFont(gfx::Font::systemFont(14));
             comment->setOutletName("commentTextView");
             screen->view()->addSubview(comment);
             return screen->view();
         }},
        {"a grid whose last row leaves the columns", "has its line at y 330 off its columns",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep& keep) {
             auto grid = std::make_shared<CollectionView>(gfx::Rect{0, 0, 768, 1024});
             auto& layout = grid->collectionViewLayout();
             layout.itemSize = {230, 200};
             layout.sectionInset = {20, 20, 20, 20};
             auto source = std::make_shared<TilesSource>(300);
             grid->setDataSource(source);
             // The delegate makes the difference: without it the last two tiles are 230 wide and
             // stand under the columns of the first row; with it they are 300 wide and leave them.
             if (faulty) grid->setDelegate(source);
             keep.push_back(source);
             screen->view()->addSubview(grid);
             return screen->view();
         }},
        {"a bar item touching the bar's side",
         "bar item Button 'Close' flush with the bar's left edge",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto bar = std::make_shared<NavigationBar>();
             bar->setFrame({0, 20, 768, 44});
             // The mended button stands 8 points in, the same distance the other one keeps from
             // the right side: 716 + 44 = 760 of 768.
             auto close = Button::create(Button::Type::Custom, {faulty ? 0.0 : 8.0, 7, 60, 30});
             close->setTitle("Close");
             close->setBackgroundColor(gfx::Color::whiteLevel(0.9));
             bar->addSubview(close);
             auto add = Button::create(Button::Type::Custom, {716, 0, 44, 44});
             add->setTitle("+");
             bar->addSubview(add);
             screen->view()->addSubview(bar);
             return screen->view();
         }},
    };
    expectCheckFindsEachFault(cases);
}

namespace {

// A few rows of 50 points.
class FewRowsSource : public TableViewDataSource {
  public:
    // Five rows of 50 points are 250 in all; the cases below choose table heights just under that.
    int numberOfRowsInSection(TableView&, int) override { return 5; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row");
        cell->textLabel()->setText("Field " + std::to_string(ip.row + 1));
        return cell;
    }
};

// A bar with its status band above it, as a stack shows it at the top of the window.
std::shared_ptr<NavigationBar> barAtTheTop(View& screen) {
    auto bar = std::make_shared<NavigationBar>();
    // The bar covers 20 to 64, below the 20 points of the status band.
    bar->setFrame({0, 20, 768, 44});
    screen.addSubview(bar);
    return bar;
}

std::shared_ptr<Button> framedButton(gfx::Rect frame, const std::string& title) {
    auto button = Button::create(Button::Type::Custom, frame);
    button->setTitle(title);
    button->setFont(gfx::Font::systemFont(17));
    // The border makes the button's box visible, so the distance from its title to its edges
    // becomes something a person notices.
    button->setBorderWidth(1);
    return button;
}

}  // namespace

// `check`: a popover a turn left where it was, bars that lost their band or whose items touch or
// leave the bar's middle, texts on their button's edges or too small to read, a list that cuts
// its last row above a button with no scroll indicator, a sheet's button over the bar under it and
// a backdrop that leaves a band bare, each built as it shows (`faulty`) and as it is mended; the
// mended one reports nothing.
TEST(ScreenCheck, FindsWhatALookAtTheScreenFindsAmissWithBarsTextsListsAndSheets) {
    // Measured in the font that framedButton sets, so the button's width can be fitted to the
    // title exactly.
    const double edgeOfAWord = gfx::measure("Mit E-Mail anmelden", gfx::Font::systemFont(17)).width;
    auto source = std::make_shared<FewRowsSource>();
    const std::vector<CheckCase> cases = {
        {"a popover shown in the window's middle, left where it was by a turn",
         "away from where it is shown from now, 352,244 320x280",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep& keep) {
             auto popover = std::make_shared<PopoverController>(std::make_shared<ViewController>());
             popover->setPopoverContentSize({320, 280});
             // An empty rectangle in the middle: the popover's top edge at the middle less half
             // its height.
             auto showInTheMiddle = [&] {
                 // The bounds are read at each call, so a call after the turn uses the turned
                 // screen. There the window is 1024 by 768, and the place is (1024 - 320) / 2 =
                 // 352 and (768 - 280) / 2 = 244, as in the message.
                 const gfx::Rect area = screen->view()->bounds();
                 popover->presentPopoverFromRect({area.midX(), area.midY() - 140, 0, 0},
                                                 screen->view(), false);
             };
             showInTheMiddle();
             keep.push_back(popover);
             screen->view()->window()->rotate();
             // Shown again after the turn, the popover takes its new place; without that it stays
             // where the upright window had it.
             if (!faulty) showInTheMiddle();
             return screen->view()->window()->subviews().back();
         }},
        {"a popover flush with the window's side", "flush with the window's side",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep& keep) {
             auto add = Button::create(Button::Type::Custom, {716, 20, 44, 44});
             screen->view()->addSubview(add);
             auto popover = std::make_shared<PopoverController>(std::make_shared<ViewController>());
             popover->setPopoverContentSize({320, 60});
             popover->presentPopoverFromRect(add->bounds(), add, false);
             keep.push_back(popover);
             auto shade = screen->view()->window()->subviews().back();
             // 448 + 320 = 768 is exactly the window's width: the box is still inside, so this is
             // a different fault from lying outside.
             if (faulty) shade->subviews().front()->setFrame({448, 64, 320, 60});
             return shade;
         }},
        {"a bar over the status bar's band", "over the status bar's band of 20",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             // At 0 the bar's 44 points include the status band; at 20 it begins right below it.
             barAtTheTop(*screen->view())->setFrame({0, faulty ? 0.0 : 20.0, 768, 44});
             return screen->view();
         }},
        {"a title on its button's edges", "has its title 0 points from its edge",
         [edgeOfAWord](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             // Rounded up to whole points the button just holds its title, with no room left. The
             // mended one has 16 points more, 8 on either side.
             const double width = std::ceil(edgeOfAWord) + (faulty ? 0 : 16);
             screen->view()->addSubview(framedButton({100, 300, width, 44}, "Mit E-Mail anmelden"));
             return screen->view();
         }},
        {"a bar's title touching its button", "touch at x 180",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto bar = barAtTheTop(*screen->view());
             auto title = Button::create(Button::Type::Custom, {100, 7, 80, 30});
             title->setTitle("Profil");
             title->setBackgroundColor(gfx::Color::whiteLevel(0.9));
             bar->addSubview(title);
             // The title's box ends at 100 + 80 = 180. A button at 180 touches it, and one at 190
             // leaves 10 points between them.
             bar->addSubview(framedButton({faulty ? 180.0 : 190.0, 7, 100, 30}, "Bearbeiten"));
             return screen->view();
         }},
        {"a bar's button at its top", "7 points above the bar's middle",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto holder = std::make_shared<View>(gfx::Rect{300, 0, 168, 44});
             // The button is 30 high in a bar of 44, whose middle is at 22. At the top its own
             // middle is at 15, which is 7 too high; starting at 7 it is at 22. The holder between
             // them shows that the position is taken through nested views.
             holder->addSubview(framedButton({98, faulty ? 0.0 : 7.0, 70, 30}, "Alle"));
             barAtTheTop(*screen->view())->addSubview(holder);
             return screen->view();
         }},
        {"a caption box whose text runs to its right edge", "lets its text run to 0 points",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto caption = std::make_shared<TextView>(gfx::Rect{9, 612, 750, 157});
             caption->setBackgroundColor(gfx::Color::white());
             // The order is top, left, bottom, right. The left side has 75 points in both builds,
             // so a right side of 0 is the one thing amiss.
             caption->setTextContainerInset({45, 75, 0, faulty ? 0.0 : 75.0});
             caption->setText("Add a comment");
             screen->view()->addSubview(caption);
             return screen->view();
         }},
        {"a text too small to read", "in 9 points, under 10",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto label = lineLabel({20, 300, 300, 30}, "Nicht mehr folgen");
             // Replaces the 17 points that lineLabel sets; 12 is above the limit of 10 named in
             // the message, 9 below it.
             label->setFont(gfx::Font::systemFont(faulty ? 9 : 12));
             screen->view()->addSubview(label);
             return screen->view();
         }},
        {"a list that cuts its last row above a button", "cuts its last row at y 230 above",
         [source](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             // The fifth row spans 200 to 250. A table 230 high cuts it, and one 250 high shows
             // all five whole. The indicator is off in both builds, so it is the height that mends
             // this one.
             const double height = faulty ? 230 : 250;
             auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 768, height});
             table->setRowHeight(50);
             table->setShowsVerticalScrollIndicator(false);
             table->setDataSource(source);
             screen->view()->addSubview(table);
             auto save = framedButton({0, height, 768, 60}, "Save");
             screen->view()->addSubview(save);
             return screen->view();
         }},
        {"a list that cuts its last row and shows no scroll indicator",
         "with no scroll indicator showing that it scrolls",
         [source](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             // Cut below the row's text: what shows of it is whole.
             auto table = std::make_shared<TableView>(gfx::Rect{0, 0, 768, 246});
             table->setRowHeight(50);
             // The height of 246 is the same in both builds and hides the last 4 points of the
             // fifth row. Showing the indicator is enough to mend it, as a person then sees that
             // the list goes on.
             table->setShowsVerticalScrollIndicator(!faulty);
             table->setDataSource(source);
             screen->view()->addSubview(table);
             screen->view()->addSubview(framedButton({0, 246, 768, 60}, "Save"));
             return screen->view();
         }},
        {"a sheet's close button over the bar's + under it", "lies over bar item Button '+'",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto bar = barAtTheTop(*screen->view());
             auto add = Button::create(Button::Type::Custom, {716, 7, 44, 30});
             add->setTitle("+");
             bar->addSubview(add);
             // A dimming over the screen and its bar, the close button on it beside the sheet.
             auto shade = std::make_shared<View>(gfx::Rect{0, 0, 768, 1024});
             shade->setBackgroundColor(gfx::Color::black());
             shade->setAlpha(0.7);
             // The bar's button covers 716 to 760 across and 27 to 57 down, counting the bar's own
             // 20. The close button at 27 lies right over it; at 74 it is below the bar, which
             // ends at 64.
             shade->addSubview(framedButton({724, faulty ? 27.0 : 74.0, 30, 30}, "×"));
             screen->view()->addSubview(shade);
             auto sheet = std::make_shared<View>(gfx::Rect{84, 0, 600, 1024});
             sheet->setBackgroundColor(gfx::Color::white());
             screen->view()->addSubview(sheet);
             // The sheet is what gets checked, and the button lies beside it on the dimming: the
             // fault has to be found although the button is not inside the view given.
             return sheet;
         }},
        {"a backdrop that leaves a band bare", "leaves 24 points at the top",
         [](const std::shared_ptr<ViewController>& screen, bool faulty, Keep&) {
             auto content = std::make_shared<View>(gfx::Rect{0, 64, 320, 504});
             auto backdrop = std::make_shared<ImageView>(content->bounds());
             backdrop->setImage(gfx::Image::filled(gfx::Color::whiteLevel(0.9), {320, 480}));
             // A picture 480 high set at the bottom of a view 504 high leaves 504 - 480 = 24
             // points at the top uncovered; stretching it fills the view.
             backdrop->setContentMode(faulty ? ContentMode::Bottom : ContentMode::ScaleToFill);
             content->addSubview(backdrop);
             screen->view()->addSubview(content);
             return screen->view();
         }},
    };
    Device::current().setPad();  // upright, as the window
    expectCheckFindsEachFault(cases);
}

// `check` takes a label's lines from the layout it draws: attributed text cut short, a second
// line the label's height drops, and texts beside each other whose lines never meet although the
// rectangles their labels give them do.
TEST(ScreenCheck, TakesALabelsLinesFromTheLayoutItDraws) {
    const gfx::Font font = gfx::Font::systemFont(17);
    auto attributed = [&](const std::string& text, gfx::Rect frame) {
        auto label = std::make_shared<AttributedLabel>(frame);
        gfx::TextAttributes a;
        a.font = font;
        label->setAttributedText(gfx::AttributedString(text, a));
        return label;
    };
    // The height of one line, measured in the same font, so the label heights below are exact
    // multiples of it.
    const double lineHeight = gfx::boundingSize("Hold", font, 200).height;
    struct Case {
        const char* name;
        const char* fault;  // none: the case shows no fault
        std::function<void(View& screen)> build;
    };
    const std::vector<Case> cases = {
        {"attributed text wider than its label", "cuts its text",
         [&](View& screen) {
             screen.addSubview(
                 attributed("Liegestütz mit Drehung und Armheben", {20, 100, 150, 30}));
         }},
        {"a second line the height drops", "cuts its text",
         [&](View& screen) {
             // Half a point less than two lines: the first fits, and the second is dropped from
             // the drawing although the label looks almost high enough.
             auto label = lineLabel({20, 200, 160, 2 * lineHeight - 0.5},
                                    "Hold the plank for thirty seconds");
             label->setNumberOfLines(0);
             screen.addSubview(label);
         }},
        {"attributed texts side by side", nullptr,
         [&](View& screen) {
             // The frames overlap from 200 to 320, but the first text is short and ends before the
             // second begins, so no fault may be reported.
             screen.addSubview(attributed("12 likes", {20, 300, 300, 30}));
             screen.addSubview(attributed("3 comments", {200, 300, 300, 30}));
         }},
        {"a short second line beside another text", nullptr,
         [&](View& screen) {
             auto label =
                 lineLabel({20, 400, 240, 2 * lineHeight}, "Keep your back straight\nslowly");
             label->setNumberOfLines(2);
             screen.addSubview(label);
             // Stands beside the second line, one line height below the label's top. The first
             // line is long and the second is the single word "slowly", so a test with the
             // rectangle around both lines would see an overlap that is not there.
             screen.addSubview(lineLabel({150, 400 + lineHeight, 100, lineHeight}, "1h"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<Window>(gfx::Rect{0, 0, 768, 1024});
        auto screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        c.build(*screen->view());
        const auto faults = TestDriver(window).layoutFaults(screen->view());
        // A case without a fault has to report nothing at all, as the mended screens do.
        if (!c.fault) {
            EXPECT_EQ(faults, std::vector<std::string>{});
            continue;
        }
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            return f.find(c.fault) != std::string::npos;
        })) << ::testing::PrintToString(faults);
    }
}

// `check` looks at the navigation bar over the screen in front too: a bar button drawn past the
// screen's edge (its holder inside the bar) and a title past its border.
TEST_F(FrontEnd, CheckLooksAtTheNavigationBarOverTheScreen) {
    front = std::make_unique<TerminalFrontEnd>(out, options);
    launch();
    auto add = Button::create(Button::Type::Custom, {0, 0, 44, 44});
    add->setTitle("+");
    add->setOutletName("add");
    auto holder = std::make_shared<View>(gfx::Rect{0, 0, 44, 44});
    holder->addSubview(add);
    // Moving the origin of the bounds to -30 draws the holder's contents 30 points further right,
    // while the holder's frame stays inside the bar. The button thus passes the edge although its
    // own frame and its holder's look in order.
    holder->setBounds({{-30, 0}, holder->bounds().size});
    home()->navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(holder));
    auto close = Button::create(Button::Type::Custom, {0, 0, 40, 30});
    // A long title in a button just 40 points wide, so it cannot fit.
    close->setTitle("Schließen und weiter");
    home()->navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(close));
    base::RunLoop::main().runPending();
    // The command succeeds although it finds faults: they are reported in the transcript and do
    // not count as a failed command.
    EXPECT_TRUE(front->execute("check bar"));
    EXPECT_TRUE(printed("check bar: bar: control Button 'add' at ")) << out.str();
    EXPECT_TRUE(printed("'Schließen und weiter' overflows with its title")) << out.str();
}

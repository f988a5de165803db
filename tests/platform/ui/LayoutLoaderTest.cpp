/*
 * Follows a layout from JSON text to live views. A TestBundle holds the file, a load builds the
 * view tree, and the owner's bindOutlets ties named views and actions to its own members. Some
 * tests go through a controller's view(), which loads on first access and gives a placeholder when
 * that fails; others call LayoutLoader::load directly and look at the returned view or error. The
 * bundle and its layout come before the load in each test, because the loader looks the file up by
 * name.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRegistry.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

// The outlet and action names here must match those declared in PlayScreen::bindOutlets. "Hello"
// occurs once, so the tests that replace its first occurrence change the label's text and nothing
// else.
constexpr const char* kScreen = R"({
  "class": "View", "frame": [0, 0, 320, 568], "backgroundColor": "#ffffff",
  "subviews": [
    {"class": "Label", "outlet": "titleLabel", "frame": [20, 20, 280, 30], "text": "Hello",
     "font": {"name": "HelveticaNeue-Bold", "size": 20}, "textAlignment": "center"},
    {"class": "Button", "outlet": "playButton", "frame": [110, 200, 100, 44],
     "title": {"normal": "Play", "highlighted": "Playing"}, "titleColor": "#000000",
     "actions": {"touchUpInside": "play", "touchDown": "pressed"}}
  ]
})";

// Declares two outlets with their types and two actions, which makes it the yardstick for the
// error cases below: a layout must supply both outlets, with the right classes, and may name no
// others.
class PlayScreen : public ViewController {
  public:
    using ViewController::ViewController;
    void bindOutlets(OutletBinder& b) override {
        b.outlet("titleLabel", titleLabel);
        b.outlet("playButton", playButton);
        // The handlers capture a plain this, so they must not run after the screen is destroyed.
        // ActionsStopWhenTheOwnerIsGone exercises that rule.
        b.action("play", [this](const std::shared_ptr<View>& sender) {
            plays++;
            lastSender = sender;
        });
        b.action("pressed", [this](const std::shared_ptr<View>&) { downs++; });
    }
    // Counting the calls lets a test tell one load from a repeated one, and shows that a failed
    // load still reaches this point.
    void viewDidLoad() override { loads++; }
    std::shared_ptr<Label> titleLabel;
    std::shared_ptr<Button> playButton;
    std::shared_ptr<View> lastSender;
    int plays = 0, downs = 0, loads = 0;
};

}  // namespace

TEST(Layout, BindsOutletsAndFiresActionsWhenTapped) {
    uitest::TestBundle bundle;
    bundle.layout("PlayScreen", kScreen);
    auto screen = std::make_shared<PlayScreen>("PlayScreen");
    auto window = std::make_shared<Window>();
    // The driver below is built without a view of its own, so the screen is first put into a
    // visible key window.
    window->setRootViewController(screen);
    window->makeKeyAndVisible();

    ASSERT_TRUE(screen->titleLabel);
    EXPECT_EQ(screen->titleLabel->text(), "Hello");
    EXPECT_EQ(screen->titleLabel->font().fontName(), "HelveticaNeue-Bold");
    EXPECT_FALSE(screen->loadError());

    TestDriver driver;
    // The button is found by its normal title here and by its outlet name further down. One tap
    // sends both touchDown and touchUpInside, so downs and plays each go from 0 to 1.
    EXPECT_TRUE(driver.tap("Play"));
    EXPECT_EQ(screen->plays, 1);
    EXPECT_EQ(screen->downs, 1);
    EXPECT_EQ(screen->lastSender, screen->playButton);
    EXPECT_TRUE(driver.tap("playButton"));
    EXPECT_EQ(screen->plays, 2);
}

TEST(Layout, ActionsStopWhenTheOwnerIsGone) {
    uitest::TestBundle bundle;
    bundle.layout("PlayScreen", kScreen);
    auto screen = std::make_shared<PlayScreen>("PlayScreen");
    // Asking for the view triggers the load that fills playButton. The local pointers then keep
    // the views alive past screen.reset(), so the event goes to a living button whose owner is
    // gone.
    auto view = screen->view();
    auto button = screen->playButton;
    screen.reset();
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(
        ControlEvent::TouchUpInside);  // must not touch the dead owner
    SUCCEED();
}

TEST(Layout, ErrorsNameTheFile) {
    struct Case {
        const char* name;
        const char* json;
        std::int64_t code;
        const char* mention;
    };
    // Each layout is loaded against PlayScreen's outlets and actions. Several break more than one
    // rule, which pins down the order of reporting: UnknownOutlet also lacks titleLabel and
    // playButton, yet the undeclared name is what gets reported, and UnknownProperty binds no
    // outlets at all but fails on "colour" first.
    const Case cases[] = {
        {"UnknownOutlet",
         R"({"class": "View", "subviews": [{"class": "Label", "outlet": "subtitleLabel"}]})",
         kLayoutUnknownOutlet, "subtitleLabel"},
        {"MissingOutlet",
         R"({"class": "View", "subviews": [{"class": "Label", "outlet": "titleLabel"}]})",
         kLayoutMissingOutlet, "playButton"},
        {"UnknownProperty", R"({"class": "Label", "colour": "#fff"})", kLayoutBadProperty,
         "colour"},
        {"BadValue", R"({"class": "Label", "numberOfLines": "many"})", kLayoutBadProperty,
         "numberOfLines"},
        {"UnknownClass", R"({"class": "Gizmo"})", kLayoutUnknownClass, "Gizmo"},
        {"Malformed", R"({"class": "View", )", kLayoutMalformed, "JSON"},
        {"UnknownAction",
         R"({"class": "View", "subviews": [{"class": "Label", "outlet": "titleLabel"},
             {"class": "Button", "outlet": "playButton", "actions": {"touchUpInside": "stop"}}]})",
         kLayoutUnknownAction, "stop"},
        {"WrongType",
         R"({"class": "View", "subviews": [{"class": "Button", "outlet": "titleLabel"},
             {"class": "Button", "outlet": "playButton"}]})",
         kLayoutOutletType, "titleLabel"},
    };
    uitest::TestBundle bundle;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bundle.layout(c.name, c.json);
        // A fresh owner for each case keeps outlets bound by an earlier layout from hiding one
        // that is missing now.
        PlayScreen owner;
        auto result = LayoutLoader::load(c.name, &owner);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code(), c.code);
        std::string message = result.error().localizedDescription();
        // For the first case the message has to contain "layouts/UnknownOutlet.json" as well as
        // the offending name "subtitleLabel".
        EXPECT_NE(message.find(std::string("layouts/") + c.name + ".json"), std::string::npos)
            << message;
        EXPECT_NE(message.find(c.mention), std::string::npos) << message;
    }
}

TEST(Layout, BrokenLayoutGivesAVisiblePlaceholder) {
    uitest::TestBundle bundle;
    // The capture has to exist before view() is called, since the failed load logs its line during
    // that call.
    uitest::LogCapture log;
    auto screen = std::make_shared<PlayScreen>("NoSuchScreen");
    auto view = screen->view();
    ASSERT_TRUE(view);
    ASSERT_TRUE(screen->loadError());
    EXPECT_EQ(screen->loadError()->code(), kLayoutNotFound);
    EXPECT_TRUE(log.contains("NoSuchScreen"));
    // No window is involved in this test, so the driver gets the placeholder view as its root.
    TestDriver driver(view);
    EXPECT_FALSE(driver.texts().empty());  // the placeholder says what went wrong
    // viewDidLoad runs once even when the layout is not found, so a screen's setup code must cope
    // with outlets that were never bound.
    EXPECT_EQ(screen->loads, 1);
}

TEST(Layout, ViewLoadsOnFirstAccessOnly) {
    uitest::TestBundle bundle;
    bundle.layout("PlayScreen", kScreen);
    auto screen = std::make_shared<PlayScreen>();  // no name: the file named after the class
    // With no name passed in, className() decides which file is looked for. Named reports
    // "PlayScreen" and gets that layout, while PlayScreen itself has no such override and ends up
    // with the plain view checked at the end.
    struct Named : PlayScreen {
        std::string className() const override { return "PlayScreen"; }
    };
    auto named = std::make_shared<Named>();
    EXPECT_FALSE(named->isViewLoaded());
    EXPECT_EQ(named->loads, 0);
    auto v = named->view();
    EXPECT_EQ(named->loads, 1);
    // The second call returns the same view, and loads stays at 1.
    EXPECT_EQ(named->view(), v);
    EXPECT_EQ(named->loads, 1);
    EXPECT_TRUE(named->playButton);
    // Without a file of its name, a screen gets a plain view of the screen's size.
    EXPECT_EQ(screen->view()->subviews().size(), 0u);
}

TEST(Layout, CustomClassesAndGestures) {
    uitest::TestBundle bundle;
    struct Badge : Label {
        std::string className() const override { return "Badge"; }
    };
    // Registration comes before the load, because the loader creates views by the class name found
    // in the JSON.
    ViewRegistry::registerClass<Badge>("Badge");
    bundle.layout("Gestures", R"({"class": "View", "frame": [0, 0, 320, 480],
        "gestures": [{"class": "SwipeGestureRecognizer", "direction": "right", "action": "back"}],
        "subviews": [{"class": "Badge", "outlet": "badge", "text": "3"}]})");
    struct Owner : ViewController {
        void bindOutlets(OutletBinder& b) override {
            b.outlet("badge", badge);
            b.action("back", [this](const std::shared_ptr<View>&) { backs++; });
        }
        std::shared_ptr<Badge> badge;
        int backs = 0;
    };
    auto owner = std::make_shared<Owner>();
    auto view = LayoutLoader::load("Gestures", owner.get());
    ASSERT_TRUE(view) << view.error().localizedDescription();
    ASSERT_TRUE(owner->badge);
    TestDriver driver(*view);
    // The layout has a recognizer for the right direction only, so a left swipe finds no taker and
    // leaves backs at 0.
    EXPECT_FALSE(driver.swipe(*view, SwipeGestureRecognizer::Direction::Left));
    // The swipe starts on the badge while the recognizer belongs to the root view, so gestures
    // must also work for touches on subviews.
    EXPECT_TRUE(driver.swipe(owner->badge, SwipeGestureRecognizer::Direction::Right));
    EXPECT_EQ(owner->backs, 1);
}

TEST(Layout, EachLoadBuildsNewViewsFromTheFileAsItNowStands) {
    uitest::TestBundle bundle;
    bundle.layout("PlayScreen", kScreen);
    PlayScreen first, second, third;
    auto a = LayoutLoader::load("PlayScreen", &first);
    auto b = LayoutLoader::load("PlayScreen", &second);
    ASSERT_TRUE(a && b);
    // Two loads of one file share no views, so changing the second label's text cannot show up in
    // the first.
    EXPECT_NE(*a, *b);
    EXPECT_NE(first.titleLabel, second.titleLabel);
    second.titleLabel->setText("Changed");
    EXPECT_EQ(first.titleLabel->text(), "Hello");

    // Rewritten at once with text of the same length: the new text counts.
    std::string renamed = kScreen;
    // Both words have five letters, so the file keeps its size. A cache that compared sizes alone
    // would go on serving "Hello".
    renamed.replace(renamed.find("Hello"), 5, "Howdy");
    bundle.layout("PlayScreen", renamed);
    ASSERT_TRUE(LayoutLoader::load("PlayScreen", &third));
    EXPECT_EQ(third.titleLabel->text(), "Howdy");

    // An earlier good load does not cover for a file that is now malformed: the load fails and the
    // previous tree is not reused.
    bundle.layout("PlayScreen", R"({"class": "View", )");
    PlayScreen broken;
    auto failed = LayoutLoader::load("PlayScreen", &broken);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code(), kLayoutMalformed);
}

// The package's files stay as they are while it runs: a layout of its own is read once, and each
// load builds new views from that tree.
TEST(Layout, APackageLayoutIsReadOnce) {
    uitest::TestBundle bundle;
    bundle.layout("PlayScreen", kScreen);
    // Swaps in a main bundle over the same directory but with Fixed contents. This has to precede
    // the first load, which is the one whose parsed tree is kept.
    base::Bundle::setMain(
        std::make_shared<base::Bundle>(bundle.path(), base::Bundle::Contents::Fixed));
    PlayScreen first, second;
    ASSERT_TRUE(LayoutLoader::load("PlayScreen", &first));
    std::string renamed = kScreen;
    renamed.replace(renamed.find("Hello"), 5, "Howdy");
    // The file now says "Howdy", but the second load still expects "Hello". Only the parsed tree
    // is shared; the label itself is a new object.
    bundle.layout("PlayScreen", renamed);
    ASSERT_TRUE(LayoutLoader::load("PlayScreen", &second));
    EXPECT_EQ(second.titleLabel->text(), "Hello");
    EXPECT_NE(first.titleLabel, second.titleLabel);
}

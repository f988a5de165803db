/*
 * Drives the side menu of the phone and the tablet: its layout, rows, routes, analytics and
 * profile area. In MenuRoutes, show() builds the menu behind a plain front screen, revealToggle
 * opens it and tapRow taps a title; the test then looks at the screen in front, the recorded hits
 * or the scripted sign-in. Steps that need time are followed by settle(), which moves the main run
 * loop on. Device, language, rating, CRM settings and network state sit in shared objects, so a
 * value set by one test can still be there for the next in the same process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/achievements/AchivementDODays.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementsViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "app/look/MyNavigationController.h"
#include "app/look/UIColorCustomColor.h"
#include "app/shell/MyQVSFeedViewController.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/MyQVSUserViewController.h"
#include "app/shell/MyQVSocialFlow.h"
#include "app/shell/menu/DXOtherAppsListView.h"
#include "app/shell/menu/LeftViewController_iPad.h"
#include "app/shell/menu/LeftViewController_iPhone.h"
#include "app/shell/options/OptionsViewController.h"
#include "app/workouts/DXMainViewController.h"
#include "crm/client/QVCRateOffer.h"
#include "crm/client/QVCSetting.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "qv/QVRate.h"
#include "social/SocialPeer.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSUserViewController.h"

namespace {

TEST(SideMenu, LayoutFollowsTheDevice) {
    // set has to run before make, because the phone menu picks its layout by the screen height:
    // 480 gives the name ending in _4, 568 the one ending in _5.
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<std::shared_ptr<LeftMenuViewController>()> make;
        const char* layout;
        double height;
    };
    auto phone = [] { return LeftViewController_iPhone::create("LeftViewController_iPhone"); };
    auto pad = [] { return LeftViewController_iPad::create("LeftViewController_iPad"); };
    std::vector<Case> cases = {
        {"phone 480", [] { ui::Device::current().setPhone(480); }, phone,
         "LeftViewController_iPhone_4", 480},
        {"phone 568", [] { ui::Device::current().setPhone(568); }, phone,
         "LeftViewController_iPhone_5", 568},
        {"tablet", [] { ui::Device::current().setPad(); }, pad, "LeftViewController_iPad", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        auto menu = c.make();
        EXPECT_EQ(menu->nibName(), c.layout);
        auto view = menu->view();
        // view() above loads the layout, so only now can an error be known. The text after << is
        // evaluated only on failure, so an absent error is not dereferenced.
        EXPECT_FALSE(menu->loadError().has_value()) << menu->loadError()->localizedDescription();
        EXPECT_EQ(view->frame().size.height, c.height);
        EXPECT_NE(menu->menuItemsTable(), nullptr);
        // The footer is the table's.
        EXPECT_EQ(menu->menuItemsTable()->tableFooterView().get(), menu->otherAppsFooter().get());
    }
}

// Signed out, the profile area's invitation shows whole on every device, in every language.
TEST(SideMenu, TheInvitationToCreateAProfileIsNotCut) {
    auto phone = [] { return LeftViewController_iPhone::create("LeftViewController_iPhone"); };
    auto pad = [] { return LeftViewController_iPad::create("LeftViewController_iPad"); };
    // Six languages on three heights make 18 menus, each built after its language and device are
    // set. The height 1024 stands for the tablet.
    for (const char* language : {"en", "de", "fr", "it", "ru", "es"}) {
        DXULocalizationManager::shared()->switchLanguage(language);
        for (double height : {480.0, 568.0, 1024.0}) {
            SCOPED_TRACE(::testing::Message() << language << " " << height);
            if (height == 1024)
                ui::Device::current().setPad();
            else
                ui::Device::current().setPhone(height);
            // Both branches are cast to the base class, as the conditional needs one common type.
            auto menu = height == 1024 ? std::shared_ptr<LeftMenuViewController>(pad())
                                       : std::shared_ptr<LeftMenuViewController>(phone());
            // Called for its effect: it loads the layout, so the label exists when
            // configureProfileButton fills it.
            menu->view();
            menu->configureProfileButton();
            const auto label = menu->lblNickname();
            // An empty label would pass the check for cut text without showing anything, so it is
            // ruled out first.
            ASSERT_FALSE(label->text().empty());
            EXPECT_FALSE(ui::TestDriver::cutsText(*label)) << label->text();
            // A text can fit its label while the label itself runs past the button, so the right
            // edges are compared too.
            EXPECT_LE(label->frame().maxX(), menu->btnProfile()->frame().maxX());
        }
    }
}

// A social flow whose sign-in the test answers.
class ScriptedFlow : public QVSocialFlow {
  public:
    // Answers with whatever the test last wrote to the field. Asking for the login screen does not
    // change it.
    bool isAuthorized() const override { return authorized; }
    // Shows nothing: it counts the request and keeps the callback. The test finishes the sign-in
    // by calling pendingLogin, with authorized set to true first for a success or left false for a
    // closed screen. A further request replaces the callback kept before.
    void showSocialLoginViewControllerWithCompletion(std::function<void()> done) override {
        ++loginScreens;
        pendingLogin = std::move(done);
    }
    bool authorized = false;
    int loginScreens = 0;
    // Empty until a login screen has been asked for; calling it earlier throws
    // std::bad_function_call.
    std::function<void()> pendingLogin;
};

// The container with the menu at the rear and a plain screen in front, in a window.
class MenuRoutes : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        AchivementInitialization::install();
        // Has to exist before the language notice is posted below, since it switches the texts on
        // that notice. The tests find the rows by their English titles.
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        svc::GoogleAnalytics::setShared(ga);
        DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
        QVSocialFlow::setDefaultFlow(flow);
        // Some tests below go offline with 0 and do not restore it, so each test starts by setting
        // 2.
        QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(2);
        DXQVCManager::defaultManager()->setupWithAppId("0123456789abcdef01234567");
    }
    // Takes the fixture's flow and recorder out of their shared places, so that a later test does
    // not sign in or report through them.
    void TearDown() override {
        QVSocialFlow::setDefaultFlow(nullptr);
        svc::GoogleAnalytics::setShared(nullptr);
    }
    // Builds a new menu, container and window, so pointers taken from an earlier call belong to
    // the old ones. With pad false the device stays as it is: after show(true), a phone menu would
    // need setPhone first.
    void show(bool pad = false) {
        if (pad) ui::Device::current().setPad();
        menu = pad ? std::shared_ptr<LeftMenuViewController>(
                         LeftViewController_iPad::create("LeftViewController_iPad"))
                   : LeftViewController_iPhone::create("LeftViewController_iPhone");
        // The menu goes to the rear. The front is a bare ViewController, which is none of the
        // routes' screens, so the first route taken has to bring its own.
        container = std::make_shared<ui::SlideOutViewController>(
            menu, ui::NavigationController::create(std::make_shared<ui::ViewController>()));
        window = std::make_shared<ui::Window>();
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        settle();
    }
    // The CRM settings: a menu rate offer or none.
    static void rateOffer(bool on) {
        // With no offer the map stays empty, and setting it takes an earlier offer away. The rate
        // row also depends on the rating, so tests that need the row set QVRate as well.
        std::map<std::string, QVCSettingPtr> settings;
        if (on) {
            settings["menu"] = std::make_shared<QVCSetting>(
                "menu",
                base::parseJson(R"({"type":"rate_offer","priority":3,"url":"https://r.test"})")
                    .value());
        }
        auto manager = DXQVCManager::defaultManager();
        manager->setSettings(settings);
        manager->processSettings();
    }
    // One second is longer than the half second the tablet's profile waits, so the test of that
    // delay advances the loop in smaller steps.
    static void settle() { base::RunLoop::main().advance(1); }
    // Gives the screen itself, while container->frontViewController() gives the navigation
    // controller or container around it.
    std::shared_ptr<ui::ViewController> frontTop() const { return menu->getFrontViewController(); }
    // Joins the icon characters from top to bottom, so one string shows both which rows there are
    // and their order. "GHIJT" is the full menu; J is the rate row, and without it the string is
    // "GHIT".
    std::string glyphs() const {
        std::string out;
        for (const auto& item : menu->menuItems()) out += item.fontIcon;
        return out;
    }
    // Searches the whole window, not just the menu. When the front screen shows the same text, tap
    // through a driver on menu->view() instead, as the options test does.
    bool tapRow(const std::string& title) {
        ui::TestDriver driver(window->rootViewController()->view());
        return driver.tap(title);
    }
    // "<category>/<action>/<label>" of each analytics event.
    std::vector<std::string> events() const {
        // Starts at mark; a test sets mark to the current number of hits to leave out what came
        // before. A missing field is written as "-", so an event without a label ends in "/-".
        std::vector<std::string> out;
        auto hits = ga->hits();
        for (std::size_t i = mark; i < hits.size(); ++i) {
            const auto& hit = hits[i];
            auto field = [&](const char* key) {
                auto found = hit.find(key);
                return found == hit.end() ? std::string("-") : found->second.stringValue();
            };
            if (field("&t") == "event")
                out.push_back(field("&ec") + "/" + field("&ea") + "/" + field("&el"));
        }
        return out;
    }
    // Reads the whole recording and takes no notice of mark. Screen views without a name are left
    // out.
    std::vector<std::string> screens() const {
        std::vector<std::string> out;
        for (const auto& hit : ga->hits()) {
            auto t = hit.find("&t");
            auto cd = hit.find("&cd");
            if (t != hit.end() && t->second.stringValue() == "screenview" && cd != hit.end())
                out.push_back(cd->second.stringValue());
        }
        return out;
    }
    // Counts over all events the shared manager holds, with no starting point like the one
    // events() has.
    static long crmCount(unsigned id) {
        const auto& all = DXQVCManager::defaultManager()->trackedEvents();
        return std::count_if(all.begin(), all.end(),
                             [&](const auto& e) { return e.eventId == id; });
    }

    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<ScriptedFlow> flow = std::make_shared<ScriptedFlow>();
    std::size_t mark = 0;  // analytics hits before this one are not looked at
    std::shared_ptr<LeftMenuViewController> menu;
    std::shared_ptr<ui::SlideOutViewController> container;
    std::shared_ptr<ui::Window> window;
};

// Each row draws its glyph and title inside its own row, never over the lines between rows.
TEST_F(MenuRoutes, EachRowsIconAndTitleStayInsideTheRow) {
    for (double height : {568.0, 480.0, 1024.0}) {
        SCOPED_TRACE(height);
        if (height == 1024)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(height);
        // Hides the fixture's menu: this test builds its own window instead of calling show(),
        // because the device changes with each pass.
        std::shared_ptr<LeftMenuViewController> menu =
            height == 1024 ? std::shared_ptr<LeftMenuViewController>(
                                 LeftViewController_iPad::create("LeftViewController_iPad"))
                           : LeftViewController_iPhone::create("LeftViewController_iPhone");
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(std::make_shared<ui::SlideOutViewController>(
            menu, ui::NavigationController::create(std::make_shared<ui::ViewController>())));
        window->makeKeyAndVisible();
        settle();
        // The cells are measured with the menu open, and the layout is brought up to date first,
        // so that the rectangles are final.
        std::dynamic_pointer_cast<ui::SlideOutViewController>(window->rootViewController())
            ->revealToggle(false);
        settle();
        window->layoutIfNeeded();
        const auto cells = menu->menuItemsTable()->visibleCells();
        // The shortest menu, the one without the rate row, has four rows.
        ASSERT_GE(cells.size(), 4u);
        for (const auto& cell : cells) {
            SCOPED_TRACE(cell->accessibilityLabel());
            auto label = cell->textLabel();
            // textRect is in the label's own coordinates. Converted to the cell's, it can be
            // compared with 0 and the cell's height.
            const gfx::Rect drawn = label->convertRectToView(label->textRect(), cell.get());
            EXPECT_GE(drawn.minY(), 0);
            EXPECT_LE(drawn.maxY(), cell->bounds().height());
        }
    }
}

TEST_F(MenuRoutes, RowsFollowTheRateOfferAndTheRating) {
    struct Case {
        const char* name;
        bool offer;
        bool rated;
        const char* rows;
    };
    // The rate row needs both an offer and a version not yet rated. Taking away either one leaves
    // four rows.
    const std::vector<Case> cases = {
        {"offer, not rated", true, false, "GHIJT"},
        {"offer, rated", true, true, "GHIT"},
        {"no offer", false, false, "GHIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rating and the offer are set before show(), so the new menu builds its rows from
        // them.
        QVRate::sharedInstance()->setRatedThisVersion(c.rated);
        rateOffer(c.offer);
        show();
        container->revealToggle(false);
        settle();
        EXPECT_EQ(glyphs(), c.rows);
        // Each row has one icon character, so the length of the string is the number of rows: 5
        // for "GHIJT".
        EXPECT_EQ(menu->menuItemsTable()->numberOfRowsInSection(0),
                  int(std::string(c.rows).size()));
    }
    // A rating inside the application drops the rate row at once; the highlight stays on
    // achievements.
    QVRate::sharedInstance()->setRatedThisVersion(false);
    rateOffer(true);
    show();
    container->revealToggle(false);
    settle();
    ASSERT_EQ(glyphs(), "GHIJT");
    ASSERT_TRUE(tapRow("My achievements"));
    settle();
    // In "GHIJT" achievements is the fifth row, index 4. Once J is gone it moves up to 3, and the
    // selection has to move with it.
    EXPECT_EQ(menu->selectedIdx(), 4u);
    QVRate::sharedInstance()->setRatedThisVersion(true);
    // The flag is set before the notice, because the menu looks at it again on the notice. No
    // settle() follows, so the rows have to change during the post itself.
    base::NotificationCenter::defaultCenter().post(QVRateAppDidInternalRateNotification);
    EXPECT_EQ(glyphs(), "GHIT");
    EXPECT_EQ(menu->selectedIdx(), 3u);
}

TEST_F(MenuRoutes, EachRowReportsItsPosition) {
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(0);  // rate stops early
    struct Case {
        bool offer;
        const char* title;
        const char* event;
    };
    // With the rate row the order is Home 0, Halvio 1, Options 2, Rate 3, achievements 4. The
    // event goes by the position and not by the title, which the last case shows.
    const std::vector<Case> cases = {
        {true, "Home", "menu/select/home"},
        {true, "Halvio", "Halvio/source/menu"},
        {true, "Options", "menu/select/setting"},
        {true, "Rate the app", "menu/select/rate"},
        {true, "My achievements", "menu/select/achievements"},
        // Without the rate row achievements sits on row 3 and reports what row 3 reports.
        {false, "My achievements", "menu/select/rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.offer ? " with the rate row" : ""));
        rateOffer(c.offer);
        show();
        // Taken after show(), so hits from building the menu do not count.
        mark = ga->hits().size();
        container->revealToggle(false);
        settle();
        ASSERT_TRUE(tapRow(c.title));
        settle();
        auto sent = events();
        ASSERT_FALSE(sent.empty());
        // Opening the menu is recorded as a screen view, which events() leaves out, so the first
        // event is the one from the tap. The route may send more after it; they are not compared.
        EXPECT_EQ(sent.front(), c.event);
        if (!c.offer)
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "menu/select/achievements"), 0);
    }
}

TEST_F(MenuRoutes, TheHighlightStaysWithTheChosenRow) {
    QVRate::sharedInstance()->setRatedThisVersion(false);
    // Offline, the tap selects the rate row without a rating prompt coming up.
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(0);
    rateOffer(true);
    show();
    container->revealToggle(false);
    settle();
    ASSERT_TRUE(tapRow("Rate the app"));
    settle();
    ASSERT_EQ(menu->selectedIdx(), 3u);
    // The offer goes: no row is highlighted.
    rateOffer(false);
    settle();
    ASSERT_EQ(glyphs(), "GHIT");
    // An index past the last row means that nothing is highlighted. With four rows that is 4 or
    // more, while a 3 kept here would light up achievements.
    EXPECT_GE(menu->selectedIdx(), menu->menuItems().size());
    // It comes back: the rate row again, not achievements in its old place.
    rateOffer(true);
    settle();
    ASSERT_EQ(glyphs(), "GHIJT");
    EXPECT_EQ(menu->selectedIdx(), 3u);
    auto red = UIColorCustomColor::textRedColor();
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        // The cell is asked for again here, after the rows have changed twice.
        auto cell = menu->menuItemsTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell);
        const auto& title = cell->textLabel()->attributedText();
        ASSERT_TRUE(title);
        // The text may have several runs, and only the colour of the last one is compared. It has
        // to be red in row 3 and in no other.
        const bool highlighted = title->runs().back().attributes.foregroundColor == red;
        EXPECT_EQ(highlighted, row == 3);
    }
}

TEST_F(MenuRoutes, APressedRowTurnsLightGreyThenWhite) {
    show();
    container->revealToggle(false);
    settle();
    auto& table = *menu->menuItemsTable();
    const auto ip = ui::IndexPath::forRow(2, 0);
    auto cell = table.cellForRowAtIndexPath(ip);
    ASSERT_TRUE(cell);
    // Reads the colours anew at each call. A run without a colour counts as black, which neither
    // check below accepts.
    auto colours = [&] {
        std::vector<gfx::Color> out;
        for (const auto& run : cell->textLabel()->attributedText()->runs())
            out.push_back(run.attributes.foregroundColor.value_or(gfx::Color::black()));
        return out;
    };
    // The table's callbacks are called directly, so the row is pressed and released without its
    // route being taken.
    menu->didHighlightRowAtIndexPath(table, ip);
    for (const auto& c : colours()) EXPECT_EQ(c, gfx::Color::lightGray());
    menu->didUnhighlightRowAtIndexPath(table, ip);
    for (const auto& c : colours()) EXPECT_EQ(c, gfx::Color::white());
}

TEST_F(MenuRoutes, ARateOfferWithoutAPromptAsksNothing) {
    QVRate::sharedInstance()->setRatedThisVersion(false);
    // An offer with neither link nor store id.
    auto manager = DXQVCManager::defaultManager();
    // Set up by hand because rateOffer() always includes a link.
    manager->setSettings(
        {{"menu", std::make_shared<QVCSetting>(
                      "menu", base::parseJson(R"({"type":"rate_offer","priority":3})").value())}});
    manager->processSettings();
    ASSERT_TRUE(manager->menuRateOffer());
    // The offer exists, so the row is shown, but it has no prompt behind it. The route has to cope
    // with this null.
    ASSERT_FALSE(manager->menuRateOffer()->rate());
    show();
    container->revealToggle(false);
    settle();
    ASSERT_TRUE(tapRow("Rate the app"));
    settle();
    // Without a prompt the row still brings the main screen to the front.
    EXPECT_TRUE(std::dynamic_pointer_cast<DXMainViewController>(frontTop()));
    // The first check covers the prompt QVRate holds, the second any alert on screen, whoever put
    // it up.
    EXPECT_FALSE(QVRate::sharedInstance()->alertView());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(MenuRoutes, ARouteToTheScreenOnTopOnlyClosesTheMenu) {
    show();
    struct Case {
        // title is the row to tap. isScreen tests the class of the screen that should come, as the
        // two routes lead to unrelated types.
        const char* title;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> isScreen;
    };
    const std::vector<Case> cases = {
        {"Home",
         [](const auto& top) {
             return bool(std::dynamic_pointer_cast<DXMainViewController>(top));
         }},
        {"My achievements",
         [](const auto& top) {
             return bool(std::dynamic_pointer_cast<AchivementsViewController_iPhone>(top));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        container->revealToggle(false);
        settle();
        ASSERT_TRUE(tapRow(c.title));
        settle();
        // Kept so that the second tap can be compared by identity: a rebuilt screen of the same
        // class would be a different object.
        auto first = frontTop();
        ASSERT_TRUE(c.isScreen(first));
        EXPECT_TRUE(
            std::dynamic_pointer_cast<MyNavigationController>(container->frontViewController()));
        EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);

        // A broken days series shows whether the achievements check ran again.
        auto days = AchivementDODays(
            AchivementSection::achivementSectionByType(0).sectionAchievementById(0).object());
        // Two days are completed and the last training lies 2 * 86400 seconds, two days, back. A
        // new check would find the gap and change the count, so a count still at 2 means that no
        // check ran.
        days.setComplitedDays(2);
        days.setTrainigLastDay(base::Clock::current()->now() - 2 * 86400);
        container->revealToggle(false);
        settle();
        ASSERT_TRUE(tapRow(c.title));
        settle();
        EXPECT_EQ(frontTop(), first);
        EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);
        EXPECT_EQ(days.complitedDays(), 2);
    }
}

TEST_F(MenuRoutes, EveryAppearanceReportsTheMenu) {
    show();
    // Building the window with the menu closed is not an appearance.
    EXPECT_EQ(crmCount(LeftMenuViewController::kDXCRMSideMenuEventId), 0);
    // Each pass toggles twice, open and closed, so six toggles make three appearances. settle()
    // lets each one finish before the next begins.
    for (int i = 0; i < 3; ++i) {
        container->revealToggle(false);  // shown
        settle();
        container->revealToggle(false);  // hidden
        settle();
    }
    // An appearance is reported twice over, to the CRM and as an analytics screen view, and each
    // is counted on its own.
    EXPECT_EQ(crmCount(LeftMenuViewController::kDXCRMSideMenuEventId), 3);
    auto shown = screens();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "menu"), 3);
}

TEST_F(MenuRoutes, HalvioSignsInFirstAndThenPutsTheFeedInFront) {
    show();
    // Kept to show that a sign-in closed halfway leaves the same controller in front.
    auto before = container->frontViewController();
    container->revealToggle(false);
    settle();
    ASSERT_TRUE(tapRow("Halvio"));
    EXPECT_EQ(flow->loginScreens, 1);
    // Closed without signing in: nothing opens.
    flow->pendingLogin();
    settle();
    EXPECT_EQ(container->frontViewController(), before);
    // The gender counts as tracked only after a sign-in that succeeded; the same key is true
    // further down.
    EXPECT_FALSE(
        base::UserDefaults::standard()->boolValue(LeftMenuViewController::kGenderTrackedKey));

    // The sign-in left the menu open.
    ASSERT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Right);
    ASSERT_TRUE(tapRow("Halvio"));
    // Set before the callback runs, because the menu asks the flow again from inside it.
    flow->authorized = true;
    flow->pendingLogin();
    settle();
    auto feed = std::dynamic_pointer_cast<MyQVSFeedViewController>(frontTop());
    ASSERT_TRUE(feed);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MyQVSNavigationController>(container->frontViewController()));
    EXPECT_TRUE(
        base::UserDefaults::standard()->boolValue(LeftMenuViewController::kGenderTrackedKey));
    EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);

    // Signed in, the route only closes the menu over the feed; the menu highlights Halvio.
    container->revealToggle(false);
    settle();
    EXPECT_EQ(menu->selectedIdx(), 1u);
    ASSERT_TRUE(tapRow("Halvio"));
    settle();
    EXPECT_EQ(frontTop(), feed);
    // One screen for the closed attempt and one for the successful one. The third tap, already
    // signed in, asked for none.
    EXPECT_EQ(flow->loginScreens, 2);
}

TEST_F(MenuRoutes, LeavingTheFeedWithTheMenuShownTogglesOnce) {
    // Signed in from the start, so the Halvio row leads to the feed without a login screen.
    flow->authorized = true;
    show();
    container->revealToggle(false);
    settle();
    ASSERT_TRUE(tapRow("Halvio"));
    settle();
    auto feed = std::dynamic_pointer_cast<MyQVSFeedViewController>(frontTop());
    ASSERT_TRUE(feed);
    EXPECT_FALSE(feed->isLeftActive());
    container->revealToggle(false);
    settle();
    // The feed keeps its own note that the menu is shown. The Home route below starts from this
    // state, where a toggle by the leaving feed on top of the route's own would open the menu
    // again.
    EXPECT_TRUE(feed->isLeftActive());
    // A menu route replaces the front and leaves the menu closed, not opened again.
    ASSERT_TRUE(tapRow("Home"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<DXMainViewController>(frontTop()));
    EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);
}

TEST_F(MenuRoutes, TheProfileAreaInvitesWhileSignedOut) {
    show();
    container->revealToggle(false);
    settle();
    // Nobody is signed in, so the invitation stands where the user's name would be.
    EXPECT_EQ(menu->lblNickname()->text(), "Create your profile");
    EXPECT_TRUE(menu->imageProfile()->image());
    mark = ga->hits().size();
    ui::TestDriver driver(window->rootViewController()->view());
    ASSERT_TRUE(driver.tap(std::string("Profile")));
    EXPECT_EQ(flow->loginScreens, 1);
    EXPECT_EQ(events().front(), "menu/select/profile");
    // authorized is still false here, so the callback must not lead to a profile.
    flow->pendingLogin();  // closed: no profile
    settle();
    EXPECT_FALSE(std::dynamic_pointer_cast<QVSUserViewController>(frontTop()));
}

TEST_F(MenuRoutes, RateOfflineGoesHomeAndAsksNothing) {
    QVRate::sharedInstance()->setRatedThisVersion(false);
    rateOffer(true);
    show();
    // The offer has a link and the version is not rated, so only the missing network keeps the
    // prompt away. It is cut after the menu is built and before the tap.
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(0);
    container->revealToggle(false);
    settle();
    ASSERT_TRUE(tapRow("Rate the app"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<DXMainViewController>(frontTop()));
    EXPECT_FALSE(QVRate::sharedInstance()->alertView());
}

TEST_F(MenuRoutes, TheGiftRouteOpensTheApplicationsStorePage) {
    struct Case {
        const char* crmStoreId;
        const char* rateStoreId;
        const char* url;
    };
    // The CRM's store id wins over the one in QVRate: 555 and 777 give id555. An empty CRM id
    // falls back to the other, id777.
    const std::vector<Case> cases = {
        {"555", "777", "https://itunes.apple.com/app/id555"},
        {"", "777", "https://itunes.apple.com/app/id777"},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        DXQVCManager::defaultManager()->setAppStoreId(c.crmStoreId);
        QVRate::sharedInstance()->setAppStoreID(c.rateStoreId);
        // The list of opened URLs is shared and may hold earlier ones, so the test checks that it
        // grew by exactly one.
        const auto before = ui::Application::shared().openedURLs().size();
        // Called directly, not through a row of the menu.
        menu->didGift();
        const auto& opened = ui::Application::shared().openedURLs();
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_EQ(opened.back(), c.url);
    }
}

// Each device's options, feed and profile routes put their own screens in front; a second tap
// of options only closes the menu, while the tablet's feed, in a container, is built anew.
TEST_F(MenuRoutes, EachDevicesRoutesPutTheirScreensInFront) {
    flow->authorized = true;
    // The phone has to come first: show(false) does not set the device back from the tablet.
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        show(pad);
        container->revealToggle(false);
        settle();
        ASSERT_TRUE(tapRow("Options"));
        settle();
        auto options = frontTop();
        EXPECT_TRUE(
            std::dynamic_pointer_cast<MyNavigationController>(container->frontViewController()));
        if (pad) {
            ASSERT_TRUE(std::dynamic_pointer_cast<OptionsViewController_iPad>(options));
            EXPECT_EQ(options->nibName(), "OptionsViewController_iPad");
        } else {
            ASSERT_TRUE(std::dynamic_pointer_cast<OptionsViewController_iPhone>(options));
            // rfind with position 0 looks only at the start, so this tests the prefix. What
            // follows it in the phone's layout name is left open.
            EXPECT_EQ(options->nibName().rfind("OptionsViewController_iPhone", 0), 0u);
        }
        container->revealToggle(false);
        settle();
        // The options screen's title says "Options" as well: the menu's row is meant.
        ASSERT_TRUE(ui::TestDriver(menu->view()).tap(std::string("Options")));
        settle();
        EXPECT_EQ(frontTop(), options);
        EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);

        container->revealToggle(false);
        settle();
        ASSERT_TRUE(tapRow("Halvio"));
        settle();
        // Held until the comparison below. This keeps the first container alive, so a new one
        // cannot have the same address by chance.
        auto front = container->frontViewController();
        if (pad) {
            auto wrapper = std::dynamic_pointer_cast<QVSContainerController>(front);
            ASSERT_TRUE(wrapper);
            container->revealToggle(false);
            settle();
            ASSERT_TRUE(tapRow("Halvio"));
            settle();
            EXPECT_NE(container->frontViewController(), front);
            EXPECT_TRUE(std::dynamic_pointer_cast<QVSContainerController>(
                container->frontViewController()));
        } else {
            EXPECT_TRUE(std::dynamic_pointer_cast<MyQVSNavigationController>(front));
            EXPECT_TRUE(std::dynamic_pointer_cast<MyQVSFeedViewController>(frontTop()));
        }

        // Called directly, with the feed in front and the menu closed.
        menu->showUserProfile();
        if (pad) {
            // The feed comes in front first; half a second later the profile shows over it.
            auto wrapper =
                std::dynamic_pointer_cast<QVSContainerController>(container->frontViewController());
            // The profile is not in front itself: the wrapper's root stack holds the feed, and the
            // profile arrives as the wrapper's child.
            ASSERT_TRUE(wrapper);
            auto stack =
                std::dynamic_pointer_cast<MyQVSNavigationController>(wrapper->rootController());
            ASSERT_TRUE(stack);
            auto feed =
                std::dynamic_pointer_cast<MyQVSFeedViewController>(stack->topViewController());
            ASSERT_TRUE(feed);
            // At 0.4 seconds the child must still be absent; another 0.1 reaches the half second.
            // settle() then gives the sheet time to appear.
            base::RunLoop::main().advance(0.4);
            EXPECT_FALSE(wrapper->childController());
            base::RunLoop::main().advance(0.1);
            settle();
            // A page sheet over the feed: the container's panel.
            auto sheet =
                std::dynamic_pointer_cast<ui::NavigationController>(wrapper->childController());
            ASSERT_TRUE(sheet);
            auto profile = sheet->topViewController();
            EXPECT_TRUE(std::dynamic_pointer_cast<QVSUserViewController>(profile));
            // The tablet shows QVSUserViewController and not MyQVSUserViewController, the class
            // the phone puts in front. The second cast tells them apart.
            EXPECT_FALSE(std::dynamic_pointer_cast<MyQVSUserViewController>(profile));
        } else {
            settle();
            EXPECT_TRUE(std::dynamic_pointer_cast<MyQVSNavigationController>(
                container->frontViewController()));
            EXPECT_TRUE(std::dynamic_pointer_cast<MyQVSUserViewController>(frontTop()));
            // On top already: only closes.
            auto profile = frontTop();
            container->revealToggle(false);
            settle();
            menu->showUserProfile();
            settle();
            EXPECT_EQ(frontTop(), profile);
            EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);
        }
    }
}

// The rows take a new language's titles at once, and a finished sign-in refills the profile
// area with the user's name, each word capitalized.
TEST_F(MenuRoutes, TheRowsFollowTheLanguageAndASignInRefillsTheProfileArea) {
    show();
    container->revealToggle(false);
    settle();
    // Asks the table for the cell at each call, since a change of language may replace it. With no
    // cell the title is empty.
    auto firstRowTitle = [&] {
        auto cell = menu->menuItemsTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
        return cell ? cell->accessibilityLabel() : std::string();
    };
    ASSERT_EQ(firstRowTitle(), "Home");
    AppSettings::setCurrentLanguage("de_DE");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    // Both checks are needed: the second alone would also hold if neither the texts nor the row
    // had changed.
    EXPECT_NE(firstRowTitle(), "Home");
    EXPECT_EQ(firstRowTitle(), Localization::instance()->stringWithKey("txt_home"));

    // Makes sure the name is not there yet, so the check at the end shows a change.
    ASSERT_NE(menu->lblNickname()->text(), "Ann Van Lee");
    auto manager = QVSAppManager::manager();
    manager->setSessionUserId(1);
    manager->session()->email = "ann@halvio.test";
    auto user = QVSUser::userWithId(1);
    (void)user.object()->set("email", std::string("ann@halvio.test"));
    (void)user.object()->set("name", std::string("ann van lee"));
    // The session, the user's name and the flow's answer are all set before the notice, because
    // the menu refills the area while the notice is posted.
    flow->authorized = true;
    base::NotificationCenter::defaultCenter().post(DXQVSocialLoginCompletedNotification);
    EXPECT_EQ(menu->lblNickname()->text(), "Ann Van Lee");
}

// Signed in, the profile area shows the user's picture once it has come, rounded to 0.472 of
// the avatar's width and clipped.
TEST_F(MenuRoutes, TheSignedInAvatarComesRounded) {
    // Serves the picture from this machine, on the port read below. It is a local of the whole
    // test, so it is still there while the picture loads.
    auto peer = peers::SocialPeer::start();
    ASSERT_TRUE(peer);
    auto manager = QVSAppManager::manager();
    // The user is complete before show(), so the profile area finds the name and the picture's
    // address when it is first filled.
    manager->setSessionUserId(1);
    manager->session()->email = "ann@halvio.test";
    auto user = QVSUser::userWithId(1);
    (void)user.object()->set("email", std::string("ann@halvio.test"));
    (void)user.object()->set("name", std::string("ann lee"));
    (void)user.object()->set(
        "pictureUrl",
        "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/user_1.jpg");
    flow->authorized = true;
    show();
    container->revealToggle(false);
    settle();
    EXPECT_EQ(menu->lblNickname()->text(), "Ann Lee");
    auto avatar = menu->imageProfile();
    // The picture comes later than the name, so the loop runs until it is there, with a limit of
    // 20. The placeholder is an image too, hence the check of its name. Clipping is part of the
    // condition, so the radius is read after the rounding.
    ASSERT_TRUE(base::RunLoop::main().runUntil(
        [&] {
            return avatar->image() &&
                   avatar->image()->name() != LeftMenuViewController::kCreateProfileImage &&
                   avatar->clipsToBounds();
        },
        20));
    // The radius follows the avatar's width: 100 wide would give 47.2.
    EXPECT_DOUBLE_EQ(avatar->cornerRadius(), avatar->frame().size.width * 0.472);
}

}  // namespace

/*
 * Checks the list of other applications under the side menu, first as a view on its own and then
 * inside the phone menu in a window. useApps replaces the CRM settings, and the tests then read
 * the rows, the header, the cells and what a tap opens. The settings, the reachability status, the
 * URL scheme and the language sit in shared objects, so within one process they outlast a test. A
 * settings change reaches a footer through the main run loop, so a test runs the loop before it
 * looks at the rows.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Model.h"
#include "app/shell/menu/DXOtherAppsItemCell.h"
#include "app/shell/menu/DXOtherAppsListView.h"
#include "app/shell/menu/LeftViewController_iPhone.h"
#include "crm/client/QVCAppSetting.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/StoreProductViewController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"

namespace {

// One CRM record: id becomes its settings key and its entry in the list, json holds its fields
// without "type", which useApps adds.
struct App {
    std::string id;
    std::string json;
};

// The CRM settings hold these "app" records, listed in this order by "apps".
void useApps(const std::vector<App>& apps) {
    // The map sorts by key, so it cannot carry the order of the rows; the separate array does. An
    // app with the id "list" would be overwritten by the list setting below.
    std::map<std::string, QVCSettingPtr> settings;
    auto list = base::Value::array({});
    for (const auto& app : apps) {
        auto value = base::parseJson(app.json).value();
        value["type"] = "app";
        settings[app.id] = std::make_shared<QVCSetting>(app.id, value);
        list.append(app.id);
    }
    // With no apps this setting is still there, holding an empty array; useApps({}) clears the
    // rows that way.
    settings["list"] = std::make_shared<QVCSetting>(
        "list", base::Value::dictionary({{"type", "apps"}, {"apps", list}}));
    auto manager = DXQVCManager::defaultManager();
    manager->setSettings(settings);
    manager->processSettings();
}

// A record without a title comes out as "?", so it shows up as a mismatch in the comparison.
std::vector<std::string> titles(const DXOtherAppsListView& footer) {
    std::vector<std::string> out;
    for (const auto& app : footer.appsArray()) out.push_back(app->title().value_or("?"));
    return out;
}

class OtherApps : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        DXQVCManager::defaultManager()->setupWithAppId("0123456789abcdef01234567");
        // The last test here ends with status 0, offline, so the status is set again for each
        // test.
        QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(2);
        // The registration makes a record with this scheme count as installed. The handler accepts
        // whatever URL it is given.
        ui::Application::shared().registerURLScheme("sworkit",
                                                    [](const std::string&) { return true; });
    }
};

TEST_F(OtherApps, RowsGoSaleInstalledDownloadBuyAndTheHeightFollows) {
    // The input order Yoga, Run, Abs, Diet differs from the expected one, so the sorting shows.
    // Run has no state: its registered scheme alone puts it second.
    useApps({
        {"a1", R"({"title": "Yoga", "state": "download"})"},
        {"a2", R"({"title": "Run", "scheme": "sworkit"})"},
        {"a3", R"({"title": "Abs", "state": "sale"})"},
        {"a4", R"({"title": "Diet", "state": "buy"})"},
    });
    auto footer = DXOtherAppsListView::create(gfx::Rect{0, 0, 272, 400});
    EXPECT_EQ(titles(*footer), (std::vector<std::string>{"Abs", "Run", "Yoga", "Diet"}));
    // Four rows of 50 and 30 more make 230. With no rows the height is 0, so the 30 goes as well.
    EXPECT_DOUBLE_EQ(footer->appsTableHeight(), 4 * 50 + 30);

    useApps({});
    base::RunLoop::main().runPending();  // the settings notice refreshes the rows
    EXPECT_TRUE(footer->appsArray().empty());
    EXPECT_DOUBLE_EQ(footer->appsTableHeight(), 0);
    // One made without a frame observes nothing.
    useApps({{"a1", R"({"title": "Yoga", "state": "download"})"}});
    auto plain = DXOtherAppsListView::create();
    useApps({});
    base::RunLoop::main().runPending();
    EXPECT_EQ(titles(*plain), std::vector<std::string>{"Yoga"});
}

TEST_F(OtherApps, TheHeaderFollowsTheLanguageWithoutTheCrmServer) {
    Model::instance();  // switches the texts on a language change
    AppSettings::setCurrentLanguage("en_US");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    useApps({{"a1", R"({"title": "Yoga", "state": "download"})"}});
    auto footer = DXOtherAppsListView::create(gfx::Rect{0, 0, 272, 400});
    auto header = footer->appsTableView()->tableHeaderView();
    ASSERT_TRUE(header);
    ASSERT_FALSE(header->subviews().empty());
    auto label = std::dynamic_pointer_cast<ui::Label>(header->subviews().front());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Nevoria Apps");
    // No CRM server answers here: the settings notice never comes.
    AppSettings::setCurrentLanguage("de_DE");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    // No run loop turn lies between the notice and this check: the label has to change while the
    // notice is posted.
    EXPECT_EQ(label->text(), "Nevoria-Apps");
    // The language is shared, so English is put back for whatever runs next.
    AppSettings::setCurrentLanguage("en_US");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
}

TEST_F(OtherApps, EveryRowShowsItsAppWithOneButtonWidth) {
    useApps({
        {"a1", R"({"title": "Yoga", "state": "download"})"},
        {"a2", R"({"title": "Abs", "state": "sale"})"},
    });
    auto footer = DXOtherAppsListView::create(gfx::Rect{0, 0, 272, 400});
    auto table = footer->appsTableView();
    std::vector<double> widths;
    for (int row = 0; row < 2; ++row) {
        auto cell = std::dynamic_pointer_cast<DXOtherAppsItemCell>(
            footer->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0)));
        ASSERT_TRUE(cell);
        // Abs is on sale and goes before Yoga, the reverse of the input order.
        EXPECT_EQ(cell->appNameLabel()->text(), row == 0 ? "Abs" : "Yoga");
        EXPECT_EQ(cell->actionButton()->currentTitle(),
                  footer->appsArray()[std::size_t(row)]->buttonTitle());
        // The button only shows the state; with its interaction off, the tap is left to the row.
        EXPECT_FALSE(cell->actionButton()->isUserInteractionEnabled());
        widths.push_back(cell->actionButton()->frame().size.width);
    }
    EXPECT_EQ(widths[0], widths[1]);
    // Padding on both sides alone would give exactly twice the constant, so a greater width means
    // there is room for the title.
    EXPECT_GT(widths[0], 2.0 * DXOtherAppsItemCell::kDXAppItemCellButtonTextPadding);
}

// The menu with the footer, in a window, as a person sees it.
class MenuOtherApps : public OtherApps {
  protected:
    void SetUp() override {
        OtherApps::SetUp();
        // The recorder is in place before the tracker is set up and the menu appears, so their
        // hits go to it.
        svc::GoogleAnalytics::setShared(ga);
        DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
        menu = LeftViewController_iPhone::create("LeftViewController_iPhone");
        window = std::make_shared<ui::Window>();
        window->setRootViewController(menu);
        window->makeKeyAndVisible();
        base::RunLoop::main().advance(1);
    }
    // Null when nothing is presented, and also when something other than a store page is.
    std::shared_ptr<ui::StoreProductViewController> storePage() const {
        return std::dynamic_pointer_cast<ui::StoreProductViewController>(
            menu->presentedViewController());
    }
    void TearDown() override { svc::GoogleAnalytics::setShared(nullptr); }
    // The label of the last "menu"/"cross promo" event.
    std::string lastCrossPromoLabel() const {
        // Each later match overwrites the label, which leaves the last one. The result is empty if
        // there was no such event or it had no label.
        std::string label;
        for (const auto& hit : ga->hits()) {
            auto field = [&](const char* key) {
                auto found = hit.find(key);
                return found == hit.end() ? std::string() : found->second.stringValue();
            };
            if (field("&ec") == "menu" && field("&ea") == "cross promo") label = field("&el");
        }
        return label;
    }
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<LeftViewController_iPhone> menu;
    std::shared_ptr<ui::Window> window;
};

TEST_F(MenuOtherApps, AStoreRowPresentsTheStorePageAndAnInstalledOneOpens) {
    EXPECT_DOUBLE_EQ(menu->otherAppsFooter()->appsTableHeight(), 0);
    useApps({
        {"a1", R"({"title": "Yoga", "state": "download", "app_id": "1234567", "itunes": true})"},
        {"a2", R"({"title": "Run", "scheme": "sworkit"})"},
    });
    base::RunLoop::main().advance(1);  // the list of apps changed: the footer is made anew
    // The footer is asked for again through the menu, as one held from before the change would be
    // the old one.
    ASSERT_DOUBLE_EQ(menu->otherAppsFooter()->appsTableHeight(), 2 * 50 + 30);

    ui::TestDriver driver(window->rootViewController()->view());
    // A row takes the tap wherever it lands, as the terminal taps by the text shown.
    auto tapRow = [&](const std::string& title) {
        auto label = driver.find(title);
        return label && driver.tap(label->superview());
    };
    ASSERT_TRUE(tapRow("Yoga")) << ui::Renderer::describe(window->rootViewController()->view());
    base::RunLoop::main().advance(1);
    auto store = storePage();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->productIdentifier(), "1234567");
    EXPECT_EQ(DXQVCManager::defaultManager()->trackedEvents().back().eventId, 7u);
    // An application without a scheme is reported as "shop", one with it by its scheme.
    EXPECT_EQ(lastCrossPromoLabel(), "shop");

    ASSERT_TRUE(tapRow("Run"));
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "sworkit://host");
    EXPECT_EQ(lastCrossPromoLabel(), "sworkit");

    // Offline a store row opens nothing.
    store->done();
    // The first page has to be gone before the offline tap, otherwise storePage() would still find
    // it.
    base::RunLoop::main().advance(1);
    ASSERT_FALSE(storePage());
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(0);
    ASSERT_TRUE(tapRow("Yoga"));
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(storePage());
}

}  // namespace

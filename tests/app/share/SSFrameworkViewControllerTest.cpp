// The share sheet: its tiles and panels, the screenshot and a tap's dispatch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Model.h"
#include "app/share/sheet/SSFramework.h"
#include "app/share/sheet/SSFrameworkSocial.h"
#include "app/share/sheet/SSFrameworkViewController.h"
#include "platform/base/Bundle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/svc/Pasteboard.h"
#include "platform/svc/StatusHUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using base::Value;

// Taps the sheet's tile of that name, as a finger on the cell.
bool frameworkTapTile(const std::string& name) {
    // Goes through the shared SSFramework rather than a sheet passed in, so a test must have
    // opened one first; without a controller the tap reports false.
    auto sheet = SSFramework::instance()->viewController();
    if (!sheet) return false;
    const auto& tiles = sheet->socialNetworks();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // The position in socialNetworks() doubles as the item number in section 0, so this works
        // as long as the list and the collection keep the same order.
        if (tiles[i]["name"].stringValue() != name) continue;
        auto cell = sheet->socialCollectionView()->cellForItemAtIndexPath(
            ui::IndexPath::forItem(int(i), 0));
        // The first tile of that name decides the result. A tile with no cell to tap gives false,
        // and the caller's ASSERT_TRUE then stops the test instead of dereferencing null.
        return cell && ui::TestDriver().tap(cell);
    }
    return false;
}

// Holds the screen a sheet opens on and the inputs it opens with. start() has to run before
// open(), because host is null until then. GoogleTest builds a new fixture for each test, but the
// SSFramework controller, the device and the installed applications are reached through shared
// objects, so tests that loop over cases reset those themselves.
class Sheet : public ::testing::Test {
  protected:
    // Makes a new host and window on each call, so a looping test can call it again after changing
    // the device.
    void start() {
        DXQVCManager::defaultManager();
        host = std::make_shared<ui::ViewController>();
        window = std::make_shared<ui::Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    // Shows the sheet over host, then advances the run loop by one second so that the fade-in is
    // over and the screenshot exists when the caller looks. The result is whatever controller
    // SSFramework holds, which is the same object on a second opening unless it was dropped in
    // between.
    std::shared_ptr<SSFrameworkViewController> open(const Value& params) {
        SSFramework::instance()->showSharingControllerWithView(nullptr, "app", params, host,
                                                               picture);
        base::RunLoop::main().advance(1);
        return SSFramework::instance()->viewController();
    }
    static std::vector<std::string> tileNames(const SSFrameworkViewController& sheet) {
        std::vector<std::string> names;
        for (const auto& tile : sheet.socialNetworks()) names.push_back(tile["name"].stringValue());
        return names;
    }
    // The outer key matches the "app" name that open() passes; under it sits one dictionary per
    // destination, here the text for Copy.
    Value params = Value::dictionary(
        {{"app", Value::dictionary({{"copy", Value::dictionary({{"text", "copied text"}})}})}});
    std::shared_ptr<gfx::Image> picture = gfx::Image::filled(gfx::Color(0, 0, 1, 1), {40, 40});
    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ui::Window> window;
};

TEST_F(Sheet, TilesAndPanelsFollowTheReachableDestinations) {
    // One device with its set of installed applications, and the layout expected from them. The
    // controls are 150 high with three or five tiles and 235 with seven.
    struct Case {
        const char* name;
        bool tablet;
        std::vector<std::string> installed;
        std::vector<std::string> tiles;
        double controlsHeight;
        // True when the picture panel's bottom edge meets the top of the controls. The phone with
        // seven tiles is the exception: there the panel stays at y 40.
        bool pictureOnControls;
    };
    const std::vector<Case> cases = {
        {"phone, no outside applications", false, {}, {"SMS", "Mail", "Copy"}, 150, true},
        {"phone, all seven",
         false,
         {"fb", "twitter", "instagram", "whatsapp"},
         {"Facebook", "Twitter", "Instagram", "WhatsApp", "SMS", "Mail", "Copy"},
         235,
         false},
        {"tablet, five",
         true,
         {"twitter", "whatsapp"},
         {"Twitter", "WhatsApp", "SMS", "Mail", "Copy"},
         150,
         true},
        {"tablet, all seven",
         true,
         {"fb", "twitter", "instagram", "whatsapp"},
         {"Facebook", "Twitter", "Instagram", "WhatsApp", "SMS", "Mail", "Copy"},
         235,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tablet)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone();
        // Drops the controller of the previous case. SSFramework would otherwise show that one
        // again, although it was made for another device.
        SSFramework::instance()->setViewController(nullptr);
        start();
        // Clears what the previous case installed, so that c.installed is the whole set when
        // open() works out the tiles.
        for (const auto& app : svc::InstalledApplications::installed())
            svc::InstalledApplications::uninstall(app);
        for (const auto& app : c.installed) svc::InstalledApplications::install(app);
        auto sheet = open(params);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(tileNames(*sheet), c.tiles);
        // The collection has to agree with the list, since a tap finds its cell by the tile's
        // index in that list.
        EXPECT_EQ(sheet->socialCollectionView()->numberOfItemsInSection(0), int(c.tiles.size()));
        const auto controls = sheet->controlsView()->frame();
        const auto panel = sheet->imageView()->frame();
        const auto sharing = sheet->sharingView()->frame();
        EXPECT_EQ(controls.height(), c.controlsHeight);
        // The controls' frame is measured inside the sharing view, so a bottom edge equal to that
        // view's height means no gap beneath them.
        EXPECT_EQ(controls.maxY(), sharing.height()) << "the controls sit at the bottom";
        if (c.pictureOnControls)
            EXPECT_EQ(panel.maxY(), controls.minY());
        else
            EXPECT_EQ(panel.minY(), 40) << "where the layout put it";
        if (c.tablet) {
            EXPECT_EQ(sheet->view()->frame().size, (gfx::Size{768, 1024}));
            // On a tablet the sharing view is just as tall as its two parts, for instance 150 plus
            // the panel's height, and its middle lies at 512 of the 1024 points.
            EXPECT_EQ(sharing.height(), c.controlsHeight + panel.height());
            EXPECT_EQ(sharing.midY(), sheet->view()->bounds().height() / 2) << "centred";
        }
        EXPECT_EQ(sheet->sharingImageView()->image(), picture);
        ASSERT_TRUE(sheet->imageForSharing()) << "the screenshot after the fade-in";
        // The screenshot takes the size of the panel as laid out, not the 40 by 40 of the picture
        // put into it.
        EXPECT_EQ(sheet->imageForSharing()->size(), panel.size);
    }
}

// Made once and shown again, the sheet covers the screen it opens on: a short phone, a tablet
// upright or turned, each with its tiles and Cancel inside.
TEST_F(Sheet, EachOpeningFitsTheScreenAsItIsThen) {
    struct Case {
        const char* name;
        bool tablet;
        gfx::Size screen;
    };
    SSFramework::instance()->setViewController(nullptr);
    // The order of the cases matters. "turned" follows "tablet" and "short phone" follows "phone",
    // so the second of each pair shows a controller first opened on a screen of another size.
    for (const Case& c :
         {Case{"tablet", true, {768, 1024}}, Case{"turned", true, {1024, 768}},
          Case{"phone", false, {320, 568}}, Case{"short phone", false, {320, 480}}}) {
        SCOPED_TRACE(c.name);
        auto& device = ui::Device::current();
        // Has to come before the device is switched, because it compares the kind wanted with the
        // kind still set. A change between tablet and phone gets a new controller; a change of
        // size alone keeps the old one.
        if (c.tablet != device.isPad()) SSFramework::instance()->setViewController(nullptr);
        if (c.tablet)
            device.setPad();
        else
            device.setPhone(c.screen.height);
        // Set after the kind of device, so that the case's own size is the one that stands, such
        // as 1024 by 768 for the turned tablet, and before start() makes the window.
        device.setScreenSize(c.screen);
        start();
        auto sheet = open(params);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->view()->frame(), window->bounds());
        EXPECT_EQ(ui::TestDriver().layoutFaults(sheet->view()), std::vector<std::string>{});
        // Closes the sheet and gives it a second to go, so that the next case is a real reopening.
        sheet->onCancel();
        base::RunLoop::main().advance(1);
    }
    ui::Device::current().setPhone();
}

TEST_F(Sheet, TilesSpeakTheLanguageAndEachShowsItsOwnPicture) {
    Model::instance();
    ui::Device::current().setPhone();
    start();
    for (const auto& app : {"fb", "twitter", "instagram", "whatsapp"})
        svc::InstalledApplications::install(app);
    struct Case {
        const char* language;
        // Holds the last three names, which are translated; the four brand names before them are
        // compared separately because they stay the same.
        std::vector<std::string> tiles;
        const char* cancel;
    };
    const std::vector<Case> cases = {
        {"en_US", {"SMS", "Mail", "Copy"}, "Cancel"},
        {"de_DE", {"SMS", "E-Mail", "Kopieren"}, "Abbrechen"},
        {"sp_SP", {"SMS", "Correo", "Copiar"}, "Cancelar"},
        {"fr_FR", {"SMS", "E-mail", "Copier"}, "Annuler"},
        {"it_IT", {"SMS", "Mail", "Copia"}, "Annulla"},
        {"ru_RU", {"СМС", "Почта", "Копировать"}, "Отмена"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        AppSettings::setCurrentLanguage(c.language);
        // The test posts the notice itself after changing the setting. The controller is not
        // dropped between languages, so its tile names and Cancel title must be renewed on
        // reopening.
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        auto sheet = open(params);
        ASSERT_TRUE(sheet);
        auto names = tileNames(*sheet);
        // An ASSERT, because the ranges below start at begin() + 4 and would run past the end of a
        // shorter list.
        ASSERT_EQ(names.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
                  (std::vector<std::string>{"Facebook", "Twitter", "Instagram", "WhatsApp"}));
        EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.end()), c.tiles);
        ASSERT_TRUE(sheet->cancelButton());
        EXPECT_EQ(sheet->cancelButton()->titleForState(ui::ControlState::Normal), c.cancel);
        sheet->onCancel();
        base::RunLoop::main().advance(1);
    }
    // Seven pictures, each in a colour of its own.
    auto sheet = open(params);
    std::vector<gfx::Color> marks;
    for (const auto& tile : sheet->socialNetworks()) {
        auto image = SSFrameworkSocial::imageFromValue(tile.find("image"));
        ASSERT_TRUE(image) << tile["name"].stringValue();
        EXPECT_EQ(image->size(), (gfx::Size{50, 50}));
        // One pixel at the same place in each picture stands for that picture's colour.
        marks.push_back(image->pixel(12, 50));
    }
    // Compares each pair once, 21 pairs for seven pictures. The tolerance of 0.02 makes nearly
    // equal colours fail too.
    for (std::size_t i = 0; i < marks.size(); ++i)
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            EXPECT_FALSE(marks[i].isClose(marks[j], 0.02)) << i << " and " << j;
    // Goes back to English, which the tests that look for "Copy" or tap "Cancel" rely on.
    AppSettings::setCurrentLanguage("en_US");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
}

TEST_F(Sheet, ATapDispatchesTheScreenshotAndCloses) {
    start();
    auto sheet = open(params);
    ASSERT_TRUE(sheet);
    // Counted after the opening, so the one extra event expected below belongs to the tap.
    const std::size_t events = QVCBaseManager::defaultManager()->trackedEvents().size();
    ASSERT_TRUE(frameworkTapTile("Copy"));
    EXPECT_TRUE(svc::StatusHUD::isVisible());
    EXPECT_EQ(svc::StatusHUD::hudView()->backgroundColor(), gfx::Color::black().withAlpha(0.5));
    base::RunLoop::main().advance(0.1);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "not before 0.15 s";
    // The two steps straddle the delay: at 0.1 s nothing has been dispatched, at 0.2 s the 0.15 s
    // have passed, the HUD is gone and one alert is up.
    base::RunLoop::main().advance(0.1);
    EXPECT_FALSE(svc::StatusHUD::isVisible());
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    auto items = svc::Pasteboard::generalPasteboard()->items();
    ASSERT_EQ(items.size(), 2u) << "the screenshot, then the text";
    EXPECT_EQ(items[0].type, svc::Pasteboard::kTypePNG);
    const Value& custom = sheet->socialSharingParams()["params"]["custom"];
    // The dispatched parameters carry the sheet's screenshot under params, custom, image, and not
    // the picture that open() was given.
    EXPECT_EQ(SSFrameworkSocial::imageFromValue(custom.find("image")), sheet->imageForSharing());
    EXPECT_EQ(QVCBaseManager::defaultManager()->trackedEvents().size(), events + 1);
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host)) << "closed";
}

TEST_F(Sheet, CancelDispatchesNothing) {
    start();
    // Counted before the opening, unlike in the tap test, so showing the sheet must not track an
    // event either.
    const std::size_t events = QVCBaseManager::defaultManager()->trackedEvents().size();
    open(params);
    ui::TestDriver driver;
    // Finds the button by its title and taps it, where the looping tests call onCancel() directly.
    ASSERT_TRUE(driver.tap("Cancel"));
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host));
    EXPECT_EQ(QVCBaseManager::defaultManager()->trackedEvents().size(), events);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(Sheet, ASecondOpeningRecomputesTilesAndTakesTheNewParameters) {
    start();
    auto first = open(params);
    EXPECT_EQ(tileNames(*first), (std::vector<std::string>{"SMS", "Mail", "Copy"}));
    first->onCancel();
    base::RunLoop::main().advance(1);
    svc::InstalledApplications::install("whatsapp");
    // Has no entry for Copy and a new text for WhatsApp, so the address checked at the end can
    // come only from the second opening's parameters.
    const Value other = Value::dictionary(
        {{"app", Value::dictionary({{"whatsapp", Value::dictionary({{"text", "new"}})}})}});
    auto second = open(other);
    EXPECT_EQ(second, first) << "made once";
    EXPECT_EQ(tileNames(*second), (std::vector<std::string>{"WhatsApp", "SMS", "Mail", "Copy"}));
    ASSERT_TRUE(frameworkTapTile("WhatsApp"));
    // Long enough for the 0.15 s that pass between a tap and its dispatch.
    base::RunLoop::main().advance(0.2);
    ASSERT_FALSE(ui::Application::shared().openedURLs().empty());
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "whatsapp://send?text=new");
}

TEST_F(Sheet, WithoutItsLayoutNothingOpens) {
    start();
    auto bundle = std::make_shared<base::Bundle>("/nonexistent");
    // Points the main bundle at a folder that does not exist, after start() has built the screen,
    // so that the sheet's layout cannot be found when it is asked to open.
    base::Bundle::setMain(bundle);
    SSFramework::instance()->showSharingControllerWithView(nullptr, "app", params, host, picture);
    // A failed opening must leave nothing behind: no controller kept for the next call and no
    // popup on the host.
    EXPECT_FALSE(SSFramework::instance()->viewController());
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host));
}

}  // namespace

/*
 * Exercises text lookup, a replaceable customization object, location updates, geocoding and
 * styled view factories. The objects under test are mostly reached through static accessors, so
 * their state outlives a single check, and the tests set global switches or reset the shared
 * object before reading it. Text lookup runs on real files in a temporary folder, while positions
 * and geocoder answers are fed in by the tests. Where a result may be queued, the main run loop is
 * drained before the checks. Tables of cases name the current row through SCOPED_TRACE, so a
 * failure shows which input caused it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/LocationServices.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "qv/QVLocalization.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSGeocoder.h"
#include "social/core/QVSLocalizer.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/frame/QVSocialCustomization.h"

namespace {

namespace fs = std::filesystem;

// A package with a German folder only.
class Localizer : public ::testing::Test {
  protected:
    // Rewrites both tables before every test, which brings back the root table that one of the
    // tests deletes. The main bundle is set last, once its files exist.
    void SetUp() override {
        root = fs::path(base::files::tmpPath()) / "package";
        write(root / "QVSLocalizable.strings", "\"ButtonClose\" = \"Close\";\n");
        write(root / "de.lproj" / "QVSLocalizable.strings", "\"ButtonClose\" = \"Schließen\";\n");
        base::Bundle::setMain(base::Bundle::atPath(root.string()));
    }
    void TearDown() override { base::Bundle::setMain(nullptr); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read straight away.
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    fs::path root;
};

TEST_F(Localizer, FindsTheLanguageFolderAndWithoutOneGivesNoTexts) {
    struct Case {
        std::string code;
        bool found;
        std::string text;
        std::string missingKey;
    };
    auto localizer = QVSLocalizer::localizer();
    // One localizer goes through all the rows, so the order counts: "pt" follows "de" and would
    // show German text if a failed reload kept the old bundle. An empty code falls back to the
    // package's own table, giving "Close" without a language bundle. Codes with path parts are not
    // found, even "../package", which names the package folder itself.
    for (const Case& c : {Case{"de", true, "Schließen", "NoSuchKey"}, Case{"pt", false, "", ""},
                          Case{"", false, "Close", "NoSuchKey"}, Case{"../package", false, "", ""},
                          Case{"de/..", false, "", ""}}) {
        SCOPED_TRACE(c.code);
        localizer->reloadBundleWithLanguage(c.code);
        // The requested code is kept even when no folder matches it, so success has to be read
        // from hasLanguageBundle.
        EXPECT_EQ(localizer->bundleLanguage(), c.code);
        EXPECT_EQ(localizer->hasLanguageBundle(), c.found);
        EXPECT_EQ(localizer->bundle() != nullptr, c.found || c.code.empty());
        EXPECT_EQ(localizer->localizedStringWithKey("ButtonClose"), c.text);
        // With a bundle, an unknown key comes back as its own text; without one, the result is
        // empty.
        EXPECT_EQ(localizer->localizedStringWithKey("NoSuchKey"), c.missingKey);
    }
}

TEST_F(Localizer, StartsInTheApplicationLanguageAndFollowsItUntilALanguageIsChosen) {
    // As in the application package: no table of its own, one per language.
    fs::remove(root / "QVSLocalizable.strings");
    write(root / "en.lproj" / "QVSLocalizable.strings", "\"ButtonClose\" = \"Close\";\n");
    QVLocalization::setSupportedLanguages({"en", "de"});
    QVLocalization::changeApplicationLanguage("de");
    // Drops the shared localizer, on which another test may already have chosen a language, so
    // that the next one starts from the application language.
    QVSLocalizer::resetLocalizer();
    auto localizer = QVSLocalizer::localizer();
    EXPECT_EQ(localizer->language(), "de");
    EXPECT_EQ(localizer->localizedStringWithKey("ButtonClose"), "Schließen");
    // A change made before anything reloads the texts still reaches them.
    QVLocalization::changeApplicationLanguage("en");
    EXPECT_EQ(localizer->language(), "en");
    EXPECT_EQ(localizer->localizedStringWithKey("ButtonClose"), "Close");
}

TEST(SocialCustomization, SharedObjectIsReplaceable) {
    auto first = QVSocialCustomization::customization();
    EXPECT_EQ(QVSocialCustomization::customization(), first);
    auto other = std::make_shared<QVSocialCustomization>();
    // Marks the replacement, so the last check can tell which object the accessor returns.
    other->setDefaultGender(QVSocialCustomization::kGenderFemale);
    QVSocialCustomization::setCustomization(other);
    EXPECT_EQ(QVSocialCustomization::customization()->defaultGender(),
              QVSocialCustomization::kGenderFemale);
}

}  // namespace

namespace {

class Location : public ::testing::Test {
  protected:
    int posted(const char* name) {
        int n = 0;
        for (const auto& p : posts) n += p == name;
        return n;
    }
    void watch() {
        for (const char* name : {kQVSLocationDidUpdate, kQVSLocationDidDenied})
            observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
                name, [this](const base::Notification& n) { posts.push_back(n.name); }));
    }
    // Declared before the observers, whose callbacks write to it through this; members are
    // destroyed in reverse order, so the list outlives the subscriptions.
    std::vector<std::string> posts;
    std::vector<base::Subscription> observers;
};

TEST_F(Location, UpdatesRunUntilAUsablePosition) {
    svc::LocationServices::setLocationServicesEnabled(true);
    auto manager = QVSAppManager::manager();
    watch();
    ASSERT_TRUE(manager->locationManager());
    EXPECT_FALSE(manager->locationManager()->isUpdatingLocation());
    manager->updateLocation();
    ASSERT_TRUE(manager->locationManager()->isUpdatingLocation());

    manager->locationManager()->deliver({52.5, 13.4, 30}, 300);  // 300 m: not usable
    EXPECT_TRUE(manager->locationManager()->isUpdatingLocation());
    EXPECT_FALSE(manager->location());
    // Same coordinates as before, so only the accuracy decides: 299 passes where 300 did not. The
    // accepted position is stored and ends the updates, and the total of one notification shows
    // that the rejected one posted nothing.
    manager->locationManager()->deliver({52.5, 13.4, 30}, 299);
    EXPECT_FALSE(manager->locationManager()->isUpdatingLocation());
    EXPECT_EQ(manager->location(), (svc::Location{52.5, 13.4, 30}));
    EXPECT_EQ(posted(kQVSLocationDidUpdate), 1);
}

TEST_F(Location, DeniedOrSwitchedOffStartsNothing) {
    struct Case {
        const char* name;
        svc::LocationServices::Authorization authorization;
        bool enabled;
        bool updating;
        int denied;
    };
    using A = svc::LocationServices::Authorization;
    // Only a denial is announced. Services that are switched off start nothing and post no denial,
    // even though the authorization itself is granted.
    for (Case c : {Case{"denied", A::Denied, true, false, 1},
                   Case{"switched off", A::Authorized, false, false, 0},
                   Case{"allowed", A::Authorized, true, true, 0}}) {
        SCOPED_TRACE(c.name);
        QVSAppManager::resetManager();
        // Services must be on while the manager is created, because the switched-off row still
        // needs a location manager to query. The row's own settings are applied afterwards.
        svc::LocationServices::setLocationServicesEnabled(true);
        auto manager = QVSAppManager::manager();  // made with its location manager
        svc::LocationServices::setAuthorizationStatus(c.authorization);
        svc::LocationServices::setLocationServicesEnabled(c.enabled);
        posts.clear();
        observers.clear();
        watch();
        manager->updateLocation();
        base::RunLoop::main().runPending();
        EXPECT_EQ(manager->locationManager()->isUpdatingLocation(), c.updating);
        EXPECT_EQ(posted(kQVSLocationDidDenied), c.denied);
    }
}

TEST(Geocoder, GivesTheFirstPlaceOrNothing) {
    struct Case {
        const char* name;
        std::vector<svc::Placemark> places;
        std::optional<base::Error> error;
        std::optional<std::string> placeName;
    };
    // The first row offers two places and expects "Lisbon", not "Almada". The last supplies a
    // place together with an error, and the error wins: no name, area or country is passed on.
    const Case cases[] = {
        {"found",
         {{"", "Lisbon", "Lisboa", "Portugal"}, {"", "Almada", "Setúbal", "Portugal"}},
         std::nullopt,
         "Lisbon"},
        {"nothing found", {}, std::nullopt, std::nullopt},
        {"failed", {{"", "Lisbon", "", ""}}, base::Error("kCLErrorDomain", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc::Geocoder::setScriptedAnswer(c.places, c.error);
        bool called = false;
        QVSGeocoder::geocoder()->requestGeocodeWithLocation(
            {38.7, -9.1, 0}, [&](const auto& water, const auto& name, const auto& area,
                                 const auto& country, const std::optional<base::Error>& error) {
                called = true;
                EXPECT_FALSE(water);
                EXPECT_EQ(name, c.placeName);
                EXPECT_EQ(area.has_value(), c.placeName.has_value());
                EXPECT_EQ(country.has_value(), c.placeName.has_value());
                EXPECT_EQ(error.has_value(), c.error.has_value());
            });
        // The callback holds references to locals of this iteration, so it has to run before the
        // iteration ends. The flag then proves that its checks really took place.
        base::RunLoop::main().runPending();
        EXPECT_TRUE(called);
    }
}

}  // namespace

namespace {

TEST(StyleRenderer, EachFactoryStylesItsViewByClass) {
    // Loaded before the table below calls the factories, so the rules exist when the views are
    // built.
    ASSERT_TRUE(ui::Stylesheet::shared()
                    .loadString("FollowButton { background-color: #ff0000; }\n"
                                "Plain { background-color: #00ff00; }")
                    .ok());
    struct Case {
        const char* name;
        std::shared_ptr<ui::View> view;
        const char* styleClass;
        std::optional<gfx::Color> background;
    };
    // The button and the image view share one class and both turn red, so a rule is not tied to a
    // kind of view. An unknown class still yields a view that keeps the class name but has no
    // background.
    const Case cases[] = {
        {"button", QVSStyleRenderer::buildCustomButtonWithClass("FollowButton"), "FollowButton",
         gfx::Color::from8Bit(255, 0, 0)},
        {"label", QVSStyleRenderer::buildLabelWithClass("Plain"), "Plain",
         gfx::Color::from8Bit(0, 255, 0)},
        {"image view", QVSStyleRenderer::buildImageViewWithClass("FollowButton"), "FollowButton",
         gfx::Color::from8Bit(255, 0, 0)},
        {"view of an unknown class", QVSStyleRenderer::buildViewWithClass("Nothing"), "Nothing",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.view);
        EXPECT_EQ(c.view->styleClass(), c.styleClass);
        EXPECT_EQ(c.view->backgroundColor(), c.background);
    }
    // Relies on the button staying the first row; the cast gives null for any other kind of view.
    auto button = std::dynamic_pointer_cast<ui::Button>(cases[0].view);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->buttonType(), ui::Button::Type::Custom);
}

}  // namespace

/*
 * Checks how the application language is picked, changed, stored and used for lookups. The
 * language comes from a stored choice if there is one, else from the LANGUAGE list matched against
 * the main bundle's folders. A change of language is written to the user defaults and posts a
 * notification, which the fixture collects in posted_. This state outlives a single test, so the
 * fixture resets it, the defaults and the environment before each one.
 */
#include "qv/QVLocalization.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "qv/QvTestSupport.h"

namespace {

class QVLocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qvtest::useTestEnvironment();
        QVLocalization::resetForTesting();
        auto defaults = base::UserDefaults::standard();
        // The defaults are kept on disk, so a choice made by an earlier test would otherwise
        // decide the language here.
        defaults->remove(QVLocalization::kApplicationLanguageKey);
        defaults->remove(base::UserDefaults::kAppleLanguagesKey);
        ASSERT_TRUE(defaults->synchronize());
        setenv("LANGUAGE", "fr:en", 1);  // the device's own preferences
        bundle_.write("en.lproj/Localizable.strings", "\"hello\" = \"Hello\";");
        bundle_.write("ru.lproj/Localizable.strings", "\"hello\" = \"Привет\";");
        bundle_.write("en.lproj/note.txt", "en");
        bundle_.write("ru.lproj/note.txt", "ru");
        bundle_.write("only_root.txt", "root");
        observer_ = base::NotificationCenter::defaultCenter().addObserver(
            DeviceLanguageChangedNotification, [this](const base::Notification& n) {
                posted_.push_back(n.userInfo[kDeviceLanguageChangedLanguageKey].stringValue());
            });
    }
    void TearDown() override {
        // The handler writes to posted_ through this, so it is dropped before the fixture goes
        // away.
        observer_.reset();
        unsetenv("LANGUAGE");
    }

    std::vector<std::string> appleLanguages() const {
        return base::UserDefaults::standard()
            ->stringArrayForKey(base::UserDefaults::kAppleLanguagesKey)
            .value_or(std::vector<std::string>{});
    }

    qvtest::TempBundle bundle_;
    std::vector<std::string> posted_;
    base::Subscription observer_;
};

TEST_F(QVLocalizationTest, FirstPreferredLanguageTheBundleHasWins) {
    EXPECT_EQ(QVLocalization::applicationLanguage(), "en");  // fr is not in the bundle
}

TEST_F(QVLocalizationTest, NoMatchFallsBackToTheBundlesPreferredLocalization) {
    setenv("LANGUAGE", "ja", 1);
    EXPECT_EQ(QVLocalization::applicationLanguage(), "en");
}

TEST_F(QVLocalizationTest, ChangePostsOnceWithTheNewLanguage) {
    QVLocalization::changeApplicationLanguage("ru");
    EXPECT_EQ(posted_, std::vector<std::string>{"ru"});
    EXPECT_EQ(QVLocalization::applicationLanguage(), "ru");
    EXPECT_EQ(QVLocalization::selectedApplicationLanguage(), "ru");
    EXPECT_EQ(appleLanguages(), std::vector<std::string>{"ru"});

    QVLocalization::changeApplicationLanguage("ru");  // the same language: nothing
    EXPECT_EQ(posted_.size(), 1u);
}

TEST_F(QVLocalizationTest, ChoiceIsKeptForTheNextStart) {
    QVLocalization::changeApplicationLanguage("ru");
    base::UserDefaults::resetStandard();  // reads the written file again
    // Clears the language held in memory, so ru can come from the stored choice alone; the
    // LANGUAGE list fr:en would give en.
    QVLocalization::resetForTesting();
    EXPECT_EQ(QVLocalization::applicationLanguage(), "ru");
}

TEST_F(QVLocalizationTest, EmptyChoiceReturnsToTheDevicePreferences) {
    QVLocalization::changeApplicationLanguage("ru");
    QVLocalization::changeApplicationLanguage("");
    // The empty choice falls back to fr:en, of which the bundle has en. That differs from ru, so a
    // second notification goes out, carrying the language found and not the empty string.
    EXPECT_EQ(posted_, (std::vector<std::string>{"ru", "en"}));
    EXPECT_FALSE(QVLocalization::selectedApplicationLanguage());
    // With no choice selected, the language in effect is still written here.
    EXPECT_EQ(appleLanguages(), std::vector<std::string>{"en"});

    QVLocalization::changeApplicationLanguage("");  // still en: nothing
    EXPECT_EQ(posted_.size(), 2u);
}

TEST_F(QVLocalizationTest, LookupsFollowTheLanguageFolder) {
    auto main = base::Bundle::main();
    QVLocalization::changeApplicationLanguage("ru");
    EXPECT_EQ(qvLocalizedStringForKey(*main, "hello", "", ""), "Привет");
    // note.txt lies in both language folders and the one for ru is taken; only_root.txt is in
    // neither, so its lookup falls back to the bundle's root.
    EXPECT_EQ(qvLocalizedPathForResource(*main, "note", "txt"),
              bundle_.root() + "/ru.lproj/note.txt");
    EXPECT_EQ(qvLocalizedPathForResource(*main, "only_root.txt", ""),
              bundle_.root() + "/only_root.txt");
    EXPECT_EQ(qvLocalizedURLForResource(*main, "note", "txt"),
              "file://" + bundle_.root() + "/ru.lproj/note.txt");
    ASSERT_TRUE(currentBundle());
    EXPECT_EQ(currentBundle()->bundlePath(), bundle_.root() + "/ru.lproj");

    // The lookup hook: the platform's own until initLocalization.
    QVLocalization::changeApplicationLanguage("en");
    QVLocalization::setSupportedLanguages({"en", "ru"});
    QVLocalization::initLocalization();
    EXPECT_EQ(QVLocalization::localizedStringForKey(*main, "hello"), "Hello");
    // Replaces the lookup as a whole: the key has a text in en.lproj, yet the answer is the
    // hook's.
    QVLocalization::setStringLookup([](const base::Bundle&, std::string_view key, std::string_view,
                                       std::string_view) { return "[" + std::string(key) + "]"; });
    EXPECT_EQ(QVLocalization::localizedStringForKey(*main, "hello"), "[hello]");
}

TEST_F(QVLocalizationTest, MissingLanguageFolderFallsBackToTheBundle) {
    // de counts as supported although there is no de.lproj. The language is then taken as asked, a
    // text lookup gives nothing, and a resource is still found in the bundle's root.
    QVLocalization::setSupportedLanguages({"en", "ru", "de"});
    QVLocalization::changeApplicationLanguage("de");
    EXPECT_EQ(QVLocalization::applicationLanguage(), "de");
    auto main = base::Bundle::main();
    EXPECT_FALSE(localizedBundle(*main));
    EXPECT_FALSE(qvLocalizedStringForKey(*main, "hello", "", ""));  // no text
    auto path = qvLocalizedPathForResource(*main, "only_root.txt", "");
    EXPECT_EQ(path, bundle_.root() + "/only_root.txt");
}

TEST_F(QVLocalizationTest, OtherBundlesAreNotRedirected) {
    QVLocalization::changeApplicationLanguage("ru");
    // en.lproj is opened here as a bundle of its own. Redirection holds for the main bundle, so
    // Hello comes back though the language is ru.
    auto other = base::Bundle::atPath(bundle_.root() + "/en.lproj");
    ASSERT_TRUE(other);
    EXPECT_EQ(qvLocalizedStringForKey(*other, "hello", "", ""), "Hello");
}

}  // namespace

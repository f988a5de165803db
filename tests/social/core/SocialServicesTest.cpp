/*
 * Checks three small services of the social core: localized texts, the ads object and the
 * replaceable customization object. The localizer cases write a package into the temporary folder
 * and make it the main bundle, from which the localizer then loads its strings. The ads case
 * follows one app launch from the call to the refresh, which waits for the main loop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "social/core/QVSAds.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSocialCustomization.h"

namespace {

namespace fs = std::filesystem;

// A package with a German folder only.
class Localizer : public ::testing::Test {
  protected:
    // The same key has a different text in each file, so the text returned shows which of the two
    // was read.
    void SetUp() override {
        root = fs::path(base::files::tmpPath()) / "package";
        write(root / "QVSLocalizable.strings", "\"ButtonClose\" = \"Close\";\n");
        write(root / "de.lproj" / "QVSLocalizable.strings", "\"ButtonClose\" = \"Schließen\";\n");
        base::Bundle::setMain(base::Bundle::atPath(root.string()));
    }
    void TearDown() override { base::Bundle::setMain(nullptr); }
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    fs::path root;
};

TEST_F(Localizer, FindsTheLanguageFolderElseFallsBackToThePackage) {
    struct Case {
        std::string code;
        bool found;
        std::string text;
    };
    auto localizer = QVSLocalizer::localizer();
    // An unknown, empty or path-like code is still reported by language(), but it gets no folder
    // of its own and the texts come from the package root. A key found nowhere comes back as
    // itself.
    for (const Case& c :
         {Case{"de", true, "Schließen"}, Case{"pt", false, "Close"}, Case{"", false, "Close"},
          Case{"../package", false, "Close"}, Case{"de/..", false, "Close"}}) {
        SCOPED_TRACE(c.code);
        localizer->reloadBundleWithLanguage(c.code);
        EXPECT_EQ(localizer->language(), c.code);
        EXPECT_EQ(localizer->hasLanguageBundle(), c.found);
        ASSERT_NE(localizer->bundle(), nullptr);
        EXPECT_EQ(localizer->localizedStringWithKey("ButtonClose"), c.text);
        EXPECT_EQ(localizer->localizedStringWithKey("NoSuchKey"), "NoSuchKey");
    }
}

TEST(SocialAds, AppLaunchAllowsPresentingAndRefreshesOnTheMainLoop) {
    auto ads = QVSAds::ads();
    EXPECT_FALSE(ads->isPresentingAllowed());
    ads->processAppLaunch();
    EXPECT_TRUE(ads->isPresentingAllowed());
    EXPECT_TRUE(ads->offersNeedRefresh());
    // The launch only marks the offers as stale. The count goes from 0 to 1 once the loop runs its
    // pending work, which also clears the mark.
    EXPECT_EQ(ads->refreshCount(), 0);
    base::RunLoop::main().runPending();
    EXPECT_EQ(ads->refreshCount(), 1);
    EXPECT_FALSE(ads->offersNeedRefresh());
    EXPECT_EQ(ads->appLaunchCount(), 1);
}

TEST(SocialCustomization, SharedObjectIsReplaceable) {
    auto first = QVSocialCustomization::customization();
    EXPECT_EQ(QVSocialCustomization::customization(), first);
    auto other = std::make_shared<QVSocialCustomization>();
    other->setDefaultGender(QVSocialCustomization::kGenderFemale);
    QVSocialCustomization::setCustomization(other);
    EXPECT_EQ(QVSocialCustomization::customization()->defaultGender(),
              QVSocialCustomization::kGenderFemale);
}

}  // namespace

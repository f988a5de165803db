/*
 * Checks how a bundle finds files, localized strings and info values, and how the main bundle is
 * chosen. The fixture writes a small bundle to disk, and the tests compare the returned paths and
 * texts with what was written. Preferred languages live in the shared UserDefaults, not in the
 * bundle, so a test sets them before it asks anything that depends on language. Several tests run
 * the same questions against a Changing and a Fixed bundle, and two look at where a Fixed one may
 * give older answers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/BaseTestSupport.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/FolderListing.h"
#include "platform/base/UserDefaults.h"

namespace fs = std::filesystem;
using namespace base;

namespace {

using basetest::writeText;

// A bundle with English and Russian folders, a few resources and a secret beside it.
class BundleTest : public ::testing::Test {
  protected:
    // The tree is uneven on purpose: txt_en_only exists only in English, the Achievements table
    // only in Russian, Localized.json only below en.lproj and Only.base only in Base.lproj. Tests
    // tell from these gaps which folders a lookup went through, so a file added here can change
    // what they prove.
    void SetUp() override {
        outside = files::join(files::tmpPath(), "outside");
        root = files::join(outside, "Test.bundle");
        writeText(
            at("Info.json"),
            R"({"CFBundleIdentifier": "org.example.test", "CFBundleShortVersionString": "2.5"})");
        writeText(at("data.json"), "{}");
        writeText(at("layouts/Main.json"), "{}");
        writeText(at("layouts/Other.json"), "{}");
        writeText(at("en.lproj/Localizable.strings"),
                  "\"txt_start\" = \"Start\";\n\"txt_en_only\" = \"English\";");
        writeText(at("ru.lproj/Localizable.strings"), "\"txt_start\" = \"Старт\";");
        writeText(at("ru.lproj/Achievements.strings"), "\"ach_first\" = \"Первая тренировка\";");
        // The closing semicolon is left out, so the table does not parse.
        writeText(at("ru.lproj/Broken.strings"), "\"a\" = \"1\"\n");
        writeText(at("en.lproj/picture.png"), "en");
        writeText(at("ru.lproj/picture.png"), "ru");
        writeText(at("en.lproj/layouts/Localized.json"), "{}");
        writeText(at("Base.lproj/Only.base"), "base");
        fs::create_directories(at("notes.lproj.txt"));  // not a language folder
        // The secret really exists one level above the root, so finding nothing for
        // "../secret.txt" means the name was refused, not that the file was absent.
        writeText(files::join(outside, "secret.txt"), "secret");
        bundle = Bundle::atPath(root);
        ASSERT_TRUE(bundle);
    }

    std::string at(const std::string& rel) const { return files::join(root, rel); }
    // Changes the setting for every bundle in the process, including those made earlier, because
    // the languages are consulted at lookup time.
    void prefer(std::vector<std::string> languages) {
        UserDefaults::standard()->setPreferredLanguages(languages);
    }

    std::string outside, root;
    std::shared_ptr<Bundle> bundle;
};

}  // namespace

TEST_F(BundleTest, ListsItsLocalizationsAndPicksByPreferredLanguage) {
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"Base", "en", "ru"}));
    // There is no ru-RU folder, so that entry falls back to ru; en matches as it stands, and the
    // result keeps the order of preference.
    prefer({"ru-RU", "en"});
    EXPECT_EQ(bundle->preferredLocalizations(), (std::vector<std::string>{"ru", "en"}));
    // Neither language has a folder, so the answer is en alone, and not Base, although Base sorts
    // first.
    prefer({"de", "fr"});
    EXPECT_EQ(bundle->preferredLocalizations(), std::vector<std::string>{"en"});

    using L = std::vector<std::string>;
    // Columns are available, preferred, expected. An exact region beats the plain language, so
    // pt-BR does not pick pt, while pt-PT without a folder of its own does. Hyphen and underscore,
    // and upper and lower case, count as equal, but the result keeps the folder's spelling, as
    // with pt_BR and EN. When nothing matches, the first available language other than Base is
    // taken in these rows, and Base only when it stands alone.
    const std::tuple<L, L, L> cases[] = {
        {{"en", "pt-BR", "pt"}, {"pt-BR"}, {"pt-BR"}},
        {{"en", "pt_BR", "pt"}, {"pt-BR"}, {"pt_BR"}},
        {{"en", "pt"}, {"pt-PT", "en-US"}, {"pt", "en"}},
        {{"de", "fr"}, {"it"}, {"de"}},
        {{"Base", "fr"}, {"es"}, {"fr"}},
        {{"Base"}, {"es"}, {"Base"}},
        {{"EN", "ru"}, {"en"}, {"EN"}},
    };
    for (const auto& [available, preferred, expected] : cases) {
        SCOPED_TRACE(preferred.front());
        EXPECT_EQ(Bundle::preferredLocalizationsFrom(available, preferred), expected);
    }
}

// The same answers from a bundle that looks each name up and from one that lists its folders.
TEST_F(BundleTest, FindsResourcesInTheRootThenTheLanguageFolders) {
    for (auto contents : {Bundle::Contents::Changing, Bundle::Contents::Fixed}) {
        SCOPED_TRACE(contents == Bundle::Contents::Fixed ? "fixed" : "changing");
        auto b = std::make_shared<Bundle>(root, contents);
        // Set after the bundle is made, so the lookups below must read the languages then and not
        // in the constructor.
        prefer({"ru"});
        EXPECT_EQ(b->localizations(), (std::vector<std::string>{"Base", "en", "ru"}));
        EXPECT_EQ(b->pathForResource("data", "json"), at("data.json"));
        // The extension may come inside the name with an empty type, or as a type with or without
        // its dot; the three forms give one path.
        EXPECT_EQ(b->pathForResource("data.json", ""), at("data.json"));
        EXPECT_EQ(b->pathForResource("data", ".json"), at("data.json"));
        EXPECT_EQ(b->pathForResource("Main", "json", "layouts"), at("layouts/Main.json"));
        EXPECT_EQ(b->pathForResource("picture", "png"), at("ru.lproj/picture.png"));
        // A localization passed by the caller replaces the preferred one, and the search then
        // stays in that folder: de finds nothing, although en and ru have the picture.
        EXPECT_EQ(b->pathForResource("picture", "png", "", "en"), at("en.lproj/picture.png"));
        EXPECT_EQ(b->pathForResource("picture", "png", "", "de"), std::nullopt);  // no such folder
        // Russian is preferred and ru.lproj has no such file, yet the English one is found: a
        // lookup of a single file goes on past the preferred language. The next line shows the
        // same for Base.lproj.
        EXPECT_EQ(b->pathForResource("Localized", "json", "layouts"),
                  at("en.lproj/layouts/Localized.json"));
        EXPECT_EQ(b->pathForResource("Only", "base"), at("Base.lproj/Only.base"));
        // A folder can be the answer too, not only a regular file.
        EXPECT_EQ(b->pathForResource("ru", "lproj"), at("ru.lproj"));
        EXPECT_EQ(b->pathForResource("missing", "png"), std::nullopt);
        EXPECT_EQ(b->pathForResource("Main", "json", "nowhere"), std::nullopt);
        EXPECT_EQ(b->localizedStringForKey("txt_start"), "Старт");

        // The same object must now answer in English, so a path kept for Russian may not be given
        // out after the language changes.
        prefer({"en"});
        EXPECT_EQ(b->pathForResource("picture", "png"), at("en.lproj/picture.png"));
    }
}

// The package's files stay as they are while it runs: its root and language folders are listed
// once, and a file that appears there later is not seen; a path in a subfolder is probed when first
// asked for, and its answer kept. A bundle whose files may change sees each change.
TEST_F(BundleTest, AFixedBundleListsItsRootAndLanguageFoldersOnce) {
    prefer({"en"});
    fs::create_directory_symlink(at("ru.lproj"), at("pt.lproj"));  // a link to a folder counts
    fs::create_directories(at("en-GB.lproj"));
    auto fixed = std::make_shared<Bundle>(root, Bundle::Contents::Fixed);
    // en-GB comes before en because whole folder names are compared: in "en-GB.lproj" and
    // "en.lproj" the third characters are '-' (0x2D) and '.' (0x2E).
    EXPECT_EQ(fixed->localizations(),
              (std::vector<std::string>{"Base", "en-GB", "en", "pt", "ru"}));  // as folders sort
    EXPECT_EQ(fixed->localizations(), Bundle::atPath(root)->localizations());
    // Asking now makes sure the listings are taken before the late files are written; without this
    // step the misses below would prove nothing.
    EXPECT_EQ(fixed->pathForResource("late", "png"), std::nullopt);
    writeText(at("late.png"), "");
    writeText(at("en.lproj/late.png"), "");
    writeText(at("layouts/Late.json"), "{}");
    EXPECT_EQ(fixed->pathForResource("late", "png"), std::nullopt);
    // Nobody has asked for this subfolder path yet, so it is probed only now and the new file is
    // found.
    EXPECT_EQ(fixed->pathForResource("Late", "json", "layouts"), at("layouts/Late.json"));
    EXPECT_EQ(bundle->pathForResource("late", "png"), at("late.png"));

    // One hit and one miss are asked for while they are true. The files are then swapped on disk,
    // and the fixed bundle must repeat both old answers while the changing one reports the swap.
    EXPECT_EQ(fixed->pathForResource("Other", "json", "layouts"), at("layouts/Other.json"));
    EXPECT_EQ(fixed->pathForResource("Later", "json", "layouts"), std::nullopt);
    fs::remove(at("layouts/Other.json"));
    writeText(at("layouts/Later.json"), "{}");
    EXPECT_EQ(fixed->pathForResource("Other", "json", "layouts"), at("layouts/Other.json"));
    EXPECT_EQ(fixed->pathForResource("Later", "json", "layouts"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("Other", "json", "layouts"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("Later", "json", "layouts"), at("layouts/Later.json"));
}

// A later launch reads the root's listing an earlier one kept, while the root stays as it was; a
// root changed within the last seconds is not kept, and a damaged kept listing is listed again.
TEST_F(BundleTest, AFixedBundleReadsTheRootListingAnEarlierLaunchKept) {
    prefer({"en"});
    const std::string keptFile = files::join(files::cachesPath(), Bundle::kKeptRootListing);
    // Changed a moment ago, as the root's times tell however slow the machine: not kept.
    fs::last_write_time(root, fs::file_time_type::clock::now() + std::chrono::hours(1));
    // The listing is taken when the bundle is first asked, so the check for the kept file has to
    // follow localizations().
    auto first = std::make_shared<Bundle>(root, Bundle::Contents::Fixed);
    EXPECT_EQ(first->localizations(), (std::vector<std::string>{"Base", "en", "ru"}));
    EXPECT_FALSE(files::exists(keptFile));

    // As a launch keeps it, with one name more, which only the kept listing knows of.
    const std::string stamp = FolderListing::stampOf(root).value();
    std::vector<std::string> lines;
    // text(stamp) starts with the stamp itself; it is cut off here so that only the entry lines
    // remain, and put back when the text is joined again.
    std::istringstream kept(FolderListing::list(root)->text(stamp).substr(stamp.size()));
    for (std::string line; std::getline(kept, line);) lines.push_back(line);
    // An entry is one leading character followed by the name. ghost.png is not on disk, so a
    // bundle that finds it must have read the kept file.
    lines.push_back("fghost.png");
    // Entries are ordered by name without the leading character, so the new line sorts as
    // "ghost.png", between en.lproj and layouts. Simply appending it would break the order of the
    // list.
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.substr(1) < b.substr(1); });
    std::string text = stamp;
    for (const auto& line : lines) text += line + "\n";
    writeText(keptFile, text);

    auto later = std::make_shared<Bundle>(root, Bundle::Contents::Fixed);
    EXPECT_EQ(later->localizations(), first->localizations());
    EXPECT_EQ(later->pathForResource("ghost", "png"), at("ghost.png"));
    EXPECT_EQ(later->pathForResource("data", "json"), at("data.json"));

    // Taking three characters off the last entry, ru.lproj, leaves "ru.lpr" with no line end. The
    // stamp at the front is still right, so the damage has to show in the entries. The fresh
    // listing then has ru again and no ghost.
    writeText(keptFile, text.substr(0, text.size() - 3));  // cut short
    auto listedAgain = std::make_shared<Bundle>(root, Bundle::Contents::Fixed);
    EXPECT_EQ(listedAgain->pathForResource("ghost", "png"), std::nullopt);
    EXPECT_EQ(listedAgain->localizations(), first->localizations());
}

TEST_F(BundleTest, NamesThatWouldLeaveTheBundleFindNothing) {
    struct Case {
        std::string name, type, subdirectory, localization;
    };
    // The first rows try to climb out through the name, the subdirectory, an absolute subdirectory
    // and the localization. "layouts/Main" does name a file inside the bundle, but a name may not
    // hold a slash; the folder has to come as the subdirectory. The last row needs its explicit
    // length of 11: nine characters of "data.json", a zero byte and an x. Without the length the
    // string would end at the zero byte and find data.json.
    const Case cases[] = {
        {"../secret", "txt", "", ""},
        {"../secret.txt", "", "", ""},
        {"secret", "txt", "..", ""},
        {"secret", "txt", "layouts/../..", ""},
        {"secret", "txt", "/" + outside, ""},
        {"secret", "txt", "", ".."},
        {"outside/secret", "txt", "..", ""},
        {"..", "", "", ""},
        {"", "json", "", ""},
        {"layouts/Main", "json", "", ""},
        {"secret", "../secret.txt", "", ""},
        {std::string("data.json\0x", 11), "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " | " << c.type << " | " << c.subdirectory
                                          << " | " << c.localization);
        EXPECT_EQ(bundle->pathForResource(c.name, c.type, c.subdirectory, c.localization),
                  std::nullopt);
    }
    // Listing by type must refuse the parent folder as well, where secret.txt would match.
    EXPECT_TRUE(bundle->pathsForResources("txt", "..").empty());
}

TEST_F(BundleTest, ListsResourcesOfAType) {
    prefer({"ru"});
    // en.lproj/layouts/Localized.json is left out: a list takes the root and the preferred
    // languages only, unlike the lookup of a single file.
    EXPECT_EQ(bundle->pathsForResources("json", "layouts"),
              (std::vector<std::string>{at("layouts/Main.json"), at("layouts/Other.json")}));
    EXPECT_EQ(bundle->pathsForResources("strings"),
              (std::vector<std::string>{at("ru.lproj/Achievements.strings"),
                                        at("ru.lproj/Broken.strings"),
                                        at("ru.lproj/Localizable.strings")}));
    // Base, en and ru make three; notes.lproj.txt has the type txt.
    EXPECT_EQ(bundle->pathsForResources("lproj").size(), 3u);
    EXPECT_TRUE(bundle->pathsForResources("png", "nowhere").empty());
}

TEST_F(BundleTest, LocalizedStringsFollowTheLanguageAndFallBackToTheKey) {
    prefer({"ru"});
    EXPECT_EQ(bundle->localizedStringForKey("txt_start"), "Старт");
    EXPECT_EQ(bundle->localizedStringForKey("txt_en_only"),
              "txt_en_only");  // not in the Russian table
    // A missing text gives the second argument if it is not empty, and otherwise the key, as the
    // next lines show for an unknown table.
    EXPECT_EQ(bundle->localizedStringForKey("txt_missing", "Fallback"), "Fallback");
    EXPECT_EQ(bundle->localizedStringForKey("ach_first", "", "Achievements"), "Первая тренировка");
    EXPECT_EQ(bundle->localizedStringForKey("ach_first", "", "NoSuchTable"), "ach_first");
    EXPECT_EQ(bundle->localizedStringForKey("a", "", "Broken"),
              "a");  // a broken table reads as empty
    EXPECT_EQ(bundle->localizedStringForKey("secret", "", "../../outside/secret"), "secret");

    // The language can change while the application runs.
    prefer({"en-GB"});
    // en-GB has no folder here and falls back to en. The bundle had already read the Russian
    // table, so tables kept in memory must be told apart by language.
    EXPECT_EQ(bundle->localizedStringForKey("txt_start"), "Start");
    // Only the chosen languages are consulted: no English table, no text.
    EXPECT_EQ(bundle->localizedStringForKey("ach_first", "", "Achievements"), "ach_first");
}

// A table at the bundle's root wins over the language folders, whatever the language.
TEST_F(BundleTest, ATableAtTheRootWinsOverTheLanguageFolders) {
    writeText(at("Localizable.strings"), "\"txt_start\" = \"Go\";");
    for (auto contents : {Bundle::Contents::Changing, Bundle::Contents::Fixed}) {
        SCOPED_TRACE(contents == Bundle::Contents::Fixed ? "fixed" : "changing");
        auto b = std::make_shared<Bundle>(root, contents);
        for (const char* language : {"ru", "en"}) {
            prefer({language});
            EXPECT_EQ(b->localizedStringForKey("txt_start"), "Go");
            // The root table replaces the language tables and is not merged with them: even in
            // English, txt_en_only is not looked up in en.lproj.
            EXPECT_EQ(b->localizedStringForKey("txt_en_only"), "txt_en_only");
            // This table has no copy at the root, so the language folders still count, and only
            // Russian has it.
            EXPECT_EQ(b->localizedStringForKey("ach_first", "", "Achievements"),
                      language == std::string("ru") ? "Первая тренировка" : "ach_first");
        }
    }
}

TEST_F(BundleTest, LanguageFolderOpenedAsABundleReadsItsOwnTables) {
    auto russian = Bundle::atPath(at("ru.lproj"));
    ASSERT_TRUE(russian);
    prefer({"en"});
    // Seen from this bundle the Russian table lies at its own root, so it is used although English
    // is preferred.
    EXPECT_EQ(russian->localizedStringForKey("txt_start"), "Старт");
    EXPECT_TRUE(russian->localizations().empty());
    // Only an existing folder can be opened; a plain file and a missing path both give null.
    EXPECT_FALSE(Bundle::atPath(at("data.json")));
    EXPECT_FALSE(Bundle::atPath(at("missing")));
}

TEST_F(BundleTest, InfoValuesComeFromInfoJson) {
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.test");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("2.5"));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("Missing").isNull());

    // The first text is cut off and the second is valid JSON but not an object. Either way the
    // bundle still opens, with an empty dictionary and an empty identifier. A new Bundle is made
    // in each round because the file is rewritten in the same folder.
    for (const char* bad : {"{\"CFBundleIdentifier\": ", "[1, 2]"}) {
        SCOPED_TRACE(bad);
        auto folder = files::join(outside, "Bad.bundle");
        writeText(files::join(folder, "Info.json"), bad);
        auto broken = Bundle::atPath(folder);
        ASSERT_TRUE(broken);
        EXPECT_TRUE(broken->infoDictionary().empty());
        EXPECT_EQ(broken->bundleIdentifier(), "");
    }
}

TEST(BundleMainTest, TheApplicationPackageIsFoundAndCanBeRedirected) {
    auto main = Bundle::main();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->bundleIdentifier(), "com.nevoria.corvana");
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("1.0"));
    EXPECT_TRUE(files::exists(files::join(main->resourcePath(), "Info.json")));

    auto folder = files::join(files::tmpPath(), "Other.app");
    writeText(files::join(folder, "Info.json"), R"({"CFBundleIdentifier": "org.example.other"})");
    setenv("CORVANA_RESOURCES", folder.c_str(), 1);
    // Dropping the main bundle makes the next main() choose again, so the variable has to be set
    // before that call.
    Bundle::setMain(nullptr);
    ASSERT_TRUE(Bundle::main());
    EXPECT_EQ(Bundle::main()->bundlePath(), folder);

    // The defaults file is named after the package's identifier.
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard()->path(),
              files::join(files::preferencesPath(), "org.example.other.plist"));
}

TEST(BundleMainTest, AnIdentifierThatIsNoFileNameIsNotUsedForTheDefaults) {
    auto folder = files::join(files::tmpPath(), "Evil.app");
    // Used as a file name, this identifier would put the plist two levels above the preferences
    // folder, so the built-in name is expected.
    writeText(files::join(folder, "Info.json"), R"({"CFBundleIdentifier": "../../escape"})");
    Bundle::setMain(Bundle::atPath(folder));
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard()->path(),
              files::join(files::preferencesPath(), "com.nevoria.corvana.plist"));
}

/*
 * Pins how language codes, stored keys and display names map to one another, and which bundle the
 * app's texts are read from. Texts are served from a copy of Localization.bundle in
 * DXULocalizationManager::baseFolder(), with the packaged bundle behind it when that copy cannot
 * be made or used. The first shared() after resetShared() finds or makes the copy, so a reset
 * plays the part of a new launch; switchLanguage() then picks a language and Localization answers
 * from that choice. The manager, Model and AppSettings are shared across the process, so the order
 * of resets, switches and lookups decides what a case sees.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "support/FileSizeLimit.h"

TEST(LanguageTable, CodesMapToKeysAndBack) {
    struct Case {
        const char* code;
        const char* key;
    };
    // Only the bare lower-case codes match. A full key ("ru_RU"), a code with a region ("ru-RU"),
    // upper case ("ES"), a code with no row ("pt") and the empty string all end at "en_US".
    // Spanish is the odd one: "es" gives "sp_SP", so a key cannot be built by doubling the code.
    for (const Case& c :
         {Case{"en", "en_US"}, Case{"ru", "ru_RU"}, Case{"de", "de_DE"}, Case{"es", "sp_SP"},
          Case{"fr", "fr_FR"}, Case{"it", "it_IT"}, Case{"pt", "en_US"}, Case{"ru_RU", "en_US"},
          Case{"ru-RU", "en_US"}, Case{"ES", "en_US"}, Case{"", "en_US"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Model::localizationKeyWithLang(c.code), c.key);
    }
    struct Back {
        const char* stored;
        const char* code;
    };
    // The way back reads the stored key from AppSettings, so the key has to be set before the
    // call. "sp_SP" must return as "es", and a key with no row, such as "pt_PT", gives "en" rather
    // than its own first letters.
    for (const Back& b : {Back{"de_DE", "de"}, Back{"sp_SP", "es"}, Back{"ru_RU", "ru"},
                          Back{"en_US", "en"}, Back{"pt_PT", "en"}}) {
        SCOPED_TRACE(b.stored);
        AppSettings::setCurrentLanguage(b.stored);
        EXPECT_EQ(Model::instance()->localizatedDownloadedLink(), b.code);
    }
}

TEST(LanguageTable, NoStoredLanguageGivesEnglishCodeAndNoName) {
    // Needs settings with no language stored, and sets nothing itself. The code has a fallback but
    // the name does not, so a caller has to check localizationLanguage() before using it.
    EXPECT_EQ(Model::instance()->localizatedDownloadedLink(), "en");
    EXPECT_FALSE(Model::instance()->localizationLanguage());
}

TEST(LanguageTable, RowsKeepKeysAndNamesTogether) {
    const auto& rows = Model::availableLanguages();
    ASSERT_EQ(rows.size(), 6u);
    // Index 3 pins the order of the rows as well as the pairing of name and key; inserting a row
    // above Spanish breaks this.
    EXPECT_EQ(rows[3].displayName, "Español");
    EXPECT_EQ(rows[3].key, "sp_SP");
    // Availability is asked by key, not by code: "sp_SP" is known while "es" is not.
    EXPECT_TRUE(Model::isLocalizationAvailable("sp_SP"));
    EXPECT_FALSE(Model::isLocalizationAvailable("es"));
    AppSettings::setCurrentLanguage("ru_RU");
    EXPECT_EQ(Model::instance()->localizationLanguage(), "Русский");
}

TEST(TextLookup, SwitchedLanguageAnswersFromItsFolderAndMissingKeyIsTheKey) {
    auto manager = DXULocalizationManager::shared();
    manager->switchLanguage("de");
    EXPECT_EQ(manager->selectionKind(), "folder");
    EXPECT_EQ(Localization::instance()->stringWithKey("txt_Coming soon"), "Demnächst");
    EXPECT_EQ(manager->localizedStringForKey("workout_4_title", "Realtime"), "Beine und Po");
    // A missing key comes back unchanged, so getting anything other than the key shows that a text
    // was really found.
    EXPECT_EQ(Localization::instance()->stringWithKey("no such key"), "no such key");
    EXPECT_EQ(manager->currentLanguage(), "de");
}

TEST(TextLookup, UnknownCodeFallsBackToThePackageButIsStillCurrent) {
    auto manager = DXULocalizationManager::shared();
    manager->switchLanguage("xx");
    // "package" means no folder was found for the language, yet currentLanguage() still reports
    // what was asked for. It therefore cannot tell which language the texts are in;
    // selectionKind() has to be read with it.
    EXPECT_EQ(manager->selectionKind(), "package");
    EXPECT_EQ(manager->currentLanguage(), "xx");
}

// A full disk leaves no room for the copy of the texts: the package's own serve, not the keys.
TEST(TextLookup, WithNoRoomForTheCopyTheTextsComeFromThePackage) {
    {
        // The limit has to be in force before shared() is called, because that call is what makes
        // the copy. It lasts until the end of the block, and the lookups below run without it.
        testsupport::FileSizeLimit full(1024);
        auto manager = DXULocalizationManager::shared();
        manager->switchLanguage("de");
        // "folder" says that a folder for the language was found, not which bundle holds it: here
        // it is the package's own.
        EXPECT_EQ(manager->selectionKind(), "folder");
    }
    // A failed copy must leave nothing under the final name, or a later launch could find half a
    // bundle there.
    EXPECT_FALSE(
        base::files::exists(DXULocalizationManager::baseFolder() + "/Localization.bundle"));
    EXPECT_EQ(Localization::instance()->stringWithKey("txt_Coming soon"), "Demnächst");
    EXPECT_EQ(
        DXULocalizationManager::shared()->localizedStringForKey("workout_4_title", "Realtime"),
        "Beine und Po");
}

TEST(TextLookup, FindingTheCopyDeletesStrayEntries) {
    std::string base = DXULocalizationManager::baseFolder();
    ASSERT_TRUE(base::files::createDirectories(base + "/Localization.bundle/en.lproj").ok());
    ASSERT_TRUE(base::files::createDirectories(base + "/Another.bundle").ok());
    FILE* f = fopen((base + "/stray.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);

    // The search also cleans up: it returns the chosen bundle and removes entries such as
    // stray.txt on the way, so everything has to be laid out before this call.
    auto best = DXULocalizationManager::localizationBundleFullPath();
    ASSERT_TRUE(best);
    EXPECT_EQ(*best, base + "/Localization.bundle");  // "Localization" > "Another"
    EXPECT_FALSE(base::files::exists(base + "/stray.txt"));
    // "Another" came first and was displaced; a displaced best stays on disk.
    EXPECT_TRUE(base::files::exists(base + "/Another.bundle"));
}

TEST(TextLookup, UpdateBundleReplacesTheCopyWithoutLosingIt) {
    auto manager = DXULocalizationManager::shared();
    std::string copy = DXULocalizationManager::baseFolder() + "/Localization.bundle";
    // Opening the marker works only because shared() above has already made the copy's folder. The
    // marker is not in the package, so its absence later proves that the folder was replaced and
    // not merely written over.
    FILE* f = fopen((copy + "/old-marker").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    manager->updateBundle();
    // An update leaves the bundle's root selected, not a language folder.
    EXPECT_EQ(manager->selectionKind(), "root");
    EXPECT_TRUE(base::files::isDirectory(copy + "/ru.lproj"));
    EXPECT_FALSE(base::files::exists(copy + "/old-marker"));
    // The list must match exactly, so neither a half-made copy nor the previous one may stay
    // beside the new one.
    EXPECT_EQ(base::files::list(DXULocalizationManager::baseFolder()),
              std::vector<std::string>{"Localization.bundle"});
}

// A version change right after the first start asks for a new copy of the texts: the copy this
// launch made, still matching the package, is that copy already. Any other is made again.
TEST(TextLookup, UpdateBundleKeepsOnlyAnIntactCopyMadeThisLaunch) {
    std::string copy = DXULocalizationManager::baseFolder() + "/Localization.bundle";
    std::string table = copy + "/de.lproj/Localizable.strings";
    // Identifies the table file on disk. Appending to a file keeps its inode, so the damage done
    // by a case does not change the number by itself; a copy made anew brings a new file. Zero
    // stands for a table that cannot be read.
    auto inode = [&] {
        struct stat st {};
        return ::stat(table.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        bool kept;
    };
    // Each `before` runs between the making of the copy and the update. The last case leaves the
    // files whole but drops the manager that made them, so the copy counts as found and is
    // replaced although it still matches the package.
    const Case cases[] = {
        {"made this launch", [] {}, true},
        {"made this launch, then a table changed",
         [&] { std::ofstream(table, std::ios::app) << "\n"; }, false},
        {"made this launch, then a stray file added",
         [&] { std::ofstream(copy + "/marker") << "x"; }, false},
        {"found from an earlier launch", [] { DXULocalizationManager::resetShared(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)base::files::removeAll(DXULocalizationManager::baseFolder());
        // The folder and the manager both have to go: a manager left over from the case before
        // would not make the copy again in the next call.
        DXULocalizationManager::resetShared();
        DXULocalizationManager::shared();  // makes the copy
        auto made = inode();
        ASSERT_NE(made, 0u);
        c.before();
        DXULocalizationManager::updateLocalizationBundle();
        // Whether kept or replaced, the copy must end up equal to the package; only the inode
        // tells the two outcomes apart.
        EXPECT_EQ(inode() == made, c.kept);
        EXPECT_EQ(DXULocalizationManager::shared()->selectionKind(), "root");
        EXPECT_TRUE(
            base::files::sameContents(CRFileUtils::resourcePath("Localization.bundle"), copy));
        EXPECT_EQ(base::files::list(DXULocalizationManager::baseFolder()),
                  std::vector<std::string>{"Localization.bundle"});
    }
}

TEST(TextLookup, ADamagedCopyOfTheTextsIsMadeAgain) {
    std::string copy = DXULocalizationManager::baseFolder() + "/Localization.bundle";
    // Makes the copy that the first case damages. Later cases damage the copy repaired by the case
    // before, which the comparison at the end of the loop has shown to be whole.
    DXULocalizationManager::shared()->switchLanguage("de");
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"a table cut short",
         [&] { std::filesystem::resize_file(copy + "/de.lproj/Localizable.strings", 10); }},
        {"a table gone", [&] { std::filesystem::remove(copy + "/de.lproj/Localizable.strings"); }},
        {"a table rewritten in place, same length",
         [&] {
             // Opening for both reading and writing does not truncate, so put() overwrites just
             // the first byte and the length stays the same. Comparing sizes alone would miss this
             // damage.
             std::fstream table(copy + "/de.lproj/Localizable.strings",
                                std::ios::in | std::ios::out | std::ios::binary);
             table.seekp(0);
             table.put('#');
         }},
        {"a language gone", [&] { std::filesystem::remove_all(copy + "/de.lproj"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        DXULocalizationManager::resetShared();  // the next launch
        DXULocalizationManager::shared()->switchLanguage("de");
        EXPECT_EQ(Localization::instance()->stringWithKey("txt_Coming soon"), "Demnächst");
        EXPECT_TRUE(
            base::files::sameContents(CRFileUtils::resourcePath("Localization.bundle"), copy));
    }
}

// As root, another user's entry where the copy of the texts lies (the copy, its folder, an entry
// beside it, the folder the copy is made in) is neither used, replaced nor removed: the package's
// texts serve, and a first launch or a version change leaves it as it is.
TEST(TextLookup, AnotherUsersEntryInTheCopysPlaceIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give an entry to another user";
    const std::string base = DXULocalizationManager::baseFolder();
    const std::string copy = base + "/Localization.bundle";
    const std::string caches = base::files::cachesPath();
    struct Case {
        const char* what;
        std::string foreign;
        bool folder;
    };
    const Case cases[] = {
        {"the copy", copy, true},
        {"a stray entry beside the copy", base + "/stray.txt", false},
        {"the folder of the copy", base, true},
        {"a half-made copy", caches + "/.localization-copy", true},
        {"an earlier copy set aside", caches + "/.localization-previous", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)base::files::removeAll(base);
        DXULocalizationManager::resetShared();
        DXULocalizationManager::shared();  // makes the copy
        // The copy and its folder already exist after shared(); the other entries have to be made
        // by hand before they can be given away.
        if (c.foreign != base && c.foreign != copy) {
            if (c.folder)
                std::filesystem::create_directories(c.foreign + "/en.lproj");
            else
                std::ofstream(c.foreign) << "someone else's";
        }
        // Holds the entry itself and, for a folder, all that lies below it. inodes is filled in
        // the same order, so inodes[i] belongs to entries[i].
        std::vector<std::filesystem::path> entries{c.foreign};
        if (c.folder)
            for (const auto& entry : std::filesystem::recursive_directory_iterator(c.foreign))
                entries.push_back(entry.path());
        std::vector<ino_t> inodes;
        for (const auto& entry : entries) {
            ASSERT_EQ(::lchown(entry.c_str(), 65534, 65534), 0);
            struct stat st {};
            ::lstat(entry.c_str(), &st);
            inodes.push_back(st.st_ino);
        }
        // Both steps run on the same foreign entry with no clean-up between them, so the version
        // change also starts from the state the launch left.
        for (const char* step : {"the next launch", "a version change"}) {
            SCOPED_TRACE(step);
            if (std::string(step) == "the next launch") {
                DXULocalizationManager::resetShared();
                DXULocalizationManager::shared()->switchLanguage("de");
            } else {
                DXULocalizationManager::updateLocalizationBundle();
            }
            // The launch step switches to German and can expect the German text. The version
            // change does not switch again, so there it is enough that a text was found instead of
            // the key.
            const std::string text = Localization::instance()->stringWithKey("txt_Coming soon");
            if (std::string(step) == "the next launch")
                EXPECT_EQ(text, "Demnächst");
            else
                EXPECT_NE(text, "txt_Coming soon");
            for (std::size_t i = 0; i < entries.size(); ++i) {
                struct stat st {};
                ASSERT_EQ(::lstat(entries[i].c_str(), &st), 0) << entries[i];
                // The same inode shows the entry was not replaced, and the same owner that it was
                // not taken over.
                EXPECT_EQ(st.st_ino, inodes[i]) << entries[i];
                EXPECT_EQ(st.st_uid, 65534u) << entries[i];
            }
            // The texts come from elsewhere.
            auto bundle = DXULocalizationManager::shared()->localizationBundle();
            ASSERT_TRUE(bundle);
            // rfind(prefix, 0) returns 0 only when the path starts with the prefix, so any other
            // result means the bundle lies outside the foreign entry.
            EXPECT_NE(bundle->bundlePath().rfind(c.foreign, 0), 0u) << bundle->bundlePath();
        }
        (void)base::files::removeAll(c.foreign);
    }
}

TEST(TextLookup, MeasurementFollowsTheMetricFlag) {
    // The measurement text is itself localized, so the language is fixed before the flag is
    // flipped.
    DXULocalizationManager::shared()->switchLanguage("en");
    AppSettings::setUseMetricSystem(true);
    EXPECT_EQ(Model::instance()->localizatedMeasurement(), "Metric (kg, cm)");
    AppSettings::setUseMetricSystem(false);
    EXPECT_EQ(Model::instance()->localizatedMeasurement(), "Imperial (lb, ft)");
}

/*
 * Exercises CRFileUtils on the real file system: joining names to the application's folders,
 * choosing free numbered names, shortening paths, looking files up, and making or removing
 * folders. Tests prepare what they need under the documents folder, call a helper, and check the
 * returned path or look at the disk through base::files. Expected paths are mostly built from the
 * directory getters, so they do not depend on where the application is installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/core/CRFileUtils.h"
#include "platform/base/Files.h"

namespace {

namespace files = base::files;

// Creates the file or replaces its content. An output stream does not create missing parent
// folders, so the folder has to exist first.
void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

}  // namespace

TEST(FilePlaces, NamesAreJoinedBlindly) {
    // Pairs a joining function with the folder it should use, so one loop can check all four
    // places.
    struct Place {
        const char* what;
        std::function<std::string(const std::string&)> join;
        std::string folder;
    };
    // If the hidden folder cannot be obtained, "?" takes its place and the path comparisons fail
    // instead of the table reading a missing value.
    const Place places[] = {
        {"resource", &CRFileUtils::resourcePath, CRFileUtils::resourcesDirectory()},
        {"document", &CRFileUtils::documentPath, CRFileUtils::documentsDirectory()},
        {"cache", &CRFileUtils::cachesPath, CRFileUtils::cachesDirectory()},
        {"hidden", &CRFileUtils::applicationHiddenDocumentsPath,
         CRFileUtils::applicationHiddenDocumentsDirectory().valueOr("?")},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        ASSERT_FALSE(place.folder.empty());
        EXPECT_EQ(place.join("x.jpg"), place.folder + "/x.jpg");
        EXPECT_EQ(place.join("a/b.png"), place.folder + "/a/b.png");
        // Nothing is normalised: an empty name leaves a trailing slash, and a name that starts
        // with a slash gives two in a row.
        EXPECT_EQ(place.join(""), place.folder + "/");
        EXPECT_EQ(place.join("/x"), place.folder + "//x");
    }
}

TEST(FilePlaces, TheHiddenFolderIsMadeOnceAndKept) {
    auto first = CRFileUtils::applicationHiddenDocumentsDirectory();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, files::libraryPath() + "/Private Documents");
    EXPECT_TRUE(files::isDirectory(*first));
    // The marker file shows whether the second call keeps the folder; deleting and making it again
    // would lose the file.
    touch(*first + "/kept");
    auto again = CRFileUtils::applicationHiddenDocumentsDirectory();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_TRUE(files::exists(*first + "/kept"));
}

TEST(FilePlaces, NumberedNamesTakeTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> present;
        const char* extension;
        const char* name;
    };
    const std::string folder = CRFileUtils::documentPath("numbered");
    // Numbers start at 0 and gaps are filled, so 0.png and 2.png give 1.png. The extension is part
    // of the comparison: 0.png does not occupy 0.jpg.
    for (const Case& c :
         {Case{{}, "png", "0.png"}, Case{{"0.png", "1.png"}, "png", "2.png"},
          Case{{"0.png", "2.png"}, "png", "1.png"}, Case{{"0.png", "1.jpg"}, "jpg", "0.jpg"}}) {
        SCOPED_TRACE(c.name);
        // Clears the files of the previous case. It must also succeed when the folder does not
        // exist yet.
        ASSERT_TRUE(files::removeAll(folder));
        EXPECT_EQ(CRFileUtils::generateFilenameInDirectory(folder, c.extension),
                  "0." + std::string(c.extension))
            << "a missing folder";
        ASSERT_TRUE(files::createDirectories(folder));
        for (const auto& name : c.present) touch(folder + "/" + name);
        EXPECT_EQ(CRFileUtils::generateFilenameInDirectory(folder, c.extension), c.name);
    }
}

TEST(FilePlaces, ShortNamesAreTheLastTwoComponents) {
    // Paths with fewer than two named components come back unchanged, including the leading slash
    // in "/c.mp3" and the trailing one in "dir/".
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/c.mp3", "b/c.mp3"}, {"c.mp3", "c.mp3"}, {"/c.mp3", "/c.mp3"},
        {"dir/", "dir/"},         {"", ""},
    };
    for (const auto& [path, shortName] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CRFileUtils::pathShortName(path), shortName);
    }
}

TEST(FilePlaces, PackagePathsTrimAndTheirFilesComeBeforeDocuments) {
    const std::string package = CRFileUtils::resourcesDirectory();
    EXPECT_EQ(CRFileUtils::trimResourcePath(package + "/images/a.png"), "images/a.png");
    EXPECT_EQ(CRFileUtils::trimResourcePath("/elsewhere/a.png"), "/elsewhere/a.png");
    // The package path is removed wherever it occurs, along with the slash after it, so "x" and
    // "y" end up joined.
    EXPECT_EQ(CRFileUtils::trimResourcePath("x" + package + "/y"), "xy");

    const std::string packaged = "Settings.json";
    ASSERT_TRUE(files::exists(CRFileUtils::resourcePath(packaged)));
    ASSERT_TRUE(files::createDirectories(CRFileUtils::documentsDirectory()));
    // Puts a file of the same name in the documents folder, so the lookup below has to choose; the
    // packaged one wins.
    touch(CRFileUtils::documentPath(packaged));
    touch(CRFileUtils::documentPath("downloaded.mp4"));
    EXPECT_EQ(CRFileUtils::resourceOrDocumentPath(packaged), CRFileUtils::resourcePath(packaged));
    EXPECT_EQ(CRFileUtils::resourceOrDocumentPath("downloaded.mp4"),
              CRFileUtils::documentPath("downloaded.mp4"));
    // A name found in neither folder gives no path, rather than a guess at where it might be.
    EXPECT_FALSE(CRFileUtils::resourceOrDocumentPath("nowhere.mp4"));
}

TEST(FilePlaces, TildePathsAndFolderHelpers) {
    const std::string home = CRFileUtils::documentPath("home");
    ASSERT_TRUE(files::createDirectories(home + "/old"));
    touch(home + "/old/a.mp3");
    // HOME must point at the test's folder before a tilde path is used, so that "~/old" is
    // resolved, and later removed, inside it.
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
    EXPECT_TRUE(CRFileUtils::fileExistsAtPath("~/old/a.mp3"));
    EXPECT_FALSE(CRFileUtils::fileExistsAtPath("~/old/b.mp3"));
    // The folder still holds a.mp3, so removal has to take its contents along.
    EXPECT_TRUE(CRFileUtils::removeFileAtPath("~/old"));
    EXPECT_FALSE(files::exists(home + "/old"));
    EXPECT_FALSE(CRFileUtils::removeFileAtPath("~/old")) << "nothing left to remove";

    // The parent "made" is not created beforehand, so the helper has to make both levels. The
    // repeated call shows that an existing folder counts as success.
    EXPECT_TRUE(CRFileUtils::createDirectoryInDocumentsDirectory("made/inner"));
    EXPECT_TRUE(files::isDirectory(CRFileUtils::documentPath("made/inner")));
    EXPECT_TRUE(CRFileUtils::createDirectoryInDocumentsDirectory("made/inner")) << "already there";
}

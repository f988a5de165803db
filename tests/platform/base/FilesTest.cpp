/*
 * Exercises path, listing, copy, move, removal, ownership and backup-mark functions against real
 * files on disk, plus the choice of the home folder and its lock. Tests that need scratch space
 * build on a fixture whose root lies in the home's tmp folder; the home tests instead point
 * CORVANA_HOME at folders they prepare and set it back at the end. The variable must be set before
 * a test starts, since its value is read as the base for other paths. Cases about another user's
 * entries need root, because only root can give a file away; without root they are skipped or
 * expect the ordinary result. Log messages are captured around single calls, so a refusal is
 * checked by its stated cause as well as by its result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/base/BaseTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/HomeLock.h"

namespace fs = std::filesystem;
using namespace base;

namespace {

using basetest::readText;
using basetest::writeText;

// Gives a test a root folder below the home's tmp folder, so the home is resolved and its folders
// are made before the test body runs. Names passed to at() are relative to root; at() only builds
// the string, and the test or writeText makes the entry.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = files::join(files::tmpPath(), "files-test");
        fs::create_directories(root);
    }
    std::string at(const std::string& rel) const { return files::join(root, rel); }

    std::string root;
};

}  // namespace

TEST(FilesHomeTest, HomeComesFromTheEnvironmentAndHasItsFolders) {
    // Needs CORVANA_HOME to be set: getenv returns null otherwise, and a std::string cannot be
    // built from null.
    std::string home = std::getenv("CORVANA_HOME");
    EXPECT_EQ(files::home(), home);
    for (const auto& folder : {files::documentsPath(), files::libraryPath(), files::cachesPath(),
                               files::preferencesPath(), files::tmpPath()}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(files::isDirectory(folder));
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // slash after home keeps a sibling such as home + "2" from passing as a folder inside it.
        EXPECT_EQ(folder.rfind(home + "/", 0), 0u);
    }
    EXPECT_EQ(files::cachesPath(), home + "/Library/Caches");
    EXPECT_EQ(files::preferencesPath(), home + "/Library/Preferences");
}

TEST(FilesHomeTest, FallsBackToTheUserDataFolder) {
    std::string base = std::getenv("CORVANA_HOME");
    // With CORVANA_HOME set the next choices would not be reached. The lookup goes on to
    // XDG_DATA_HOME, then to .local/share below HOME, and each time corvana is added as the last
    // component.
    unsetenv("CORVANA_HOME");

    setenv("XDG_DATA_HOME", (base + "/xdg").c_str(), 1);
    EXPECT_EQ(files::home(), base + "/xdg/corvana");
    // The folder has not been made by the test, so its presence shows that asking for the home
    // also creates the standard folders below it, in the fallback place too.
    EXPECT_TRUE(files::isDirectory(base + "/xdg/corvana/Documents"));

    // A relative XDG folder is ignored, as the XDG rules ask.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", (base + "/user").c_str(), 1);
    EXPECT_EQ(files::home(), base + "/user/.local/share/corvana");
    EXPECT_TRUE(files::isDirectory(base + "/user/.local/share/corvana/Library/Caches"));

    // The environment belongs to the whole process, so the value is put back for the tests that
    // run after this one.
    setenv("CORVANA_HOME", base.c_str(), 1);
}

// Links above the home are the person's own (a dotfile manager's ~/.local): followed, and the
// home is one path however it is written, also where it does not exist yet.
TEST(FilesHomeTest, AHomeUnderALinkedFolderIsOneHomeByAnySpelling) {
    const std::string base = std::getenv("CORVANA_HOME");
    const std::string real = base + "/elsewhere";
    fs::create_directories(real + "/share");
    fs::create_directory_symlink(real, base + "/dotlocal");
    // The expected value is a plain string built from base, so it matches only if base itself has
    // no link in it. The corvana folder is not made here: the first spelling meets a home that
    // does not exist yet, the later ones meet the one made by the first pass.
    const std::string resolved = real + "/share/corvana";
    // The spellings cover a link in the middle, a trailing "/./", a step through x and back, and
    // doubled slashes. The folder x is never made, so "share/x/.." cannot be resolved by asking
    // the system for it; the answer has to come from working on the path's text as well.
    for (const std::string& spelling :
         {base + "/dotlocal/share/corvana", base + "/dotlocal/share/corvana/./",
          base + "/dotlocal/share/x/../corvana", real + "/share/./corvana//"}) {
        SCOPED_TRACE(spelling);
        setenv("CORVANA_HOME", spelling.c_str(), 1);
        EXPECT_EQ(files::home(), resolved);
        EXPECT_TRUE(files::isDirectory(resolved + "/Library/Preferences"));
        // The lock object lives to the end of the pass, so it is gone before the next spelling
        // locks the same home. The error text is streamed only when the expectation fails, so
        // error() is not called on a lock that was taken.
        auto lock = files::lockHome();
        EXPECT_TRUE(lock.ok()) << lock.error().localizedDescription();
    }
    // The home itself a link: followed as well.
    fs::create_directory_symlink(resolved, base + "/home-link");
    setenv("CORVANA_HOME", (base + "/home-link").c_str(), 1);
    EXPECT_EQ(files::home(), resolved);
    setenv("CORVANA_HOME", base.c_str(), 1);
}

// The home's folders are closed to others on the folders themselves: one that is a link (to a
// folder open to all) or another user's is left as it is, and the home is used all the same.
TEST(FilesHomeTest, HomeFoldersAreClosedOnlyWhereTheyAreTheUsersOwn) {
    const std::string base = std::getenv("CORVANA_HOME");
    const std::string home = base + "/other-home", elsewhere = base + "/elsewhere";
    fs::create_directories(home + "/Documents");
    fs::create_directories(elsewhere);
    // Library is a link to a folder outside the home, so two things can be told apart: the mode of
    // the folder it names, which must not change, and the folders made below it, which land in
    // elsewhere.
    fs::create_directory_symlink(elsewhere, home + "/Library");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) ASSERT_EQ(::chown((home + "/Documents").c_str(), 65534, 65534), 0);
    // Modes are set explicitly after creation, so the starting point is 0755 whatever the umask is
    // and a change to 0700 can be seen.
    for (const auto& folder : {home, home + "/Documents", elsewhere})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // Uses stat, which follows links, and keeps only the nine permission bits. A path that cannot
    // be read gives 0, which matches none of the modes expected below, so a missing folder fails
    // the check too.
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };

    setenv("CORVANA_HOME", home.c_str(), 1);
    // Must be in place before files::home() is called, because that call writes the messages
    // looked for below.
    basetest::LogCapture log;
    EXPECT_EQ(files::home(), home);
    EXPECT_EQ(modeOf(home), 0700u);
    EXPECT_EQ(modeOf(elsewhere), 0755u) << "a link's folder is left as it was";
    EXPECT_TRUE(log.contains("it is a link"));
    // As root the folder was given to another user above and keeps 0755. Without root it is still
    // the user's own and is closed to 0700 like the home itself.
    EXPECT_EQ(modeOf(home + "/Documents"), asRoot ? 0755u : 0700u);
    if (asRoot) EXPECT_TRUE(log.contains("it belongs to another user"));
    EXPECT_EQ(modeOf(elsewhere + "/Caches"), 0700u) << "made by the home, inside the link";
    setenv("CORVANA_HOME", base.c_str(), 1);
}

TEST(FilesPathTest, PathStringsFollowTheSystemRules) {
    // One row holds a path and the four results expected from it, so a rule change shows up beside
    // the other results for the same path.
    struct Case {
        std::string path, last, deletingLast, extension, deletingExtension;
    };
    // Trailing slashes are dropped before anything else: "/tmp//lock///" gives "lock", with "/tmp"
    // as its parent. A path without a parent gives an empty parent, while "/" stays its own
    // parent. The extension starts after the last dot, so "scratch..tiff" loses ".tiff" and keeps
    // one dot, and "archive.tar.gz" loses only ".gz". A name whose only dot comes first, such as
    // ".profile", has no extension.
    const Case cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "/tmp", "tiff", "/tmp/scratch"},
        {"/tmp/scratch", "scratch", "/tmp", "", "/tmp/scratch"},
        {"/tmp/", "tmp", "/", "", "/tmp"},
        {"/tmp//lock///", "lock", "/tmp", "", "/tmp/lock"},
        {"scratch///", "scratch", "", "", "scratch"},
        {"/", "/", "/", "", "/"},
        {"", "", "", "", ""},
        {"scratch.bundle/", "scratch.bundle", "", "bundle", "scratch"},
        {"/a.b/c", "c", "/a.b", "", "/a.b/c"},
        {"/tmp/scratch..tiff", "scratch..tiff", "/tmp", "tiff", "/tmp/scratch."},
        {"/home/.profile", ".profile", "/home", "", "/home/.profile"},
        {"archive.tar.gz", "archive.tar.gz", "", "gz", "archive.tar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files::lastPathComponent(c.path), c.last);
        EXPECT_EQ(files::deletingLastPathComponent(c.path), c.deletingLast);
        EXPECT_EQ(files::pathExtension(c.path), c.extension);
        EXPECT_EQ(files::deletingPathExtension(c.path), c.deletingExtension);
    }

    // Runs of slashes become one and a trailing one is dropped, except where the slash is the
    // whole path: "//" joined with "" is "/". A leading slash in the second part does not start
    // again from the root, so "relative/" and "/x" give "relative/x". An empty part adds no slash
    // of its own.
    const std::tuple<std::string, std::string, std::string> joins[] = {
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/tmp/", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/tmp//", "/sub/", "/tmp/sub"},
        {"/", "tmp", "/tmp"},
        {"", "scratch.tiff", "scratch.tiff"},
        {"tmp", "", "tmp"},
        {"a//b", "c///", "a/b/c"},
        {"//", "", "/"},
        {"", "/", "/"},
        {"relative/", "/x", "relative/x"},
    };
    for (const auto& [a, b, joined] : joins) {
        SCOPED_TRACE(::testing::Message() << a << " + " << b);
        EXPECT_EQ(files::join(a, b), joined);
    }
}

TEST_F(FilesTest, SizesAndListings) {
    // writeText makes missing parent folders: neither tree nor tree/sub is created by any other
    // line here.
    writeText(at("tree/a.txt"), "12345");
    writeText(at("tree/sub/b.bin"), std::string(1000, 'x'));
    writeText(at("tree/sub/deeper/c"), "");
    writeText(at("tree/Z.txt"), "zz");
    fs::create_symlink(at("tree/sub/b.bin"), at("tree/link"));  // not counted twice

    EXPECT_EQ(files::fileSize(at("tree/a.txt")), 5u);
    // A missing file has no size at all, which keeps it apart from an empty file of size 0.
    // folderSize makes no such difference and gives 0 for a missing path.
    EXPECT_EQ(files::fileSize(at("tree/missing")), std::nullopt);
    // 5 for a.txt, 1000 for b.bin, 0 for c and 2 for Z.txt make 1007. Counting the link's target
    // again would give 2007.
    EXPECT_EQ(files::folderSize(at("tree")), 1007u);
    EXPECT_EQ(files::folderSize(at("tree/a.txt")), 5u);
    EXPECT_EQ(files::folderSize(at("missing")), 0u);

    // The order is by byte value, so the capital Z comes before the small a. Only direct children
    // are named, and the link is listed under its own name.
    EXPECT_EQ(files::list(at("tree")), (std::vector<std::string>{"Z.txt", "a.txt", "link", "sub"}));
    EXPECT_TRUE(files::list(at("missing")).empty());
    // Listing a file gives an empty result, just as a missing path does, so callers cannot tell
    // these from an empty folder by the result alone.
    EXPECT_TRUE(files::list(at("tree/a.txt")).empty());

    EXPECT_TRUE(files::exists(at("tree/sub")));
    EXPECT_TRUE(files::isDirectory(at("tree/sub")));
    EXPECT_FALSE(files::isDirectory(at("tree/a.txt")));
    EXPECT_FALSE(files::exists(at("nothing")));
}

// Only regular files, links followed to what they name: a pipe (which a reader would wait on), a
// link to one, or a folder is left out.
TEST_F(FilesTest, ListingOfFilesLeavesOutWhatIsNoRegularFile) {
    writeText(at("files/b.png"), "b");
    writeText(at("files/a.jpg"), "a");
    // The folder has a picture's ending, so it must be left out by its kind and not by its name.
    ASSERT_TRUE(files::createDirectories(at("files/folder.png")));
    ASSERT_EQ(::mkfifo(at("files/pipe.png").c_str(), 0600), 0);
    fs::create_symlink(at("files/pipe.png"), at("files/link-to-pipe.png"));
    fs::create_symlink(at("files/a.jpg"), at("files/link-to-file.jpg"));
    // The link's target does not exist, so following it finds nothing and the name is left out,
    // although the link itself is there.
    fs::create_symlink(at("files/missing"), at("files/dangling.png"));
    EXPECT_EQ(files::listFiles(at("files")),
              (std::vector<std::string>{"a.jpg", "b.png", "link-to-file.jpg"}));
    EXPECT_TRUE(files::listFiles(at("missing")).empty());
}

// Only folders, and links to folders, whose names are longer than the ending and end with it.
TEST_F(FilesTest, ListingFoldersByEndingKeepsLongerNamesSorted) {
    writeText(at("tree/b.lproj/x"), "");
    ASSERT_TRUE(files::createDirectories(at("tree/a.lproj")));
    writeText(at("tree/file.lproj"), "");                      // a file: left out
    ASSERT_TRUE(files::createDirectories(at("tree/.lproj")));  // the ending alone is no match
    // Holds the ending in the middle of its name, which must not count as a match.
    ASSERT_TRUE(files::createDirectories(at("tree/c.lproj.txt")));
    ASSERT_EQ(::mkfifo(at("tree/pipe.lproj").c_str(), 0600), 0);
    fs::create_symlink(at("tree/b.lproj"), at("tree/link.lproj"));
    fs::create_symlink(at("tree/file.lproj"), at("tree/link-to-file.lproj"));
    fs::create_symlink(at("tree/missing"), at("tree/dangling.lproj"));
    EXPECT_EQ(files::listFoldersEndingWith(at("tree"), ".lproj"),
              (std::vector<std::string>{"a.lproj", "b.lproj", "link.lproj"}));
    EXPECT_TRUE(files::listFoldersEndingWith(at("tree"), ".png").empty());
    EXPECT_TRUE(files::listFoldersEndingWith(at("missing"), ".lproj").empty());
}

TEST_F(FilesTest, CopyTreeCopiesEverythingAndNeverOverwrites) {
    writeText(at("src/a.txt"), "alpha");
    writeText(at("src/sub/deep/b.txt"), "beta");
    fs::create_directories(at("src/empty"));
    // Both modes are set by hand, as the umask would otherwise decide them. With the bits for
    // group and others removed, 0644 becomes 0600 and 0755 becomes 0700.
    fs::permissions(at("src/a.txt"), fs::perms(0644));
    fs::permissions(at("src/sub"), fs::perms(0755));

    // The folder copies does not exist yet, so the copy has to make the parent of its destination
    // too.
    ASSERT_TRUE(files::copyTree(at("src"), at("copies/dst")));
    // The owner's bits stay, the others' go.
    EXPECT_EQ(fs::status(at("copies/dst/a.txt")).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(at("copies/dst/sub")).permissions(), fs::perms(0700));
    EXPECT_EQ(readText(at("copies/dst/a.txt")), "alpha");
    EXPECT_EQ(readText(at("copies/dst/sub/deep/b.txt")), "beta");
    EXPECT_TRUE(files::isDirectory(at("copies/dst/empty")));
    EXPECT_EQ(readText(at("src/a.txt")), "alpha");

    writeText(at("other/a.txt"), "other");
    // The destination exists, so the copy is refused as a whole and not merged into it. Both trees
    // hold an a.txt with different text, which makes an overwrite visible in the next check.
    auto over = files::copyTree(at("other"), at("copies/dst"));
    EXPECT_FALSE(over);
    EXPECT_EQ(over.error().domain(), files::kErrorDomain);
    EXPECT_EQ(readText(at("copies/dst/a.txt")), "alpha");

    // A failed copy must not leave an empty destination behind, or a later copy to the same place
    // would be refused as already taken.
    EXPECT_FALSE(files::copyTree(at("missing"), at("copies/none")));
    EXPECT_FALSE(files::exists(at("copies/none")));

    ASSERT_TRUE(files::copyTree(at("src/a.txt"), at("single.txt")));
    EXPECT_EQ(readText(at("single.txt")), "alpha");
}

// Read-only files and folders are copied whole (their bits set last), links stay links, and a
// source that cannot be read leaves no partial copy.
TEST_F(FilesTest, CopyTreeKeepsLinksAndReadOnlyItems) {
    writeText(at("ro/sealed/note.txt"), "kept");
    writeText(at("ro/big.bin"), std::string(200000, 'z'));
    // The link's text is relative, so the copied link leads to the note inside the copy. An
    // absolute link kept as it is would still point into ro.
    fs::create_symlink("sealed/note.txt", at("ro/link"));
    fs::permissions(at("ro/sealed/note.txt"), fs::perms(0400));
    // The folder is sealed after its file has been written, since without the write bit a user
    // other than root can add nothing to it. The copy faces the same order: contents first, then
    // the mode 0500.
    fs::permissions(at("ro/sealed"), fs::perms(0500));

    ASSERT_TRUE(files::copyTree(at("ro"), at("copy")));
    EXPECT_EQ(fs::status(at("copy/sealed")).permissions(), fs::perms(0500));
    EXPECT_EQ(fs::status(at("copy/sealed/note.txt")).permissions(), fs::perms(0400));
    EXPECT_EQ(readText(at("copy/sealed/note.txt")), "kept");
    EXPECT_EQ(readText(at("copy/big.bin")), std::string(200000, 'z'));
    EXPECT_EQ(fs::read_symlink(at("copy/link")), "sealed/note.txt");
    EXPECT_EQ(readText(at("copy/link")), "kept");

    if (::geteuid() != 0) {  // root reads anything
        // A file with no permission bits cannot be opened by its owner, so the copy fails part of
        // the way through the tree. copy2 must then be gone altogether.
        fs::permissions(at("ro/sealed/note.txt"), fs::perms(0));
        EXPECT_FALSE(files::copyTree(at("ro"), at("copy2")));
        EXPECT_FALSE(files::exists(at("copy2")));
    }
    // Deleting an entry needs write permission on the folder that holds it, not on the entry, so
    // opening the two folders is enough and the 0400 note may stay as it is.
    for (const char* folder : {"ro/sealed", "copy/sealed"})
        fs::permissions(at(folder), fs::perms(0700));  // the scratch folder is removed after
}

TEST_F(FilesTest, SameContentsComparesNamesAndBytes) {
    writeText(at("a/x.txt"), "one");
    writeText(at("a/sub/y.txt"), "two");
    ASSERT_TRUE(files::copyTree(at("a"), at("b")));
    EXPECT_TRUE(files::sameContents(at("a"), at("b")));
    EXPECT_TRUE(files::sameContents(at("a/x.txt"), at("b/x.txt")));

    // Same name and same length, with one byte changed, so only reading the bytes can show the
    // difference.
    writeText(at("b/sub/y.txt"), "twO");
    EXPECT_FALSE(files::sameContents(at("a"), at("b")));
    // Puts the first change back, so the extra file is the only difference left. It is empty, so a
    // comparison of total size alone would miss it.
    writeText(at("b/sub/y.txt"), "two");
    writeText(at("b/extra.txt"), "");
    EXPECT_FALSE(files::sameContents(at("a"), at("b")));
    EXPECT_FALSE(files::sameContents(at("a"), at("missing")));
    // A file and a folder are different even when both exist; neither is read as the other.
    EXPECT_FALSE(files::sameContents(at("a/x.txt"), at("a")));
}

// A copy keeps its files' times, so the quick comparison holds until either side is written.
TEST_F(FilesTest, SameListingComparesNamesSizesAndTimes) {
    writeText(at("a/x.txt"), "one");
    writeText(at("a/sub/y.txt"), "two");
    // File times are coarse: the originals are made older than any write the cases make.
    for (const char* file : {"a/x.txt", "a/sub/y.txt"})
        std::filesystem::last_write_time(
            at(file), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(files::copyTree(at("a"), at("b")));
    EXPECT_TRUE(files::sameListing(at("a"), at("b")));

    // Each case makes one change to a fresh copy, which must then no longer match the original.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The first case keeps the names and sizes, so only the newer write time gives it away. It
    // relies on the originals being an hour old and on the copy having taken over that time;
    // otherwise a write within the same clock step could go unseen.
    const Case cases[] = {
        {"same length, other bytes", [&] { writeText(at("b/sub/y.txt"), "twO"); }},
        {"cut short", [&] { std::filesystem::resize_file(at("b/x.txt"), 1); }},
        {"a file more", [&] { writeText(at("b/extra.txt"), ""); }},
        {"a file gone", [&] { std::filesystem::remove(at("b/x.txt")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // copyTree refuses a destination that exists, so the copy changed by the case before has
        // to go first. This also keeps one case's change out of the next.
        std::filesystem::remove_all(at("b"));
        ASSERT_TRUE(files::copyTree(at("a"), at("b")));
        c.change();
        EXPECT_FALSE(files::sameListing(at("a"), at("b")));
    }
    EXPECT_FALSE(files::sameListing(at("a"), at("missing")));
}

TEST_F(FilesTest, CreateRemoveAndMove) {
    ASSERT_TRUE(files::createDirectories(at("x/y/z")));
    EXPECT_TRUE(files::createDirectories(at("x/y/z")));  // already there
    writeText(at("x/file"), "f");
    // A file already stands at the path, and in the next line above it. Neither is replaced by a
    // folder; both calls fail.
    EXPECT_FALSE(files::createDirectories(at("x/file")));
    EXPECT_FALSE(files::createDirectories(at("x/file/below")));

    EXPECT_FALSE(files::remove(at("x")));  // not empty
    EXPECT_TRUE(files::exists(at("x/y/z")));
    EXPECT_TRUE(files::remove(at("x/file")));
    // remove fails on a path that is already gone, while removeAll further down treats the same
    // state as success. Callers that repeat a clean-up can rely on removeAll for that.
    EXPECT_FALSE(files::remove(at("x/file")));  // gone
    EXPECT_TRUE(files::removeAll(at("x")));
    EXPECT_FALSE(files::exists(at("x")));
    EXPECT_TRUE(files::removeAll(at("x")));  // nothing to do

    writeText(at("m/from.txt"), "moved");
    writeText(at("m/taken.txt"), "keep");
    // A move never replaces an entry at its destination, and the refused source stays in place, as
    // the later move of from.txt depends on it.
    EXPECT_FALSE(files::moveItem(at("m/from.txt"), at("m/taken.txt")));
    EXPECT_EQ(readText(at("m/taken.txt")), "keep");
    // The folder m/new does not exist before, so the move makes the missing parent.
    ASSERT_TRUE(files::moveItem(at("m/from.txt"), at("m/new/place.txt")));
    EXPECT_FALSE(files::exists(at("m/from.txt")));
    EXPECT_EQ(readText(at("m/new/place.txt")), "moved");
    EXPECT_FALSE(files::moveItem(at("m/from.txt"), at("m/again.txt")));

    ASSERT_TRUE(files::moveItem(at("m/new"), at("moved-folder")));
    EXPECT_EQ(readText(at("moved-folder/place.txt")), "moved");
}

// Closing an entry to others changes the user's own file or folder, and only that: a link (to a
// file or folder open to all), a pipe, an entry of the other kind (a folder where a key file is
// kept) or another user's entry is refused and left as it is.
TEST_F(FilesTest, RestrictToOwnerChangesOnlyTheUsersOwnEntries) {
    // Uses lstat, so a link reports its own mode and not that of the entry it names. The targets
    // are checked separately by their own names after the loop.
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };
    writeText(at("open"), "k");
    writeText(at("closed"), "k");
    writeText(at("target"), "k");
    ASSERT_TRUE(files::createDirectories(at("folder")));
    ASSERT_TRUE(files::createDirectories(at("target-folder")));
    ASSERT_TRUE(files::createDirectories(at("folder-as-file")));
    writeText(at("file-as-folder"), "k");
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0644), 0);
    fs::create_symlink(at("target"), at("link"));
    fs::create_symlink(at("target-folder"), at("folder-link"));
    writeText(at("theirs"), "k");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) ASSERT_EQ(::chown(at("theirs").c_str(), 65534, 65534), 0);
    // chmod follows links, so the links are left out here and their targets are named directly.
    // After this the entries in the list are open to others, and a call that changes one can be
    // told from a call that leaves it.
    for (const char* name : {"open", "target", "folder", "target-folder", "pipe", "theirs",
                             "folder-as-file", "file-as-folder"})
        ASSERT_EQ(::chmod(at(name).c_str(), 0755), 0) << name;
    ASSERT_EQ(::chmod(at("closed").c_str(), 0600), 0);

    using files::EntryKind;
    // The result has three outcomes: true when the mode was changed, false when it was already
    // right, and none when the entry was refused. The mode afterwards and the logged cause are
    // checked beside it.
    const struct {
        const char* name;
        EntryKind kind;
        std::optional<bool> changed;  // none: refused
        unsigned after;
        const char* said;
    } cases[] = {
        {"open", EntryKind::File, true, 0600, nullptr},
        {"closed", EntryKind::File, false, 0600, nullptr},
        {"folder", EntryKind::Folder, true, 0700, nullptr},
        {"link", EntryKind::File, std::nullopt, 0777, "it is a link"},
        {"folder-link", EntryKind::Folder, std::nullopt, 0777, "it is a link"},
        {"pipe", EntryKind::File, std::nullopt, 0755, "not a regular file"},
        {"folder-as-file", EntryKind::File, std::nullopt, 0755, "not a regular file"},
        {"file-as-folder", EntryKind::Folder, std::nullopt, 0755, "not a folder"},
        {"theirs", EntryKind::File, asRoot ? std::nullopt : std::optional(true),
         asRoot ? 0755u : 0600u, asRoot ? "belongs to another user" : nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message from an earlier entry cannot satisfy this one.
        basetest::LogCapture log;
        const unsigned mode = c.kind == EntryKind::Folder ? 0700 : 0600;
        auto changed = files::restrictToOwner(at(c.name), mode, c.kind);
        // Turns a failed result into an empty optional, so refused, unchanged and changed are
        // compared in one step. The value is read only after ok() has said there is one.
        EXPECT_EQ(changed.ok() ? std::optional(*changed) : std::nullopt, c.changed);
        EXPECT_EQ(modeOf(at(c.name)), c.after);
        if (c.said) EXPECT_TRUE(log.contains(c.said));
    }
    EXPECT_EQ(modeOf(at("target")), 0755u) << "what a link names is left as it was";
    EXPECT_EQ(modeOf(at("target-folder")), 0755u);
    EXPECT_FALSE(files::restrictToOwner(at("missing"), 0600, EntryKind::File).ok());
}

// A folder the application keeps is made the owner's alone, intermediates too; one in place is
// used only when it is a folder of the user's own, not a link, and anything else is left as it is.
// A finished download takes its place over the user's own entry; as root, another user's folder or
// entry in its place is neither replaced nor written in, and the download stays where it was.
TEST_F(FilesTest, MoveIntoPlaceOnlyInTheUsersOwnFolderOverTheUsersOwnEntry) {
    const bool asRoot = ::geteuid() == 0;
    // make prepares what stands at the destination before the move, and moves says whether the
    // download may then take its place. The make functions return void because the ASSERT macros
    // can be used only in such functions.
    struct Case {
        const char* name;
        std::function<void(const std::string& place)> make;
        bool moves;
    } cases[] = {
        {"nothing there", [](const std::string&) {}, true},
        {"the user's own file", [](const std::string& place) { writeText(place, "old"); }, true},
        {"another user's file",
         [](const std::string& place) {
             writeText(place, "old");
             ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
         },
         false},
        {"in another user's folder",
         [](const std::string& place) {
             ASSERT_EQ(::chown(files::deletingLastPathComponent(place).c_str(), 65534, 65534), 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool foreign = !c.moves;
        // Cases that expect a refusal depend on chown to another user, which needs root.
        if (foreign && !asRoot) continue;
        fs::create_directories(at("folder"));
        const std::string place = at("folder/o1_i.png");
        writeText(at("download"), "new");
        c.make(place);
        EXPECT_EQ(files::moveIntoPlace(at("download"), place).ok(), c.moves);
        // The download must be in exactly one place: gone from its source after a move, still
        // there after a refusal.
        EXPECT_EQ(files::exists(at("download")), !c.moves);
        if (c.moves) EXPECT_EQ(readText(place), "new");
        if (foreign && files::exists(place)) EXPECT_EQ(readText(place), "old");
        // This is the case of the foreign folder, where no file stood at the destination. An empty
        // listing shows that no temporary file was left in it either.
        if (foreign && !files::exists(place)) EXPECT_TRUE(files::list(at("folder")).empty());
        fs::remove_all(at("folder"));
        fs::remove_all(at("download"));
    }
}

TEST_F(FilesTest, CreateDirectoriesMakesPrivateFoldersAndUsesOnlyTheUsersOwn) {
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };
    // Under this mask a plain mkdir with mode 0777 would give 0755, so finding 0700 shows that the
    // function sets the narrower mode itself. The mask holds for the whole process and is put back
    // right after the call.
    const mode_t previousMask = ::umask(022);
    ASSERT_TRUE(files::createDirectories(at("made/below/deep")));
    ::umask(previousMask);
    for (const char* made : {"made", "made/below", "made/below/deep"})
        EXPECT_EQ(modeOf(at(made)), 0700u) << made;

    writeText(at("a-file"), "k");
    ASSERT_TRUE(files::createDirectories(at("own")));
    fs::create_directory_symlink(at("own"), at("link-to-own"));
    ASSERT_TRUE(files::createDirectories(at("theirs")));
    ASSERT_EQ(::chmod(at("theirs").c_str(), 0755), 0);
    // The link is made before the folder changes hands. It is refused in both kinds of run, for
    // being a link, whoever owns the folder it names.
    fs::create_directory_symlink(at("theirs"), at("link-to-theirs"));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) ASSERT_EQ(::chown(at("theirs").c_str(), 65534, 65534), 0);
    // A path through a file fails like the file itself, with the system's text for a component
    // that is not a folder. A link to the user's own folder is refused although the folder would
    // be accepted by its own name.
    const struct {
        const char* name;
        bool usable;
        const char* said;
    } cases[] = {
        {"own", true, nullptr},
        {"link-to-own", false, "it is a link"},
        {"a-file", false, "Not a directory"},
        {"a-file/below", false, "Not a directory"},
        {"theirs", !asRoot, "belongs to another user"},
        {"link-to-theirs", false, "it is a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        basetest::LogCapture log;
        EXPECT_EQ(files::createDirectories(at(c.name)).ok(), c.usable);
        if (!c.usable) EXPECT_TRUE(log.contains(c.said));
    }
    EXPECT_EQ(readText(at("a-file")), "k");
    // An existing folder keeps its mode even when it is accepted: without root the call on it
    // succeeds and 0755 is still there. Only folders the call makes itself get 0700.
    EXPECT_EQ(modeOf(at("theirs")), 0755u);
    EXPECT_TRUE(files::list(at("theirs")).empty());
}

// Where a folder the application keeps belongs, the user's own entry of another kind is set
// aside beside it (a link itself, never what it names) and the folder can be made; a folder, a
// link to one and another user's entry are left as they are.
TEST_F(FilesTest, RoomForAFolderSetsAsideTheUsersOwnEntryOfAnotherKind) {
    writeText(at("elsewhere"), "kept");
    ASSERT_EQ(::mkfifo(at("pipe-elsewhere").c_str(), 0600), 0);
    ASSERT_TRUE(files::createDirectories(at("folder-elsewhere")));
    const bool asRoot = ::geteuid() == 0;
    // make puts an entry at the place and setAside says whether it must be renamed out of the way.
    // The names also serve as file names and as the start of the names looked for afterwards.
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        bool setAside;
    } cases[] = {
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        {"link-to-file", [&](const std::string& p) { fs::create_symlink(at("elsewhere"), p); },
         true},
        {"link-to-pipe", [&](const std::string& p) { fs::create_symlink(at("pipe-elsewhere"), p); },
         true},
        {"link-to-nothing", [&](const std::string& p) { fs::create_symlink(at("missing"), p); },
         true},
        {"empty-file", [](const std::string& p) { writeText(p, ""); }, true},
        {"garbage", [](const std::string& p) { writeText(p, "\x01\xff garbage"); }, true},
        {"unreadable-file",
         [](const std::string& p) {
             writeText(p, "x");
             ASSERT_EQ(::chmod(p.c_str(), 0), 0);
         },
         true},
        {"folder", [](const std::string& p) { ASSERT_TRUE(files::createDirectories(p)); }, false},
        {"folder-closed-to-its-owner",
         [](const std::string& p) {
             ASSERT_TRUE(files::createDirectories(p));
             ASSERT_EQ(::chmod(p.c_str(), 0), 0);
         },
         false},
        {"link-to-folder",
         [&](const std::string& p) { fs::create_directory_symlink(at("folder-elsewhere"), p); },
         false},
        {"missing", [](const std::string&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string place = at(std::string("places/") + c.name);
        ASSERT_TRUE(files::createDirectories(at("places")));
        c.make(place);
        // Starts at zero and stays so for "missing", where lstat fails; the S_ISDIR test below is
        // then false. lstat also keeps a link to a folder from counting as a folder there.
        struct stat before {};
        const bool wasThere = ::lstat(place.c_str(), &before) == 0;
        basetest::LogCapture log;
        ASSERT_TRUE(files::makeRoomForFolder(place));
        std::vector<std::string> aside;
        // An entry set aside stays in the same folder under its old name followed by
        // ".unreadable-" and a further part, so it is found by the start of its name.
        for (const auto& n : files::list(at("places")))
            if (n.rfind(std::string(c.name) + ".unreadable-", 0) == 0) aside.push_back(n);
        if (c.setAside) {
            ASSERT_EQ(aside.size(), 1u);
            struct stat moved {};
            ASSERT_EQ(::lstat(at("places/" + aside[0]).c_str(), &moved), 0);
            // A rename keeps the inode number while a copy would get a new one. Since both values
            // come from lstat, for a link this is the link and not its target.
            EXPECT_EQ(moved.st_ino, before.st_ino) << "the entry itself, renamed";
            EXPECT_TRUE(log.contains("aside"));
            EXPECT_FALSE(files::exists(place));
        } else {
            EXPECT_TRUE(aside.empty());
            if (wasThere) EXPECT_TRUE(files::isDirectory(place));
            struct stat after {};
            if (S_ISDIR(before.st_mode) && ::lstat(place.c_str(), &after) == 0)
                EXPECT_EQ(after.st_mode & 0700, 0700u) << "the owner's to use";
        }
        // createDirectories refuses a link even when it leads to the user's own folder, so that
        // case is left out. In the others the place is now free or holds a usable folder.
        if (c.name != std::string("link-to-folder")) EXPECT_TRUE(files::createDirectories(place));
        // Clears the names set aside as well, so the next case starts with an empty folder. A link
        // is removed as a link, which leaves the entries outside places for the checks after the
        // loop.
        fs::remove_all(at("places"));
    }
    EXPECT_EQ(readText(at("elsewhere")), "kept");
    EXPECT_TRUE(files::list(at("folder-elsewhere")).empty());
    struct stat pipe {};
    ASSERT_EQ(::lstat(at("pipe-elsewhere").c_str(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));

    // Another user's entry is neither moved nor changed.
    if (!asRoot) return;
    writeText(at("theirs"), "t");
    ASSERT_EQ(::chown(at("theirs").c_str(), 65534, 65534), 0);
    basetest::LogCapture log;
    EXPECT_FALSE(files::makeRoomForFolder(at("theirs")));
    EXPECT_TRUE(log.contains("another user's entry"));
    EXPECT_EQ(readText(at("theirs")), "t");
}

// The home's standard folders are made in place of the user's own entries of another kind, which
// are set aside; the home lock names the true cause where another user's entry stands.
TEST(FilesHomeTest, HomeFoldersTakeThePlaceOfTheUsersOwnEntriesOfAnotherKind) {
    const std::string base = std::getenv("CORVANA_HOME");
    const std::string home = base + "/entries-home";
    // Library is a real folder, so that files can be put where Caches and Preferences belong.
    // Documents and tmp are blocked directly below the home, by a pipe and by a link to a file.
    fs::create_directories(home + "/Library");
    ASSERT_EQ(::mkfifo((home + "/Documents").c_str(), 0600), 0);
    writeText(home + "/elsewhere", "kept");
    fs::create_symlink(home + "/elsewhere", home + "/tmp");
    writeText(home + "/Library/Caches", "");
    writeText(home + "/Library/Preferences", "garbage");
    setenv("CORVANA_HOME", home.c_str(), 1);
    // This one call does the work checked below: it sets the four entries aside and makes the
    // folders in their place.
    EXPECT_EQ(files::home(), home);
    for (const auto& folder : {files::documentsPath(), files::tmpPath(), files::cachesPath(),
                               files::preferencesPath()}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(files::isDirectory(folder));
    }
    EXPECT_EQ(readText(home + "/elsewhere"), "kept");
    // Pairs each folder with the name that was blocked in it, as an entry set aside remains beside
    // its old place: below Library for Caches and Preferences, in the home itself for the other
    // two.
    for (const auto& [folder, name] :
         {std::pair{home, "Documents"}, std::pair{home, "tmp"},
          std::pair{home + "/Library", "Caches"}, std::pair{home + "/Library", "Preferences"}}) {
        bool found = false;
        for (const auto& n : files::list(folder))
            found |= n.rfind(std::string(name) + ".unreadable-", 0) == 0;
        EXPECT_TRUE(found) << name << " set aside";
    }
    {
        // The inner block ends this lock's life before the home is switched to another folder
        // below.
        auto lock = files::lockHome();
        EXPECT_TRUE(lock.ok()) << lock.error().localizedDescription();
    }
    // Another user's file in a folder's place stays, and the home is used without that folder.
    if (::geteuid() == 0) {
        const std::string foreign = base + "/foreign-home";
        fs::create_directories(foreign);
        writeText(foreign + "/Documents", "theirs");
        ASSERT_EQ(::chown((foreign + "/Documents").c_str(), 65534, 65534), 0);
        setenv("CORVANA_HOME", foreign.c_str(), 1);
        // Catches the messages of both home() and lockHome(); the cause is looked for once, after
        // both have run.
        basetest::LogCapture log;
        EXPECT_EQ(files::home(), foreign);
        auto lock = files::lockHome();
        EXPECT_TRUE(lock.ok()) << lock.error().localizedDescription();
        EXPECT_TRUE(log.contains("Not a directory"));
        EXPECT_EQ(readText(foreign + "/Documents"), "theirs");
    }
    setenv("CORVANA_HOME", base.c_str(), 1);
}

// Runs its tests once with extended attributes switched on and once with them off. The off case
// stands for a place where attributes cannot be used and the mark must be kept another way.
class FilesBackupMarkTest : public FilesTest, public ::testing::WithParamInterface<bool> {
  protected:
    // Asks the file system itself by setting an attribute on an empty file. Support depends on
    // where the tmp folder lies, so the test can demand the attribute only where this succeeds.
    bool attributesWork() const {
        auto probe = at("probe");
        writeText(probe, "");
        return setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    }
};

TEST_P(FilesBackupMarkTest, MarkIsKeptPerItem) {
    files::setExtendedAttributesEnabledForTesting(GetParam());
    writeText(at("db.sqlite"), "db");
    writeText(at("other.sqlite"), "other");
    fs::create_directories(at("folder"));

    EXPECT_FALSE(files::isExcludedFromBackup(at("db.sqlite")));
    ASSERT_TRUE(files::setExcludedFromBackup(at("db.sqlite"), true));
    ASSERT_TRUE(files::setExcludedFromBackup(at("folder"), true));
    EXPECT_TRUE(files::isExcludedFromBackup(at("db.sqlite")));
    EXPECT_TRUE(files::isExcludedFromBackup(at("folder")));
    EXPECT_FALSE(files::isExcludedFromBackup(at("other.sqlite")));

    // Where the attribute works it carries the mark, and no record is needed.
    char value[4] = {};
    bool attribute = getxattr(at("db.sqlite").c_str(), files::kExcludeFromBackupAttribute, value,
                              sizeof value) > 0;
    bool recorded = files::exists(files::join(files::libraryPath(), ".excluded-from-backup"));
    // The mark is in exactly one of the two places. Where the attribute works, this also needs the
    // library to hold no record file from before the test.
    EXPECT_NE(attribute, recorded);
    if (!GetParam()) {
        EXPECT_TRUE(recorded);
    }
    // With attributes switched on but refused by the file system, the record is a correct result,
    // so the attribute is demanded only when the probe succeeds.
    if (GetParam() && attributesWork()) {
        EXPECT_TRUE(attribute);
    }

    ASSERT_TRUE(files::setExcludedFromBackup(at("db.sqlite"), false));
    EXPECT_FALSE(files::isExcludedFromBackup(at("db.sqlite")));
    // Clearing one item leaves the other's mark, which matters most for the record, where the
    // marks of several items are kept in one file.
    EXPECT_TRUE(files::isExcludedFromBackup(at("folder")));
    EXPECT_TRUE(files::setExcludedFromBackup(at("db.sqlite"), false));  // clearing twice is fine

    // A missing item cannot be marked and reads as not excluded, so asking about it is no error
    // while marking it is.
    EXPECT_FALSE(files::setExcludedFromBackup(at("missing"), true));
    EXPECT_FALSE(files::isExcludedFromBackup(at("missing")));
}

// The second argument list names the two runs, so a failure shows which way of keeping the mark
// was in use. Test names may hold only letters, digits and underscores and must differ from each
// other.
INSTANTIATE_TEST_SUITE_P(AttributeOrRecord, FilesBackupMarkTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return info.param ? "ExtendedAttribute" : "SideRecord";
                         });

TEST_F(FilesTest, SideRecordLivesInTheLibraryAndNotNextToTheFile) {
    files::setExtendedAttributesEnabledForTesting(false);
    writeText(at("media/video.mp4"), "v");
    ASSERT_TRUE(files::setExcludedFromBackup(at("media/video.mp4"), true));
    EXPECT_EQ(files::list(at("media")), std::vector<std::string>{"video.mp4"});
    // The same item reached by another spelling of its path.
    EXPECT_TRUE(files::isExcludedFromBackup(root + "//media/../media/video.mp4"));

    // A mark set while attributes were refused still reads when they work again.
    files::setExtendedAttributesEnabledForTesting(true);
    EXPECT_TRUE(files::isExcludedFromBackup(at("media/video.mp4")));
    // The mark is in the record, although attributes are on again. Clearing has to reach the
    // record too, or the next check would still find the item excluded.
    ASSERT_TRUE(files::setExcludedFromBackup(at("media/video.mp4"), false));
    EXPECT_FALSE(files::isExcludedFromBackup(at("media/video.mp4")));
}

// Another user's entry is never renamed, moved or removed, by whichever call; a folder that holds
// one keeps it, and the rest of the folder goes.
TEST_F(FilesTest, AnotherUsersEntryIsNeverRenamedMovedOrRemoved) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's entry needs root";
    // Writes the file first and gives it away afterwards, by lchown, which acts on the entry
    // itself and would not follow a link.
    auto othersFile = [this](const std::string& rel) {
        writeText(at(rel), "theirs");
        ASSERT_EQ(::lchown(at(rel).c_str(), 65534, 65534), 0);
    };
    // Each case wraps one call and returns whether it succeeded, so the same checks serve calls
    // with different result types.
    const struct Case {
        const char* name;
        std::function<bool(const std::string& place)> change;
    } cases[] = {
        {"setAside", [](const std::string& p) { return files::setAside(p).ok(); }},
        {"setAside together",
         [](const std::string& p) {
             return files::setAside(p, {"", "-wal"}).ok();
         }},
        {"remove", [](const std::string& p) { return files::remove(p).ok(); }},
        {"removeAll", [](const std::string& p) { return files::removeAll(p).ok(); }},
        {"moveItem", [this](const std::string& p) { return files::moveItem(p, at("moved")).ok(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root);
        othersFile("theirs");
        EXPECT_FALSE(c.change(at("theirs")));
        EXPECT_EQ(readText(at("theirs")), "theirs");
        // The listing shows that the entry is still there under its own name and that nothing new
        // stands beside it, such as a name set aside or the destination of the move.
        EXPECT_EQ(files::list(root), std::vector<std::string>{"theirs"});
    }

    // Their file beside the user's own: the group is not set aside at all.
    fs::remove_all(root);
    fs::create_directories(root);
    writeText(at("db"), "own");
    othersFile("db-wal");
    // The user's own db could be renamed but its companion could not. Moving one without the other
    // would split the group, so the whole call fails and both names stay.
    EXPECT_FALSE(files::setAside(at("db"), {"", "-wal", "-shm"}).ok());
    EXPECT_EQ(files::list(root), (std::vector<std::string>{"db", "db-wal"}));

    // A folder of the user's own holding their file: the rest goes, theirs and its folders stay.
    fs::remove_all(root);
    fs::create_directories(at("tree/deep"));
    writeText(at("tree/own.txt"), "own");
    writeText(at("tree/deep/own.txt"), "own");
    othersFile("tree/deep/theirs");
    fs::create_directories(at("tree/gone"));
    writeText(at("tree/gone/own.txt"), "own");
    // The call reports failure although it removed much of the tree: own.txt at both levels and
    // the folder gone are deleted, while deep stays because it still holds the other user's file.
    EXPECT_FALSE(files::removeAll(at("tree")).ok());
    EXPECT_EQ(files::list(at("tree")), std::vector<std::string>{"deep"});
    EXPECT_EQ(files::list(at("tree/deep")), std::vector<std::string>{"theirs"});
}

// Entries set aside together keep their suffixes after one free stem.
TEST_F(FilesTest, EntriesSetAsideTogetherShareOneFreeStem) {
    writeText(at("db"), "main");
    writeText(at("db-wal"), "log");
    // Returns the new path for the empty suffix; the others are that path with their suffix added.
    // There is no db-shm, and a missing member is passed over without failing the call.
    auto first = files::setAside(at("db"), {"", "-wal", "-shm"});
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(readText(*first), "main");
    EXPECT_EQ(readText(*first + "-wal"), "log");
    EXPECT_FALSE(files::exists(*first + "-shm"));
    // Only the log this time: the stem whose log is taken is not used again.
    writeText(at("db-wal"), "second log");
    // With db absent the returned path names no entry; it is still the stem the log was placed
    // under. A stem is free only if no suffixed name is taken, so the first log is not
    // overwritten.
    auto second = files::setAside(at("db"), {"", "-wal", "-shm"});
    ASSERT_TRUE(second.ok());
    EXPECT_NE(*second, *first);
    EXPECT_EQ(readText(*second + "-wal"), "second log");
    EXPECT_EQ(readText(*first + "-wal"), "log");
    EXPECT_FALSE(files::setAside(at("db"), {"", "-wal"}).ok()) << "nothing there";
}

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/base/BaseTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/FolderListing.h"

namespace fs = std::filesystem;
using namespace base;

namespace {

using basetest::writeText;

class FolderListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = files::join(files::tmpPath(), "package");
        kept = files::join(files::tmpPath(), "kept");
        writeText(files::join(folder, "b.json"), "{}");
        writeText(files::join(folder, "a.png"), "");
        writeText(files::join(folder, "en.lproj/x.strings"), "");
        fs::create_directory_symlink(files::join(folder, "en.lproj"),
                                     files::join(folder, "pt.lproj"));
    }
    std::string stamp() const { return FolderListing::stampOf(folder).value(); }
    // A change within the same tick of the file system's clock may leave the folder's times as
    // they were: its modification time is set a year back, so that the change shows.
    void ageFolder() const {
        fs::last_write_time(folder,
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    }

    std::string folder, kept;
};

std::vector<std::string> foldersOf(const FolderListing& listing) {
    return {listing.folders().begin(), listing.folders().end()};
}

}  // namespace

TEST_F(FolderListingTest, AKeptListingReadsBackWhileTheFolderStaysAsItWas) {
    const auto listed = FolderListing::list(folder);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 4u);
    EXPECT_TRUE(listed->contains("a.png"));
    EXPECT_FALSE(listed->contains("x.strings"));
    EXPECT_EQ(foldersOf(*listed), (std::vector<std::string>{"en.lproj", "pt.lproj"}));
    ASSERT_TRUE(listed->keep(kept, folder, stamp(), std::chrono::seconds(0)).ok());

    const auto read = FolderListing::readKept(kept, stamp());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(stamp()), listed->text(stamp()));
    EXPECT_EQ(foldersOf(*read), foldersOf(*listed));

    // A name added, or another folder, is another state: the kept listing is not read.
    writeText(files::join(folder, "c.png"), "");
    ageFolder();
    EXPECT_FALSE(FolderListing::readKept(kept, stamp()));
    const std::string other = files::join(files::tmpPath(), "other");
    fs::create_directories(other);
    EXPECT_FALSE(FolderListing::readKept(kept, FolderListing::stampOf(other).value()));
    EXPECT_FALSE(FolderListing::stampOf(files::join(folder, "a.png")));
}

TEST_F(FolderListingTest, KeepsOnlyASettledListingOfTheFolderAsItIs) {
    // Changed a moment ago, as its times tell however slow the machine: a change within the same
    // tick of its times would not show.
    fs::last_write_time(folder, fs::file_time_type::clock::now() + std::chrono::hours(1));
    const std::string before = stamp();
    const auto listed = FolderListing::list(folder);
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->keep(kept, folder, before).ok());
    EXPECT_FALSE(files::exists(kept));
    // Changed while it was listed.
    writeText(files::join(folder, "late.png"), "");
    ageFolder();
    EXPECT_FALSE(listed->keep(kept, folder, before, std::chrono::seconds(0)).ok());
    EXPECT_FALSE(files::exists(kept));
    // A name with a line break cannot be written.
    writeText(files::join(folder, "two\nlines"), "");
    const auto odd = FolderListing::list(folder);
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->contains("two\nlines"));
    EXPECT_FALSE(odd->keep(kept, folder, stamp(), std::chrono::seconds(0)).ok());
    EXPECT_FALSE(files::exists(kept));
}

// What parse() takes is only what text() writes: anything else reads as no listing, and the folder
// is listed again.
TEST_F(FolderListingTest, ADamagedKeptFileIsNotUsed) {
    const std::string s = stamp();
    std::string otherState = s;  // its change time's last digit another
    char& digit = otherState[otherState.size() - 2];
    digit = digit == '9' ? '8' : '9';
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "\x89PNG\r\n"},
        {"another format", "corvana folder listing 2\n" + s.substr(s.find('\n') + 1)},
        {"another state", otherState},
        {"cut short", s + "fa.png\nfb.js"},
        {"unsorted", s + "fb.json\nfa.png\n"},
        {"twice", s + "fa.png\nfa.png\n"},
        {"unknown kind", s + "xa.png\n"},
        {"empty line", s + "fa.png\n\nfb.png\n"},
        {"no name", s + "f\n"},
        {"parent", s + "d..\n"},
        {"a path", s + "fen.lproj/x.strings\n"},
        {"NUL", s + std::string("fa\0b\n", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(FolderListing::parse(c.text, s));
        writeText(kept, c.text);
        EXPECT_FALSE(FolderListing::readKept(kept, s));
    }
    // None kept, or an entry that is not a plain file of its own.
    fs::remove(kept);
    EXPECT_FALSE(FolderListing::readKept(kept, s));
    ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
    EXPECT_FALSE(FolderListing::readKept(kept, s));
    fs::remove(kept);
    writeText(kept + "-target", s + "fa.png\n");
    fs::create_symlink(kept + "-target", kept);
    EXPECT_FALSE(FolderListing::readKept(kept, s));
    EXPECT_TRUE(FolderListing::parse(s + "fa.png\n", s));  // the target itself would do
}

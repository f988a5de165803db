/*
 * Exercises UserDefaults, a settings store kept in a property list file, from its typed reads down
 * to what lands on disk. A typical case sets values on one object, calls synchronize and then
 * builds a second object on the same path, so that the answer comes from the file and not from
 * memory. The fixture supplies that path and finds the copies set aside beside it. Later cases put
 * pipes, links, other owners, closed modes and a full disk in the way and check both the file and
 * the values in memory. The language cases work on the process environment instead.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/base/AtomicFile.h"
#include "platform/base/BaseTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Plist.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "support/FewDescriptors.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/WithoutReadOverride.h"

using namespace base;

namespace {

using basetest::readText;

class UserDefaultsTest : public ::testing::Test {
  protected:
    // The base name has to match the prefix that setAsideCopies looks for.
    std::string path = files::join(files::preferencesPath(), "test.plist");

    // The settings files set aside, sorted.
    std::vector<std::string> setAsideCopies() const {
        std::vector<std::string> out;
        // With a start position of 0, rfind can match only at the very beginning of the name, so
        // test.plist itself and names that merely contain the prefix are passed over.
        for (const auto& name : files::list(files::preferencesPath()))
            if (name.rfind("test.plist.unreadable-", 0) == 0)
                out.push_back(files::join(files::preferencesPath(), name));
        return out;
    }
};

// Sets the locale variables for one case; unset ones are removed.
void setLocaleEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                          const char* lang) {
    const std::pair<const char*, const char*> vars[] = {
        {"LANGUAGE", language}, {"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}};
    for (auto [name, value] : vars) {
        // A null pointer unsets the variable while "" sets it to an empty string, so a case can
        // tell an absent variable from an empty one.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

// Derives a text from the counter alone, so a reader can tell whether a payload and a counter were
// saved together. For 50 it gives 4096 + 50 = 4146 bytes of 'y' (50 % 26 = 24). Neighbouring
// counters always differ in the letter. The counter must not be negative, or the remainder would
// be too.
std::string payloadFor(std::int64_t counter) {
    return std::string(4096 + counter % 100, char('a' + counter % 26));
}

}  // namespace

// Two families of getters are compared. The ForKey ones return an optional that is empty for a
// missing key or a value that does not convert; the Value ones fold that into false, 0 or an empty
// string, so only the first family can tell a stored false from nothing.
TEST_F(UserDefaultsTest, TypedGettersTellAbsentFromFalse) {
    UserDefaults d(path);
    ASSERT_TRUE(d.set("flag", false));
    ASSERT_TRUE(d.set("count", 42));
    ASSERT_TRUE(d.set("ratio", 2.75));
    ASSERT_TRUE(d.set("numeric", "17.5"));
    ASSERT_TRUE(d.set("yes", "YES"));
    ASSERT_TRUE(d.set("list", Value::array({"a", "b"})));
    ASSERT_TRUE(d.set("mixed", Value::array({"a", 1})));
    ASSERT_TRUE(d.set("dict", Value::dictionary({{"k", 1}})));
    ASSERT_TRUE(d.set("blob", Data{1, 2, 3}));

    EXPECT_EQ(d.boolForKey("flag"), false);
    EXPECT_EQ(d.boolForKey("missing"), std::nullopt);
    EXPECT_FALSE(d.boolValue("missing"));
    EXPECT_EQ(d.integerValue("missing"), 0);
    EXPECT_EQ(d.doubleValue("missing"), 0.0);
    EXPECT_EQ(d.stringValue("missing"), "");
    EXPECT_TRUE(d.object("missing").isNull());

    // Numbers, booleans and numeric strings convert as the system's defaults convert them.
    EXPECT_EQ(d.integerForKey("count"), 42);
    // Fractions are cut, not rounded: 2.75 gives 2 here, and "17.5" gives 17 on the next line.
    EXPECT_EQ(d.integerForKey("ratio"), 2);
    EXPECT_EQ(d.integerForKey("numeric"), 17);
    EXPECT_EQ(d.doubleForKey("numeric"), 17.5);
    EXPECT_EQ(d.stringForKey("count"), "42");
    EXPECT_EQ(d.boolForKey("yes"), true);
    // A number other than zero counts as true; it need not be 1.
    EXPECT_EQ(d.boolForKey("count"), true);

    // Containers do not pass for scalars, nor the other way round.
    EXPECT_EQ(d.stringForKey("list"), std::nullopt);
    EXPECT_EQ(d.integerForKey("dict"), std::nullopt);
    EXPECT_EQ(d.arrayForKey("count"), std::nullopt);
    EXPECT_EQ(d.arrayForKey("list")->size(), 2u);
    EXPECT_EQ(d.stringArrayForKey("list"), (std::vector<std::string>{"a", "b"}));
    // One element that is not a string makes the whole array refused: the 1 is neither turned into
    // "1" nor skipped.
    EXPECT_EQ(d.stringArrayForKey("mixed"), std::nullopt);
    EXPECT_EQ(d.dictionaryForKey("dict")->at("k").intValue(), 1);
    EXPECT_EQ(d.dataForKey("blob"), (Data{1, 2, 3}));
    EXPECT_EQ(d.dataForKey("numeric"), std::nullopt);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsSitBelowSetValues) {
    UserDefaults d(path);
    d.registerDefaults({{"sound", true}, {"rest", 10}});
    EXPECT_EQ(d.boolForKey("sound"), true);
    ASSERT_TRUE(d.set("sound", false));
    EXPECT_EQ(d.boolForKey("sound"), false);
    // Removing the set value uncovers the registered one again, so the answer goes back from false
    // to true.
    d.remove("sound");
    EXPECT_EQ(d.boolForKey("sound"), true);
    ASSERT_TRUE(d.set("rest", nullptr));  // null removes, as setting nil does
    EXPECT_EQ(d.integerForKey("rest"), 10);

    auto all = d.dictionaryRepresentation();
    EXPECT_EQ(all.at("rest").intValue(), 10);
    // The languages key is listed although this test neither set nor registered it.
    EXPECT_TRUE(all.count(UserDefaults::kAppleLanguagesKey));

    // Registered values are not written out.
    ASSERT_TRUE(d.synchronize());
    UserDefaults reloaded(path);
    // Only the registered true was left for "sound" when the file was written, and it belongs to
    // the object it was registered on, so the second object finds null.
    EXPECT_EQ(reloaded.object("sound"), Value());
}

TEST_F(UserDefaultsTest, RefusesValuesAPropertyListCannotHold) {
    UserDefaults d(path);
    // A handle to a live object has no property list form, so set must refuse it at once and not
    // leave the failure to synchronize.
    auto handle = Value::object(std::make_shared<int>(1));
    EXPECT_FALSE(d.set("object", handle));
    // At the top level null means removal, but inside an array it is refused. The error names the
    // way to the culprit: key nested, key list, index 1.
    auto nested = d.set("nested", Value::dictionary({{"list", Value::array({1, nullptr})}}));
    ASSERT_FALSE(nested);
    EXPECT_NE(nested.error().localizedDescription().find("nested.list[1]"), std::string::npos);
    // The refusal covers the whole value; no part of the dictionary is kept.
    EXPECT_TRUE(d.object("nested").isNull());
    // Refused values must not spoil later saves: the file is still written and still parses.
    ASSERT_TRUE(d.synchronize());
    EXPECT_TRUE(parsePlist(*readFile(path)));
}

TEST_F(UserDefaultsTest, SynchronizeWritesAnXmlPropertyListThatReloads) {
    // Includes the values a text format can easily damage: a negative number, text outside ASCII,
    // the bytes 0 and 255, a date, and an array of mixed types inside a dictionary.
    Dictionary values{{"b", true},
                      {"i", -7},
                      {"d", 0.25},
                      {"s", "Привет"},
                      {"data", Data{0, 255}},
                      {"date", Time::fromSeconds(1700000000)},
                      {"nested", Value::dictionary({{"list", Value::array({1, "two"})}})}};
    {
        // The scope ends this object before the file is read again, so nothing but the file
        // carries the values over.
        UserDefaults d(path);
        for (const auto& [k, v] : values) ASSERT_TRUE(d.set(k, v));
        ASSERT_TRUE(d.synchronize());
    }
    EXPECT_NE(readText(path).find("<plist"), std::string::npos);
    UserDefaults reloaded(path);
    for (const auto& [k, v] : values) {
        SCOPED_TRACE(k);
        // Value equality takes the type into account, so an integer that came back as a real would
        // fail here even with the same amount.
        EXPECT_EQ(reloaded.object(k), v);
    }
}

// Values set again to what they were leave the file as it is (the same inode); a change or a
// file gone from the disk is written.
TEST_F(UserDefaultsTest, SynchronizeRewritesTheFileOnlyWhenItsContentChanges) {
    // Gives 0 when there is no file. The test relies on a changed save putting a new file in place
    // of the old one; writing into the existing file would keep its inode and fail the check for a
    // difference.
    auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    UserDefaults d(path);
    ASSERT_TRUE(d.set("launched", true));
    ASSERT_TRUE(d.synchronize());
    const auto first = inode();
    ASSERT_NE(first, 0u);

    ASSERT_TRUE(d.set("launched", true));
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(inode(), first);

    ASSERT_TRUE(d.set("launched", false));
    ASSERT_TRUE(d.synchronize());
    EXPECT_NE(inode(), first);
    EXPECT_EQ(UserDefaults(path).boolForKey("launched"), false);

    // The value set next equals the one last written, so comparing values alone would skip the
    // save. Synchronize also has to notice that the file is gone.
    ASSERT_TRUE(files::remove(path));
    ASSERT_TRUE(d.set("launched", false));
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(path).boolForKey("launched"), false);
}

TEST_F(UserDefaultsTest, SynchronizeSoonWritesOnceAtTheEndOfTheTurn) {
    // Held by a shared_ptr on purpose: only then is the write put off to the end of the turn. The
    // next test covers an object without such an owner.
    auto d = std::make_shared<UserDefaults>(path);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(d->set("k" + std::to_string(i), i));
        d->synchronizeSoon();
    }
    EXPECT_FALSE(files::exists(path)) << "written before the turn ended";
    // Running the pending work by hand ends the turn, which is when the requested write takes
    // place.
    RunLoop::main().runPending();
    ASSERT_TRUE(files::exists(path));
    EXPECT_EQ(UserDefaults(path).integerForKey("k9"), 9);

    // The next turn's values wait for the end of that turn, and are written then.
    ASSERT_TRUE(d->set("k0", 100));
    d->synchronizeSoon();
    // The file still holds the 0 that the first turn wrote for k0; 100 is so far only in memory.
    EXPECT_EQ(UserDefaults(path).integerForKey("k0"), 0);
    RunLoop::main().runPending();
    EXPECT_EQ(UserDefaults(path).integerForKey("k0"), 100);

    // A write asked for by an object that is gone by then does nothing.
    ASSERT_TRUE(d->set("k1", 200));
    d->synchronizeSoon();
    // This is the only owner, so the object is destroyed with its write still pending. The file
    // therefore keeps the 1 of the first turn for k1, and the pending work must not touch the dead
    // object.
    d.reset();
    RunLoop::main().runPending();
    EXPECT_EQ(UserDefaults(path).integerForKey("k1"), 1);
}

// An object on the stack has no shared owner through which a later write could check that it still
// exists, so the write is done inside the call. The run loop is not turned before the file is
// read.
TEST_F(UserDefaultsTest, SynchronizeSoonWithoutASharedOwnerWritesAtOnce) {
    UserDefaults d(path);
    ASSERT_TRUE(d.set("now", true));
    d.synchronizeSoon();
    EXPECT_EQ(UserDefaults(path).boolForKey("now"), true);
}

TEST_F(UserDefaultsTest, StandardDefaultsSurviveARestartOfTheProcess) {
    auto d = UserDefaults::standard();
    EXPECT_EQ(d->path(), files::join(files::preferencesPath(), "com.nevoria.corvana.plist"));
    ASSERT_TRUE(d->set("kUserOpenedShareWindow", true));
    ASSERT_TRUE(d->set("runs", 3));
    d->setPreferredLanguages({"de"});
    ASSERT_TRUE(d->synchronize());

    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    // The child reports through its exit status, since a failed expectation recorded in its copy
    // of the memory would not reach the parent. It leaves by _exit so that it neither runs the
    // parent's exit handlers nor flushes its copied output buffers a second time.
    if (pid == 0) {
        // A fresh process: nothing of the parent's object is used.
        UserDefaults::resetStandard();
        auto again = UserDefaults::standard();
        // Comparing the optionals with values makes an absent key count as a failure too.
        bool ok = again->boolForKey("kUserOpenedShareWindow") == true &&
                  again->integerForKey("runs") == 3 &&
                  again->preferredLanguages() == std::vector<std::string>{"de"};
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status, so this has to be known before WEXITSTATUS is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A child saves without pause and is killed at an arbitrary moment. Whatever it was doing, the
// file must parse and hold a counter and a payload from the same save.
TEST_F(UserDefaultsTest, AKilledWriterLeavesTheOldOrTheNewFile) {
    {
        UserDefaults d(path);
        ASSERT_TRUE(d.set("counter", 0));
        ASSERT_TRUE(d.set("payload", payloadFor(0)));
        ASSERT_TRUE(d.synchronize());
    }
    // The pipe tells the parent when the child is well into its saves, so the kill needs no
    // guessed delay.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        close(ready[0]);
        UserDefaults d(path);
        // The loop has no normal end: the child leaves it by the parent's signal or by one of
        // three exit codes, 5 for a refused set, 3 for a failed save and 4 for a failed report.
        for (std::int64_t i = 1;; ++i) {
            if (!d.set("counter", i) || !d.set("payload", payloadFor(i))) _exit(5);
            if (!d.synchronize()) _exit(3);
            // Sent only after save 50 has returned, which is why the parent may later demand a
            // counter of at least 50.
            if (i == 50 && write(ready[1], "x", 1) != 1) _exit(4);
        }
    }
    // The parent has to close its own writing end. Otherwise a child that died early would leave
    // read waiting for ever instead of returning 0 at end of file.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the writer stopped early";
    close(ready[0]);
    kill(pid, SIGKILL);  // somewhere in the middle of a write
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Confirms that the signal ended the child and not one of its own exits.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto parsed = parsePlist(*readFile(path));
    ASSERT_TRUE(parsed) << parsed.error().description();
    UserDefaults after(path);
    EXPECT_TRUE(setAsideCopies().empty());
    auto counter = after.integerForKey("counter");
    ASSERT_TRUE(counter);
    EXPECT_GE(*counter, 50);
    // The payload is worked out again from the counter that was read, so a file mixing two saves
    // would not match.
    EXPECT_EQ(after.stringForKey("payload"), payloadFor(*counter));
}

TEST_F(UserDefaultsTest, MalformedFileIsSetAsideAndDefaultsStartEmpty) {
    // Three kinds of bad content: XML that breaks off, bytes that are no property list, and a
    // well-formed list whose root is an array where settings need a dictionary.
    const std::string bad[] = {"<?xml version=\"1.0\"?><plist><dict><key>a</key>",
                               "\x01\x02 not a plist",
                               "<?xml version=\"1.0\"?><plist "
                               "version=\"1.0\"><array><integer>1</integer></array></plist>"};
    for (const auto& bytes : bad) {
        SCOPED_TRACE(bytes);
        // Clears the copy left by the round before, so that the count of one below belongs to this
        // round.
        for (const auto& copy : setAsideCopies()) ASSERT_TRUE(files::removeAll(copy));
        ASSERT_TRUE(writeFileAtomically(path, bytes));
        UserDefaults d(path);
        EXPECT_TRUE(d.object("a").isNull());
        // Opening alone moves the bad file away; no save has been asked for yet.
        EXPECT_FALSE(files::exists(path));
        ASSERT_EQ(setAsideCopies().size(), 1u);
        // The copy keeps the original bytes, so nothing is lost by setting the file aside.
        EXPECT_EQ(readText(setAsideCopies()[0]), bytes);

        ASSERT_TRUE(d.set("a", 1));
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(UserDefaults(path).integerForKey("a"), 1);
    }
}

// Settings in place of which stands a named pipe, or a link (to settings written elsewhere), are
// not read: the launch goes on with empty defaults at once, and a save puts a file in its place.
TEST_F(UserDefaultsTest, APipeOrALinkInPlaceOfTheSettingsIsNotRead) {
    // Holds 7 for the same key that the cases set to 1, so reading or writing through the link
    // would show in the values.
    const std::string elsewhere = files::join(files::tmpPath(), "elsewhere.plist");
    {
        UserDefaults d(elsewhere);
        ASSERT_TRUE(d.set("a", 7));
        ASSERT_TRUE(d.synchronize());
    }
    const struct {
        const char* name;
        const char* said;
    } cases[] = {{"pipe", "it is not a regular file"}, {"link", "it is a link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(files::removeAll(path));
        std::optional<testsupport::NamedPipe> pipe;
        if (std::string(c.name) == "pipe")
            ASSERT_TRUE(pipe.emplace(path).made());
        else
            ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
        // Capturing starts before the object is made, so that what opening the settings logs is
        // caught.
        basetest::LogCapture log;
        UserDefaults d(path);
        EXPECT_TRUE(d.object("a").isNull());
        EXPECT_TRUE(log.contains(c.said));
        // Opening a named pipe for reading normally waits for a writer, which would hang the
        // launch. It is therefore not enough that no value came out: the pipe must not have been
        // opened for reading.
        if (pipe) EXPECT_FALSE(pipe->heldAReader());

        ASSERT_TRUE(d.set("a", 1));
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(UserDefaults(path).integerForKey("a"), 1);
        EXPECT_EQ(UserDefaults(elsewhere).integerForKey("a"), 7) << "left as it was";
    }
}

// The settings take the application's own mode when written, never the one of what they replace:
// not an unreadable file's (every later launch would start from the first launch's defaults), nor
// that of a file all may read that a link in their place named. A file larger than settings hold
// is set aside unread, as a malformed one is.
TEST_F(UserDefaultsTest, SettingsAreWrittenWithTheirOwnModeAndReadWithinACap) {
    const std::string shared = files::join(files::tmpPath(), "shared.plist");
    const struct {
        const char* name;
        // Puts the path into the state under test. It runs after the cleanup in the loop and may
        // count on the path being free.
        std::function<void()> make;
    } cases[] = {
        {"unreadable",
         [&] {
             UserDefaults d(path);
             ASSERT_TRUE(d.set("a", 7));
             ASSERT_TRUE(d.synchronize());
             ASSERT_EQ(::chmod(path.c_str(), 0), 0);
         }},
        {"a link to a file all may read",
         [&] {
             // Both the wider mode and the content matter: 0644 must not pass to the new file, and
             // the text is compared at the end to show that the link's target was not written.
             ASSERT_TRUE(writeFileAtomically(shared, std::string_view("system"), 0644));
             ASSERT_EQ(::symlink(shared.c_str(), path.c_str()), 0);
         }},
        {"past its cap",
         [&] {
             // One byte over the cap, the smallest size that has to be refused.
             ASSERT_TRUE(
                 writeFileAtomically(path, std::string(UserDefaults::kMaxFileBytes + 1, ' ')));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another user than root cannot read it: the file is kept (see the test below).
        if (c.name == std::string("unreadable") && ::geteuid() != 0) continue;
        ASSERT_TRUE(files::removeAll(path));
        for (const auto& copy : setAsideCopies()) ASSERT_TRUE(files::removeAll(copy));
        c.make();
        {
            UserDefaults d(path);
            ASSERT_TRUE(d.set("b", 1));
            ASSERT_TRUE(d.synchronize());
        }
        struct stat info {};
        // lstat looks at the entry itself. With stat, a link left in place would pass for the
        // regular file it points to.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The mask keeps the set-id and sticky bits as well, so the mode has to be exactly 0600.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(UserDefaults(path).integerForKey("b"), 1);
    }
    EXPECT_EQ(readText(shared), "system");
    // Copies are cleared at the start of a round, so the one left here comes from the last case,
    // and its size shows that the large file was kept whole.
    ASSERT_EQ(setAsideCopies().size(), 1u);
    EXPECT_EQ(*files::fileSize(setAsideCopies()[0]), UserDefaults::kMaxFileBytes + 1);
}

// As root: another user's settings file is neither read as the application's nor replaced; the
// application goes on with the defaults in memory.
TEST_F(UserDefaultsTest, AnotherUsersSettingsAreLeftAsTheyAre) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give an entry to another user";
    {
        UserDefaults d(path);
        ASSERT_TRUE(d.set("a", 7));
        ASSERT_TRUE(d.synchronize());
    }
    // The test runs as root here, so another owner id makes the file foreign while its content
    // stays readable for the comparison.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const std::string before = readText(path);
    basetest::LogCapture log;
    UserDefaults d(path);
    EXPECT_TRUE(d.object("a").isNull());
    ASSERT_TRUE(d.set("a", 1));
    // The save has to report failure, yet the value stays usable in memory, as the next line
    // shows.
    EXPECT_FALSE(d.synchronize());
    EXPECT_EQ(d.integerForKey("a"), 1);
    EXPECT_TRUE(log.contains("belongs to another user"));
    EXPECT_EQ(readText(path), before);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
}

// An encoding after '.' and a modifier after '@' are dropped, '_' becomes '-', and letter case is
// evened out: "EN_gb" gives "en-GB". C and POSIX name no language and give an empty string, as
// does a name without a language part such as "-x".
TEST(UserDefaultsLanguageTest, LocaleNamesBecomeLanguageCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"ru_RU.UTF-8", "ru-RU"}, {"en_US", "en-US"}, {"de", "de"}, {"EN_gb", "en-GB"},
        {"sr_RS@latin", "sr-RS"}, {"fr.UTF-8", "fr"}, {"C", ""},    {"POSIX", ""},
        {"C.UTF-8", ""},          {"", ""},           {"-x", ""},   {"it-IT", "it-IT"},
    };
    for (auto [locale, code] : cases) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(UserDefaults::normalizedLanguage(locale), code);
    }
}

TEST(UserDefaultsLanguageTest, SystemListComesFromTheEnvironment) {
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE comes first and may list several names between colons; after it LC_ALL, LC_MESSAGES
    // and LANG are tried in that order, and one name is taken. Empty variables are passed over. In
    // the "::" row the list has only empty entries, the next two are empty and C.UTF-8 names no
    // language, so "en" remains.
    const Case cases[] = {
        {"ru:en_US:ru_RU", "de_DE.UTF-8", nullptr, nullptr, {"ru", "en-US", "ru-RU"}},
        {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", {"de-DE"}},
        {"", nullptr, "fr_FR.UTF-8", "it_IT.UTF-8", {"fr-FR"}},
        {nullptr, nullptr, nullptr, "es_ES.UTF-8", {"es-ES"}},
        {"::", "", "", "C.UTF-8", {"en"}},
        {nullptr, nullptr, nullptr, nullptr, {"en"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "-");
        setLocaleEnvironment(c.language, c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(UserDefaults::systemLanguages(), c.expected);
    }
}

TEST(UserDefaultsLanguageTest, AppleLanguagesOverridesTheSystemListUntilRemoved) {
    setLocaleEnvironment(nullptr, nullptr, nullptr, "ru_RU.UTF-8");
    // The shared object is dropped after the environment is changed, so that the one made next
    // starts under the new locale.
    UserDefaults::resetStandard();
    auto d = UserDefaults::standard();
    EXPECT_EQ(d->preferredLanguages(), std::vector<std::string>{"ru-RU"});
    EXPECT_EQ(d->stringArrayForKey(UserDefaults::kAppleLanguagesKey),
              std::vector<std::string>{"ru-RU"});

    d->setPreferredLanguages({"it"});
    EXPECT_EQ(d->preferredLanguages(), std::vector<std::string>{"it"});
    EXPECT_EQ(d->object(UserDefaults::kAppleLanguagesKey), Value::array({"it"}));

    // Removing the key brings the system list back; it does not leave an empty list.
    d->remove(UserDefaults::kAppleLanguagesKey);
    EXPECT_EQ(d->preferredLanguages(), std::vector<std::string>{"ru-RU"});
}

// Settings that cannot be read for now (out of descriptors, a mode that shuts their owner out)
// are kept: nothing is written over them until they are read, and what was set and removed
// meanwhile then goes over what they held.
TEST_F(UserDefaultsTest, SettingsNotReadForNowAreKeptAndNotWrittenOver) {
    // Nothing new is made while descriptors run out: the sanitizers' own checks need some.
    for (const bool outOfDescriptors : {true, false}) {
        SCOPED_TRACE(outOfDescriptors ? "out of descriptors" : "shut by its mode");
        ASSERT_TRUE(files::removeAll(path));
        {
            UserDefaults d(path);
            ASSERT_TRUE(d.set("language", "ru"));
            ASSERT_TRUE(d.set("recent", 3));
            ASSERT_TRUE(d.set("signedOut", true));
            ASSERT_TRUE(d.synchronize());
        }
        const std::string written = readText(path);
        // The two obstacles are optionals so that a round can raise one with emplace and lift it
        // with reset while the settings object lives on.
        std::optional<testsupport::FewDescriptors> none;
        std::optional<testsupport::WithoutReadOverride> asTheOwner;
        if (outOfDescriptors) {
            none.emplace();
        } else {
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            // Mode 0 alone does not stop root from reading, so the closed file would be no
            // obstacle in a run as root.
            asTheOwner.emplace();
        }
        std::optional<UserDefaults> d(std::in_place, path);
        // The file holds "ru", but it could not be read, so for now the key counts as absent.
        EXPECT_FALSE(d->stringForKey("language"));
        ASSERT_TRUE(d->set("units", "metric"));
        // The key is not known in memory at this point. The removal has to be remembered all the
        // same, or reading the file later would bring signedOut back.
        d->remove("signedOut");
        EXPECT_FALSE(d->synchronize());
        none.reset();
        asTheOwner.reset();
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(readText(path), written) << "nothing written over them";
        // A file that cannot be read for now is not a malformed one and must not be moved away.
        EXPECT_TRUE(setAsideCopies().empty());

        // The same object saves again, now able to read the file: language and recent come from
        // the file, units is added, and signedOut is taken out.
        ASSERT_TRUE(d->synchronize());
        EXPECT_EQ(d->stringForKey("language"), "ru");
        UserDefaults after(path);
        EXPECT_EQ(after.stringForKey("language"), "ru");
        EXPECT_EQ(after.integerForKey("recent"), 3);
        EXPECT_EQ(after.stringForKey("units"), "metric");
        // Tests the optional itself: the key is absent, not stored as false.
        EXPECT_FALSE(after.boolForKey("signedOut"));
    }
}

// A write that finds the disk full keeps the values and is tried again while the application
// runs: once there is room, they are written without another save.
TEST_F(UserDefaultsTest, AWriteThatFindsNoRoomIsTriedAgainWhileTheApplicationRuns) {
    testsupport::SmallDisk disk(files::join(files::tmpPath(), "small"), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string onIt = files::join(disk.folder(), "settings.plist");
    auto d = std::make_shared<UserDefaults>(onIt);
    ASSERT_TRUE(d->set("language", "ru"));
    disk.leaveFree(0);
    EXPECT_FALSE(d->synchronize());
    // A retry falls due while the disk is still full. It must leave no file behind and must not be
    // the last one.
    RunLoop::main().advance(UserDefaults::kWriteRetrySeconds);
    EXPECT_FALSE(files::exists(onIt));
    disk.makeRoom();
    // No second synchronize is called, so the file can come only from a retry arranged after the
    // earlier one had failed.
    RunLoop::main().advance(UserDefaults::kWriteRetrySeconds);
    EXPECT_EQ(UserDefaults(onIt).stringForKey("language"), "ru");
}

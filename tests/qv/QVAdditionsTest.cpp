/*
 * Checks helper functions for text, hashing, dates, paths, the network indicator, hardware
 * addresses, device images and social messages. The basic fixture switches the process to a test
 * environment, whose fixed clock makes the age results repeatable. The social message fixture
 * builds on it, clearing saved language choices and pointing the language at Russian. Several
 * helpers keep static state or read environment variables, so tests that change these must put
 * them back for the tests that follow in the same process. Table-driven tests name the current row
 * in a trace, so a failure shows which input caused it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "platform/base/Calendar.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Text.h"
#include "platform/svc/NetworkActivityIndicator.h"
#include "qv/CBTrackerUtils.h"
#include "qv/QVEthernetInfo.h"
#include "qv/QVLocalization.h"
#include "qv/QVNSDateAdditions.h"
#include "qv/QVNSStringAdditions.h"
#include "qv/QVNetworkActivityManager.h"
#include "qv/QVSocialMessages.h"
#include "qv/QvTestSupport.h"

namespace {

using D = QVNSDateAdditions;

// Omitted time fields mean midnight, so utc(2026, 1, 10) is the very start of that day. No time
// zone is given in the components; the default-constructed Calendar supplies it.
base::Time utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    base::DateComponents c;
    c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = s;
    return base::Calendar().date(c);
}

class QVAdditionsTest : public ::testing::Test {
  protected:
    // Runs before each test body, and so before any date in the tables is computed. A derived
    // fixture that overrides SetUp has to call this one itself.
    void SetUp() override { qvtest::useTestEnvironment(); }
};

// Each row compares text, so numbers go through to_string and dates through sqlDate. Ages count
// completed years: with the clock at 2026-01-15, a birth on 1996-01-16 gives 29 and one on
// 1996-01-15 gives 30. Durations are hours and minutes with the rest dropped: 3900 s is 65
// minutes, hence 01:05, and -360059 s is 100 hours and 59 seconds, hence -100:00.
TEST_F(QVAdditionsTest, TextResults) {
    // The test clock stands at 2026-01-15 10:00 UTC.
    struct Case {
        const char* what;
        // A callable rather than a ready result, so that the helper runs inside the loop, under
        // the trace that names its row.
        std::function<std::string()> actual;
        std::string expected;
    };
    // Two week rules meet in these rows. weekDayNumber counts Monday as 1 and Sunday as 7, while
    // weekDate goes back to Sunday: Thursday 2026-01-15 gives 2026-01-11. Adding weeks starts from
    // that Sunday, not from the given day, so two weeks on from the 15th is 11 + 14 = the 25th,
    // with the hour kept and the minutes cut. Adding a month to January 31 asks for February 31,
    // which runs three days past the 28th and lands on March 3.
    std::vector<Case> cases = {
        {"md5", [] { return QVNSStringAdditions::md5("hello"); },
         "5D41402ABC4B2A76B9719D911017C592"},
        {"md5 empty", [] { return QVNSStringAdditions::md5(""); },
         "D41D8CD98F00B204E9800998ECF8427E"},
        {"md5 stops at NUL", [] { return QVNSStringAdditions::md5(std::string("hello\0x", 7)); },
         "5D41402ABC4B2A76B9719D911017C592"},
        {"escape & and =",
         [] { return URLEscaping::stringByAddingAdditionalPercentEscapesUsingEncoding("a&b=c"); },
         "a%26b%3Dc"},
        {"escape reserved",
         [] {
             // Signs that have a meaning in a URL are escaped too, even the colon and slashes. The
             // result is therefore fit to be one query value, not to be opened as an address.
             return URLEscaping::stringByAddingAdditionalPercentEscapesUsingEncoding(
                 "http://x/?q=1,2!$'()*+;[]@#");
         },
         "http%3A%2F%2Fx%2F%3Fq%3D1%2C2%21%24%27%28%29%2A%2B%3B%5B%5D%40%23"},
        {"escape space and UTF-8",
         [] { return URLEscaping::stringByAddingAdditionalPercentEscapesUsingEncoding("a b-é"); },
         "a%20b-%C3%A9"},
        {"decode",
         [] {
             // Decoding returns an optional. The fallback "?" turns a failure into an ordinary
             // mismatch in the comparison below.
             return URLEscaping::stringByDecodingAdditionalPercentEscapesUsingEncoding(
                        "a%26b%3Dc%C3%A9")
                 .value_or("?");
         },
         "a&b=cé"},
        {"weekday of a Sunday",
         [] { return std::to_string(D::weekDayNumber(utc(2026, 1, 18, 12))); }, "7"},
        {"weekday of a Monday",
         [] { return std::to_string(D::weekDayNumber(utc(2026, 1, 19, 0))); }, "1"},
        {"age the day before the birthday",
         [] { return std::to_string(D::yearsBeforeNow(utc(1996, 1, 16))); }, "29"},
        {"age on the birthday", [] { return std::to_string(D::yearsBeforeNow(utc(1996, 1, 15))); },
         "30"},
        {"age a month after", [] { return std::to_string(D::yearsBeforeNow(utc(1995, 12, 20))); },
         "30"},
        {"duration negative", [] { return D::durationString(base::Time::fromSeconds(-1800)); },
         "-00:30"},
        {"duration long", [] { return D::durationString(base::Time::fromSeconds(36000)); },
         "10:00"},
        {"duration hour and five", [] { return D::durationString(base::Time::fromSeconds(3900)); },
         "01:05"},
        {"duration very long",
         [] { return D::durationString(base::Time::fromSeconds(-360000 - 59)); }, "-100:00"},
        {"sql date", [] { return D::sqlDate(utc(2026, 3, 5, 7, 8, 9)); }, "2026-03-05 07:08:09"},
        {"day string", [] { return D::dayStringWithStyle(utc(2026, 3, 5, 7, 8), D::Style::Short); },
         "3/5/26"},
        {"no style", [] { return D::timeStringWithStyle(utc(2026, 3, 5, 7, 8), D::Style::None); },
         ""},
        {"days in February of a leap year",
         [] { return std::to_string(D::numberOfDaysInMonth(utc(2024, 2, 10))); }, "29"},
        {"days since",
         [] {
             // Only 4 days and 2 hours lie between these moments, yet the answer is 5: the
             // calendar days are counted and the time of day plays no part.
             return std::to_string(
                 D::numberOfDaysSinceDate(utc(2026, 1, 15, 1), utc(2026, 1, 10, 23)));
         },
         "5"},
        {"days since, backwards",
         [] {
             // The first argument is the later end of the span, so swapping the dates turns the
             // sign: January 10 seen from January 15 is -5.
             return std::to_string(D::numberOfDaysSinceDate(utc(2026, 1, 10), utc(2026, 1, 15)));
         },
         "-5"},
        {"week start of a Thursday", [] { return D::sqlDate(D::weekDate(utc(2026, 1, 15, 10))); },
         "2026-01-11 00:00:00"},
        {"week start carries into the month before",
         [] { return D::sqlDate(D::weekDate(utc(2026, 3, 2, 10))); }, "2026-03-01 00:00:00"},
        {"two weeks on keep the hour",
         [] { return D::sqlDate(D::dateByAddingNumberOfWeeks(utc(2026, 1, 15, 10, 30), 2)); },
         "2026-01-25 10:00:00"},
        {"a week back",
         [] { return D::sqlDate(D::dateByAddingNumberOfWeeks(utc(2026, 1, 15), -1)); },
         "2026-01-04 00:00:00"},
        {"week from a date",
         [] { return D::sqlDate(D::weekDateFromDate(utc(2026, 1, 15), utc(2026, 1, 8))); },
         "1970-01-15 00:00:00"},
        {"week number", [] { return D::weekStringDate(utc(2026, 1, 15)); }, "3"},
        {"time only",
         [] {
             // Only the time is printed, so this row says nothing about which day timeDate
             // returns. The 9 seconds of the input are cut to 00.
             return base::DateFormatter("HH:mm:ss").format(D::timeDate(utc(2026, 3, 5, 7, 8, 9)));
         },
         "07:08:00"},
        {"day with another's time",
         [] {
             // The day comes from the first argument and the time from the second, seconds
             // included. The similar helper in the "day and time parts" row drops them.
             return D::sqlDate(
                 D::dateWithTime(utc(2026, 3, 5, 7, 8, 9), utc(2020, 1, 1, 21, 30, 15)));
         },
         "2026-03-05 21:30:15"},
        {"day of the month", [] { return std::to_string(D::numberOfDay(utc(2026, 3, 5, 23))); },
         "5"},
        {"month overflow carries",
         [] { return D::sqlDate(D::dayDateByAddingNumberOfMonths(utc(2026, 1, 31, 15), 1)); },
         "2026-03-03 00:00:00"},
        {"days over a year end",
         [] { return D::sqlDate(D::dayDateByAddingNumberOfDays(utc(2025, 12, 30, 15), 3)); },
         "2026-01-02 00:00:00"},
        {"full date keeps the hour",
         [] {
             // The day moves back by one and the hour stays, but minutes and seconds are cleared:
             // 15:42:07 becomes 15:00:00.
             return D::sqlDate(D::fullDateByAddingNumberOfDays(utc(2026, 1, 15, 15, 42, 7), -1));
         },
         "2026-01-14 15:00:00"},
        {"set hour",
         [] { return D::sqlDate(D::dateWithSettedHour(utc(2026, 1, 15, 15, 42, 7), 6)); },
         "2026-01-15 06:00:00"},
        {"day and time parts",
         [] {
             // Day from the first argument, hour and minute from the second; its 45 seconds become
             // 00.
             return D::sqlDate(D::dateFromComponentsDayPartAndTimePart(
                 utc(2026, 2, 1, 9), utc(2020, 5, 5, 18, 30, 45)));
         },
         "2026-02-01 18:30:00"},
        {"path2x", [] { return QVNSStringAdditions::path2x("images/button.png"); },
         "images/button@2x.png"},
        {"path568h", [] { return QVNSStringAdditions::path568h("/a/b/Default.png"); },
         "/a/b/Default-568h.png"},
        {"format from array",
         [] {
             // The array's values fill the placeholders in order: text for %@, then the number for
             // %d.
             return QVNSStringAdditions::stringWithFormat("%@ has %d runs",
                                                          {base::Value("Ann"), base::Value(3)});
         },
         "Ann has 3 runs"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual(), c.expected);
    }
}

TEST_F(QVAdditionsTest, EmailTest) {
    struct Case {
        const char* text;
        bool isEmail;
    };
    // The whole text has to be an address, so leading words or a final dot make it fail. The last
    // label needs more than one letter: "info" passes, while "c", "museum" and "c0m" do not. A
    // lone hyphen as the domain label is accepted.
    for (auto c : {Case{"ann@example.com", true}, Case{"a.b+c%d_e-f@mail.example.info", true},
                   Case{"ann@example", false}, Case{"ann@example.c", false},
                   Case{"ann@example.museum", false}, Case{"ann@example.c0m", false},
                   Case{"mail ann@example.com", false}, Case{"ann@example.com.", false},
                   Case{"@example.com", false}, Case{"ann@@example.com", false},
                   Case{"ann@.com", false}, Case{"ann@-.com", true}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QVNSStringAdditions::isContainsEmail(c.text), c.isEmail);
    }
    // A long input is no danger.
    EXPECT_FALSE(QVNSStringAdditions::isContainsEmail("a@" + std::string(200000, 'a')));
}

TEST_F(QVAdditionsTest, UUIDsAreCanonicalAndFresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto uuid = QVNSStringAdditions::generateUUID();
        // Must be an ASSERT, because the lines below index into the text and need its full length.
        ASSERT_EQ(uuid.size(), 36u);
        EXPECT_EQ(uuid[8], '-');
        // Eight digits, a hyphen, four digits and another hyphen come first, so index 14 opens the
        // third group. That digit is the UUID version, and 4 means randomly generated.
        EXPECT_EQ(uuid[14], '4');
        EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    // The set drops duplicates, so a single repeated UUID would leave fewer than 50 entries.
    EXPECT_EQ(seen.size(), 50u);
}

TEST_F(QVAdditionsTest, FoldersAreInTheApplicationHome) {
    // Expected paths are built from the current home folder, so the test holds wherever the
    // environment puts it.
    auto home = base::files::home();
    EXPECT_EQ(QVNSStringAdditions::addDocumentsPath("a.db"), home + "/Documents/a.db");
    EXPECT_EQ(QVNSStringAdditions::addCachesPath("img"), home + "/Library/Caches/img");
    EXPECT_EQ(QVNSStringAdditions::addcontentBundlePath("x"),
              home + "/Library/Caches/Content.bundle/x");
}

TEST_F(QVAdditionsTest, NetworkIndicatorIsOnWhileAnyObjectUsesTheNetwork) {
    auto& manager = QVNetworkActivityManager::manager();
    // Only the addresses matter: they identify two users of the network, and the values are never
    // read.
    int a = 0, b = 0;
    manager.addActivity(&a);
    manager.addActivity(&b);
    manager.removeActivity(&a);
    // b is still active, so removing a must not turn the indicator off.
    EXPECT_TRUE(svc::NetworkActivityIndicator::isVisible());
    manager.removeActivity(&b);
    EXPECT_FALSE(svc::NetworkActivityIndicator::isVisible());

    // The same object is added twice and removed once. The list must then be empty, so additions
    // are not counted as pairs to be balanced.
    manager.addActivity(&a);
    manager.addActivity(&a);
    manager.removeActivity(&a);  // every occurrence
    EXPECT_TRUE(manager.activities().empty());
    EXPECT_FALSE(svc::NetworkActivityIndicator::isVisible());
}

TEST_F(QVAdditionsTest, HardwareAddressOfAnInterface) {
    // The loopback interface on Linux has an address of all zeros, which counts as found. An
    // unknown interface gives no value instead.
    EXPECT_EQ(QVEthernetInfo::getMacAddress("lo"), "00:00:00:00:00:00");
    EXPECT_FALSE(QVEthernetInfo::getMacAddress("no-such-interface0"));
    // The variable chooses the interface for mac(), so an unknown name there must also give no
    // value. It is unset again below so that it does not reach later code in the process.
    setenv("CORVANA_MAC_INTERFACE", "no-such-interface0", 1);
    EXPECT_FALSE(QVEthernetInfo().mac());
    unsetenv("CORVANA_MAC_INTERFACE");
    // A machine may have no suitable interface, so the format is checked only when there is an
    // address. Six pairs of digits and five colons make 17 characters.
    if (auto mac = QVEthernetInfo::getMacAddress()) {
        EXPECT_EQ(mac->size(), 17u);
        EXPECT_EQ(mac->find_first_not_of("0123456789abcdef:"), std::string::npos);
    }
}

TEST_F(QVAdditionsTest, DeviceImagesPreferTheDoubleResolutionFile) {
    // The files differ only in folder, suffix and type, because the lookup returns a path and
    // their contents do not matter.
    qvtest::TempBundle bundle;
    bundle.write("iphone_images/start.png", "x");
    bundle.write("iphone_images/start@2x.png", "x");
    bundle.write("iphone_images/retina_only@2x.png", "x");
    bundle.write("iPad/start.png", "x");
    bundle.write("iphone_images/photo.jpg", "x");
    bundle.write("iphone_images/retina_photo@2x.jpg", "x");
    auto root = bundle.root();

    // The first argument selects the folder, iPad for true and iphone_images for false, and the
    // second is the screen scale. At scale 2 the @2x file wins over the plain one, and for PNG it
    // is enough on its own.
    CBTrackerUtils::setDevice(false, 2.0);
    EXPECT_EQ(CBTrackerUtils::pngImagePath("start"), root + "/iphone_images/start@2x.png");
    EXPECT_EQ(CBTrackerUtils::pngImagePath("retina_only"),
              root + "/iphone_images/retina_only@2x.png");
    // A photo has no fallback to a double-resolution file alone.
    EXPECT_EQ(CBTrackerUtils::jpgImagePath("photo"), root + "/iphone_images/photo.jpg");
    // Only the @2x variant of this photo exists, and unlike for PNG that gives nothing.
    EXPECT_FALSE(CBTrackerUtils::jpgImagePath("retina_photo"));
    EXPECT_FALSE(CBTrackerUtils::pngImagePath("missing"));
    CBTrackerUtils::setDevice(false, 1.0);
    EXPECT_EQ(CBTrackerUtils::pngImagePath("start"), root + "/iphone_images/start.png");
    // iPad has no @2x file here, so even at scale 2 the plain one is returned, and the phone
    // folder's @2x file is not used.
    CBTrackerUtils::setDevice(true, 2.0);
    EXPECT_EQ(CBTrackerUtils::pngImagePath("start"), root + "/iPad/start.png");
    // The device setting is static and outlives the test, so it is left as a phone with scale 2.
    CBTrackerUtils::setDevice(false, 2.0);
}

class QVSocialMessagesTest : public QVAdditionsTest {
  protected:
    void SetUp() override {
        QVAdditionsTest::SetUp();
        // Language state, the environment variable and both saved settings are all reset, since a
        // choice left over from an earlier test could otherwise outweigh LANGUAGE.
        QVLocalization::resetForTesting();
        setenv("LANGUAGE", "ru", 1);
        auto defaults = base::UserDefaults::standard();
        defaults->remove(base::UserDefaults::kAppleLanguagesKey);
        defaults->remove(QVLocalization::kApplicationLanguageKey);
    }
    void TearDown() override {
        unsetenv("LANGUAGE");
        // The random source is static too. Clearing it keeps one test's fixed number out of the
        // next test.
        QVSocialMessages::setRandomSource(nullptr);
    }
    // Wraps the body in a complete property list with a dictionary at its root; the body is
    // inserted as it is, so it must already be valid XML.
    static std::string plist(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body +
               "</dict></plist>";
    }
    // As a member it exists before SetUp and until after TearDown, so its files are there for the
    // whole test.
    qvtest::TempBundle bundle_;
};

TEST_F(QVSocialMessagesTest, PicksFromTheLanguageFolderWithTheRandomSource) {
    bundle_.write("en.lproj/facebook_messages.plist",
                  plist("<key>done</key><array><string>Done!</string></array>"));
    bundle_.write("ru.lproj/facebook_messages.plist",
                  plist("<key>done</key><array><string>Один</string><string>Два</string>"
                        "<string>Три</string></array>"));
    // The number is above the largest signed 32-bit value, so an index calculated with signed
    // numbers would come out negative. Unsigned, the remainder 2 picks the third message; below, 3
    // % 3 = 0 picks the first.
    QVSocialMessages::setRandomSource([] { return 4000000001u; });  // % 3 == 2
    EXPECT_EQ(QVSocialMessages::facebookMessageWithKey("done"), "Три");
    QVSocialMessages::setRandomSource([] { return 3u; });
    EXPECT_EQ(QVSocialMessages::facebookMessageWithKey("done"), "Один");
    EXPECT_FALSE(QVSocialMessages::facebookMessageWithKey("other"));
    EXPECT_FALSE(QVSocialMessages::twitterMessageWithKey("done"));  // no such file
}

TEST_F(QVSocialMessagesTest, BadFilesGiveNoMessage) {
    struct Case {
        const char* what;
        std::string contents;
    };
    // The rows go wrong one level deeper each time: no content, broken XML, wrong root, wrong
    // value, no elements, wrong element. The empty array matters most for the picking step, where
    // a remainder by its size would divide by zero.
    for (const auto& c : std::vector<Case>{
             {"empty file", ""},
             {"malformed", "<plist><dict><key>done</key>"},
             {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
             {"not an array", plist("<key>done</key><string>x</string>")},
             {"empty array", plist("<key>done</key><array/>")},
             {"not a text", plist("<key>done</key><array><integer>5</integer></array>")}}) {
        SCOPED_TRACE(c.what);
        bundle_.write("ru.lproj/twitter_messages.plist", c.contents);
        EXPECT_FALSE(QVSocialMessages::twitterMessageWithKey("done"));
    }
}

TEST_F(QVSocialMessagesTest, PackageHasMessagesInEveryLanguage) {
    base::Bundle::setMain(nullptr);  // the real package
    for (const char* language : {"en", "ru", "de", "es", "fr", "it"}) {
        SCOPED_TRACE(language);
        // Only the language under test is supported in each round.
        QVLocalization::setSupportedLanguages({language});
        QVLocalization::changeApplicationLanguage(language);
        for (const char* key : {"workout_finished", "achievement_unlocked", "invite_friends"}) {
            SCOPED_TRACE(key);
            auto facebook = QVSocialMessages::facebookMessageWithKey(key);
            auto twitter = QVSocialMessages::twitterMessageWithKey(key);
            // Both must be ASSERTs because the text is dereferenced below. The first missing
            // message therefore ends the test for the remaining languages as well.
            ASSERT_TRUE(facebook);
            ASSERT_TRUE(twitter);
            // The limit is counted in UTF-16 units, not bytes: a Cyrillic letter is one unit but
            // two bytes in UTF-8, so a byte count would reject Russian texts that fit.
            EXPECT_LE(base::text::utf16Length(*twitter), 140u) << *twitter;
        }
    }
}

}  // namespace

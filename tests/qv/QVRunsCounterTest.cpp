/*
 * Checks how QVRunsCounter counts launches and keeps its record in a pasteboard, with a manual
 * clock and a temporary bundle supplying time and build. An update counts a run when it is forced,
 * when more than 1800 s have passed since the last launch date, or when the build is newer;
 * counted or not, it moves that date. A counter takes its record from the pasteboard, else from
 * older user defaults keys, else starts a new one. Counters made directly write at once, while the
 * shared one can hold its write until the main run loop ends the turn.
 */
#include "qv/QVRunsCounter.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/base/KeyedArchive.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/svc/Pasteboard.h"
#include "qv/QvTestSupport.h"

namespace {

using qvtest::now;

// Starts each test without a stored record and with the default bundle, whose build is 1 and short
// version 1.0, as the first test's expectations show.
class QVRunsCounterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qvtest::useTestEnvironment();
        svc::Pasteboard::remove("com.example.qvtest");
    }

    // What the next process would find.
    static QVRunsCounter restart() {
        // Drops the pasteboard state held in the process, so the new counter has to read the
        // stored contents.
        svc::Pasteboard::resetForTesting();
        return QVRunsCounter();
    }

    static void storeRaw(const base::Data& bytes) {
        // A failed ASSERT leaves only this helper; the calling test goes on, though it is marked
        // as failed.
        ASSERT_TRUE(QVRunsCounter::pasteboard()->setData(bytes, QVRunsCounter::kPasteboardType));
        svc::Pasteboard::resetForTesting();
    }

    qvtest::TempBundle bundle_;
};

TEST_F(QVRunsCounterTest, FirstLaunchCreatesTheRecordAndTheForcedRunCountsOne) {
    // The manual clock stands still until a test advances it, so dates can be compared for
    // equality.
    auto start = now();
    QVRunsCounter counter;
    const auto& record = counter.object();
    EXPECT_EQ(record.firstVersion(), 1);
    EXPECT_EQ(record.firstShortVersion(), "1.0");
    EXPECT_EQ(record.lastShortVersion(), "1.0");
    EXPECT_EQ(record.firstLaunchDate(), start);
    EXPECT_EQ(record.metadata(), base::Dictionary{});
    // No count is not the same as zero: the field stays empty until the first counted run.
    EXPECT_FALSE(record.numberOfRuns());
    EXPECT_FALSE(record.isUpdate());

    EXPECT_TRUE(counter.updateVersionsAndNumberOfRunsForce(true));
    EXPECT_EQ(counter.object().numberOfRuns(), 1);
    EXPECT_EQ(counter.object().numberOfRunsLastVersion(), 1);
    EXPECT_EQ(counter.object().lastUpdateDate(), start);
    EXPECT_EQ(counter.object().lastVersion(), 1);
    // The first count sets the update date, yet a first install is not an update.
    EXPECT_FALSE(counter.object().isUpdate());
}

TEST_F(QVRunsCounterTest, ColdStartCountsOnceThenTheQuietPeriodDecides) {
    struct Case {
        double after;
        bool counted;
    };
    // The bound is strict: 1800 s is still refused, 1801 s counts. So the launch and the second
    // call give 2 runs after 1801 s, but the total stays 1 after 0 or 1800 s.
    for (auto c : {Case{0, false}, Case{1800, false}, Case{1801, true}}) {
        SCOPED_TRACE(::testing::Message() << "after " << c.after);
        // Each round needs a fresh record, or the runs of the previous round would add up.
        svc::Pasteboard::remove("com.example.qvtest");
        QVRunsCounter counter;
        counter.updateVersionsAndNumberOfRunsForce(true);  // launch
        qvtest::manualClock()->advanceBy(c.after);
        EXPECT_EQ(counter.updateVersionsAndNumberOfRunsForce(false), c.counted) << c.after;
        EXPECT_EQ(counter.object().numberOfRuns(), c.counted ? 2 : 1) << c.after;
        EXPECT_EQ(counter.object().numberOfRunsLastVersion(), c.counted ? 2 : 1) << c.after;
        EXPECT_EQ(counter.object().lastLaunchDate(), now()) << c.after;
    }
}

// Measured from the launch, 2000 s would exceed the 1800 s limit, but the refused call in between
// moved the reference, leaving 1000 s. Calls that keep coming at short intervals therefore put off
// the next counted run.
TEST_F(QVRunsCounterTest, RefusedRunStillMovesTheLastLaunch) {
    QVRunsCounter counter;
    counter.updateVersionsAndNumberOfRunsForce(true);
    qvtest::manualClock()->advanceBy(1000);
    EXPECT_FALSE(counter.updateVersionsAndNumberOfRunsForce(false));
    qvtest::manualClock()->advanceBy(1000);  // 2000 s after the launch, 1000 s after the last call
    EXPECT_FALSE(counter.updateVersionsAndNumberOfRunsForce(false));
    EXPECT_EQ(counter.object().numberOfRuns(), 1);
}

TEST_F(QVRunsCounterTest, NewerBuildRestartsItsRunsAndMarksTheUpdate) {
    QVRunsCounter counter;
    counter.updateVersionsAndNumberOfRunsForce(true);
    qvtest::manualClock()->advanceBy(4000);
    // 4000 s is past the quiet period, so the version reaches 2 runs and its later fall to 1 can
    // be seen.
    counter.updateVersionsAndNumberOfRunsForce(false);
    ASSERT_EQ(counter.object().numberOfRunsLastVersion(), 2);

    bundle_.setVersion("5", "1.5");
    qvtest::manualClock()->advanceBy(10);
    // Counted although within the quiet period, and still answers NO.
    EXPECT_FALSE(counter.updateVersionsAndNumberOfRunsForce(false));
    // Build 5 follows build 1, so the run counts after only 10 s: the total goes from 2 to 3 while
    // the version's own runs restart at 1.
    EXPECT_EQ(counter.object().numberOfRuns(), 3);
    EXPECT_EQ(counter.object().numberOfRunsLastVersion(), 1);
    EXPECT_EQ(counter.object().lastUpdateDate(), now());
    EXPECT_EQ(counter.object().lastVersion(), 5);
    EXPECT_EQ(counter.object().lastShortVersion(), "1.5");
    // The first version is fixed when the record is made; only the last version follows the
    // bundle.
    EXPECT_EQ(counter.object().firstShortVersion(), "1.0");
    EXPECT_TRUE(counter.object().isUpdate());

    // The next counted run of that build keeps the update date.
    auto updated = now();
    // Build 5 is already the last version, so this run counts by elapsed time and not as a newer
    // build.
    qvtest::manualClock()->advanceBy(2000);
    EXPECT_TRUE(counter.updateVersionsAndNumberOfRunsForce(false));
    EXPECT_EQ(counter.object().numberOfRunsLastVersion(), 2);
    EXPECT_EQ(counter.object().lastUpdateDate(), updated);
}

// Build 3 after build 7 neither restarts the version's runs nor touches the update date, even when
// the count is forced.
TEST_F(QVRunsCounterTest, OlderBuildIsNotNew) {
    bundle_.setVersion("7");
    QVRunsCounter counter;
    counter.updateVersionsAndNumberOfRunsForce(true);
    auto updated = counter.object().lastUpdateDate();
    bundle_.setVersion("3");
    qvtest::manualClock()->advanceBy(10);
    EXPECT_FALSE(counter.updateVersionsAndNumberOfRunsForce(false));
    EXPECT_EQ(counter.object().numberOfRuns(), 1);  // neither elapsed nor new: not counted
    EXPECT_TRUE(counter.updateVersionsAndNumberOfRunsForce(true));
    // The version's runs go on from 1 to 2 across the downgrade, although the last version moves
    // down to 3.
    EXPECT_EQ(counter.object().numberOfRunsLastVersion(), 2);
    EXPECT_EQ(counter.object().lastVersion(), 3);
    EXPECT_EQ(counter.object().lastUpdateDate(), updated);
}

TEST_F(QVRunsCounterTest, RecordSurvivesAProcessRestart) {
    {
        QVRunsCounter counter;
        counter.updateVersionsAndNumberOfRunsForce(true);
        qvtest::manualClock()->advanceBy(3600);
        counter.updateVersionsAndNumberOfRunsForce(false);
    }
    // The first launch was 3600 s before the second count, and the time is taken before the clock
    // moves another 60 s.
    auto first = now() - 3600;
    qvtest::manualClock()->advanceBy(60);
    auto counter = restart();
    EXPECT_EQ(counter.object().numberOfRuns(), 2);
    EXPECT_EQ(counter.object().firstLaunchDate(), first);
    EXPECT_EQ(counter.object().lastLaunchDate(), now() - 60);
    // The quiet period is measured from the stored date, so a restart does not lift it.
    EXPECT_FALSE(counter.updateVersionsAndNumberOfRunsForce(false));  // 60 s later
}

TEST_F(QVRunsCounterTest, OldDefaultKeysAreMigratedOnce) {
    auto defaults = base::UserDefaults::standard();
    // A day back is well past 1800 s, so the unforced update below counts on time alone; the old
    // version, 1, equals the bundle's build, so the build is not newer.
    auto lastRun = now() - 86400;
    ASSERT_TRUE(defaults->set(QVRunsCounterVersionKey, 1));
    ASSERT_TRUE(defaults->set(QVRunsCounterLastRunDateKey, lastRun));
    ASSERT_TRUE(defaults->set(QVRunsCounterNumberOfRunsKey, 41));
    ASSERT_TRUE(defaults->set(QVRunsCounterNumberOfRunsLastVersionKey, 9));

    QVRunsCounter counter;
    EXPECT_EQ(counter.object().lastVersion(), 1);
    EXPECT_EQ(counter.object().lastLaunchDate(), lastRun);
    EXPECT_EQ(counter.object().numberOfRuns(), 41);
    EXPECT_EQ(counter.object().numberOfRunsLastVersion(), 9);
    // None of the four old keys gives a first launch, and the current time is used rather than the
    // last run's date.
    EXPECT_EQ(counter.object().firstLaunchDate(), now());
    EXPECT_TRUE(counter.object().isUpdate());  // the user had an older version

    EXPECT_TRUE(counter.updateVersionsAndNumberOfRunsForce(false));
    // Counting goes on from the migrated values: 41 becomes 42, and 9 becomes 10.
    EXPECT_EQ(counter.object().numberOfRuns(), 42);
    EXPECT_EQ(counter.object().numberOfRunsLastVersion(), 10);

    // With a record stored, the keys are not read again.
    ASSERT_TRUE(defaults->set(QVRunsCounterNumberOfRunsKey, 1000));
    EXPECT_EQ(restart().object().numberOfRuns(), 42);
}

TEST_F(QVRunsCounterTest, CountsAtTheTopOfTheRangeStayThere) {
    // Adding one to the largest signed value would overflow, which is undefined in C++, so the
    // count has to stay put while the update still reports the run as counted.
    constexpr auto kTop = std::numeric_limits<std::int64_t>::max();
    auto defaults = base::UserDefaults::standard();
    ASSERT_TRUE(defaults->set(QVRunsCounterVersionKey, 1));
    ASSERT_TRUE(defaults->set(QVRunsCounterNumberOfRunsKey, kTop));
    // Converting a double this far outside the integer range is undefined in C++, so it has to be
    // rejected before a cast.
    ASSERT_TRUE(defaults->set(QVRunsCounterNumberOfRunsLastVersionKey, 1e300));
    QVRunsCounter counter;
    EXPECT_EQ(counter.object().numberOfRuns(), kTop);
    EXPECT_FALSE(counter.object().numberOfRunsLastVersion());  // 1e300 is no count
    EXPECT_TRUE(counter.updateVersionsAndNumberOfRunsForce(true));
    EXPECT_EQ(counter.object().numberOfRuns(), kTop);
    EXPECT_TRUE(counter.updateVersionsAndNumberOfRunsForce(true));
    EXPECT_EQ(counter.object().numberOfRuns(), kTop);
}

TEST_F(QVRunsCounterTest, OldDefaultKeysOfOtherTypesAreIgnored) {
    auto defaults = base::UserDefaults::standard();
    ASSERT_TRUE(defaults->set(QVRunsCounterLastRunDateKey, "yesterday"));
    // The digits are not parsed into 41, nor the text above into a date. With both refused,
    // nothing points to an earlier version and isUpdate stays false.
    ASSERT_TRUE(defaults->set(QVRunsCounterNumberOfRunsKey, "41"));
    QVRunsCounter counter;
    EXPECT_FALSE(counter.object().lastLaunchDate());
    EXPECT_FALSE(counter.object().numberOfRuns());
    EXPECT_FALSE(counter.object().isUpdate());
}

TEST_F(QVRunsCounterTest, ForeignStoreContentsAreNotTrusted) {
    struct Case {
        const char* what;
        base::Data bytes;
    };
    auto archive = [](base::Dictionary record, const char* className) {
        return *base::encodeArchive(record, className);
    };
    // The archives carry 50 runs so that a value taken over from them would show. The last case
    // has the right class name, so there each field must be refused for its own type.
    std::vector<Case> cases = {
        {"no property list", base::Data{'j', 'u', 'n', 'k'}},
        {"empty", base::Data{}},
        {"another class", archive({{"number-of-runs", base::Value(50)}}, "SomethingElse")},
        {"no class", archive({{"number-of-runs", base::Value(50)}}, "")},
        {"fields of the wrong types", archive({{"number-of-runs", base::Value("50")},
                                               {"last-launch-date", base::Value(12)},
                                               {"metadata", base::Value("user-is-old")},
                                               {"first-version", base::Value(base::Data{1})}},
                                              QVRunsCounterObject::kClassName)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svc::Pasteboard::remove("com.example.qvtest");
        storeRaw(c.bytes);
        QVRunsCounter counter;
        EXPECT_FALSE(counter.object().numberOfRuns());
        EXPECT_FALSE(counter.object().lastLaunchDate());
        EXPECT_FALSE(counter.object().isUpdate());
        EXPECT_EQ(counter.object().firstLaunchDate(), now());
        // Without a last launch date there is no quiet period to wait for, so even an unforced
        // update counts, and the total becomes 1 rather than 51.
        EXPECT_TRUE(counter.updateVersionsAndNumberOfRunsForce(false));
        EXPECT_EQ(counter.object().numberOfRuns(), 1);
    }
}

TEST_F(QVRunsCounterTest, MissingFirstLaunchDateIsTakenFromTheLastLaunch) {
    auto lastLaunch = now() - 500;
    QVRunsCounterObject stored;
    stored.setLastLaunchDate(lastLaunch);
    stored.setNumberOfRuns(3);
    storeRaw(*stored.encodeWithCoder());

    // The first launch lands 500 s in the past, at the stored last launch, instead of at the
    // current time.
    EXPECT_EQ(QVRunsCounter().object().firstLaunchDate(), lastLaunch);
    EXPECT_EQ(restart().object().firstLaunchDate(), lastLaunch);  // and saved
}

TEST_F(QVRunsCounterTest, BuildThatIsNotAPositiveIntegerCountsAsZero) {
    bundle_.setVersion("beta");
    QVRunsCounter counter;
    // The text yields no build number, so the first version stays empty; the count then stores 0
    // as the last version, which does not mark an update.
    EXPECT_FALSE(counter.object().firstVersion());
    counter.updateVersionsAndNumberOfRunsForce(true);
    EXPECT_EQ(counter.object().lastVersion(), 0);
    EXPECT_FALSE(counter.object().isUpdate());
}

TEST_F(QVRunsCounterTest, ALaunchCountIsWrittenOnceAtTheEndOfTheTurnOrByAnEarlierSave) {
    // Reads the store afresh. The result is empty in two cases: when there is no record, as right
    // after the first count, and when the record has no run count, as with the blank one stored
    // further down.
    auto storedRuns = [] {
        svc::Pasteboard::resetForTesting();
        auto bytes = QVRunsCounter::pasteboard()->dataForType(QVRunsCounter::kPasteboardType);
        if (!bytes) return std::optional<std::int64_t>();
        return QVRunsCounterObject::initWithCoder(*bytes).value().numberOfRuns();
    };
    auto counter = QVRunsCounter::counter();
    // The second argument, false, lets the shared counter leave its write to the end of the turn,
    // which runPending brings about below.
    EXPECT_TRUE(counter->updateVersionsAndNumberOfRunsForce(true, false));
    EXPECT_FALSE(storedRuns());  // not yet
    base::RunLoop::main().runPending();
    EXPECT_EQ(storedRuns(), 1);

    // The activation in the same turn writes both; the turn's end then writes nothing more.
    qvtest::manualClock()->advanceBy(3600);
    counter->updateVersionsAndNumberOfRunsForce(true, false);
    // The forced update raised the count to 2 without writing. This one follows 0 s later and
    // counts nothing, but its save carries the pending count along, so 2 is stored before the loop
    // runs.
    counter->updateVersionsAndNumberOfRunsForce(false);
    EXPECT_EQ(storedRuns(), 2);
    // The blank record is a marker: a write still pending would put the count of 2 back over it.
    storeRaw(*QVRunsCounterObject().encodeWithCoder());
    base::RunLoop::main().runPending();
    EXPECT_FALSE(storedRuns());

    // A counter of its own has no turn to wait for: it writes at once.
    QVRunsCounter own;
    // This counter loads the blank record, so its first forced run gives 1.
    own.updateVersionsAndNumberOfRunsForce(true, false);
    EXPECT_EQ(storedRuns(), 1);
}

// The shared counter's new record waits for the end of the turn (or the launch's count), but is
// never lost when no count comes.
TEST_F(QVRunsCounterTest, SharedCounterWritesItsNewRecordByTheEndOfTheTurn) {
    // Returns the whole record, so that a missing record can be told from one without a run count.
    auto stored = [] {
        svc::Pasteboard::resetForTesting();
        auto bytes = QVRunsCounter::pasteboard()->dataForType(QVRunsCounter::kPasteboardType);
        if (!bytes) return std::optional<QVRunsCounterObject>();
        return std::optional(QVRunsCounterObject::initWithCoder(*bytes).value());
    };
    auto start = now();
    // No update is called, so the later write can come only from creating the counter.
    QVRunsCounter::counter();
    EXPECT_FALSE(stored());
    base::RunLoop::main().runPending();
    auto record = stored();
    // Reading through an empty optional is undefined, so the test stops here if nothing was
    // written.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->firstLaunchDate(), start);
    EXPECT_EQ(record->firstShortVersion(), "1.0");
}

TEST_F(QVRunsCounterTest, SharedCounterIsOneObject) {
    // Callers fetch the counter separately, so they must get one object, or their counts and
    // pending writes would drift apart.
    EXPECT_EQ(QVRunsCounter::counter(), QVRunsCounter::counter());
}

}  // namespace

/*
 * Loads the launch record from the pasteboard or builds a new one, counts runs in it and writes it
 * back. The constructor fills `object_`, `updateVersionsAndNumberOfRunsForce` changes it, and
 * `save` archives it whole. `unsaved_` marks a write that is still due: `saveSoon` sets it and
 * posts a task, and `save` clears it, so several changes in one turn can share a write. Only a
 * counter owned by a `shared_ptr` can defer its write.
 */
#include "qv/QVRunsCounter.h"

#include <limits>

#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/svc/Pasteboard.h"

namespace {

base::Value infoValue(const char* key) {
    auto bundle = base::Bundle::main();
    return bundle ? bundle->objectForInfoDictionaryKey(key) : base::Value();
}

// CFBundleVersion as an integer; 0 when it is not a positive one.
std::int64_t buildNumber() {
    auto build = infoValue("CFBundleVersion").intValue(0);
    return build >= 1 ? build : 0;
}

std::optional<std::string> shortVersion() {
    auto value = infoValue("CFBundleShortVersionString");
    if (const auto* text = value.getString()) return *text;
    return std::nullopt;
}

base::Time now() {
    return base::Clock::current()->now();
}

// The old keys held numbers and a date; anything else there is not taken.
std::optional<std::int64_t> oldNumber(const base::UserDefaults& defaults, const char* key) {
    auto value = defaults.object(key);
    if (auto i = value.getInteger()) return *i;
    // NaN fails both comparisons, so the negated test rejects it as well. The upper bound is
    // exclusive because 2^63 is one more than the largest int64, and converting it would be
    // undefined. A fraction is cut off: 12.9 gives 12.
    if (auto d = value.getDouble()) {
        // Out of range (or not a number) is not a count.
        if (!(*d >= -0x1p63 && *d < 0x1p63)) return std::nullopt;
        return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

// One more run; a count already at the top stays there.
std::int64_t nextCount(std::int64_t count) {
    return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

std::optional<base::Time> oldDate(const base::UserDefaults& defaults, const char* key) {
    return defaults.object(key).getDate();
}

// An absent board, absent data and an unreadable archive all give `nullopt`, and the constructor
// then starts a new record. Only the unreadable archive is logged.
std::optional<QVRunsCounterObject> loadRecord() {
    auto board = QVRunsCounter::pasteboard();
    if (!board) return std::nullopt;
    auto bytes = board->dataForType(QVRunsCounter::kPasteboardType);
    if (!bytes) return std::nullopt;
    auto record = QVRunsCounterObject::initWithCoder(*bytes);
    if (!record) {
        LOG_WARNING("runs counter: stored statistics ignored: {}", record.error().description());
        return std::nullopt;
    }
    return *record;
}

}  // namespace

QVRunsCounter::QVRunsCounter() : QVRunsCounter(NewRecord::SaveNow) {}

QVRunsCounter::QVRunsCounter(NewRecord newRecord) {
    if (auto loaded = loadRecord()) {
        object_ = std::move(*loaded);
    } else {
        auto defaults = base::UserDefaults::standard();
        auto build = buildNumber();
        // Without a usable build number the first version stays unset instead of becoming 0, which
        // any later build would exceed.
        if (build >= 1) object_.setFirstVersion(build);
        object_.setFirstLaunchDate(now());
        object_.setLastVersion(oldNumber(*defaults, QVRunsCounterVersionKey));
        object_.setFirstShortVersion(shortVersion());
        object_.setLastShortVersion(shortVersion());
        object_.setLastLaunchDate(oldDate(*defaults, QVRunsCounterLastRunDateKey));
        object_.setNumberOfRuns(oldNumber(*defaults, QVRunsCounterNumberOfRunsKey));
        object_.setNumberOfRunsLastVersion(
            oldNumber(*defaults, QVRunsCounterNumberOfRunsLastVersionKey));
        base::Dictionary metadata;
        // The first version above is the current build, so comparing versions cannot reveal
        // someone who ran the application before this record existed. With old version 5 and
        // current build 7, 5 > 7 is false; this flag makes `isUpdate` true all the same.
        if (object_.lastLaunchDate()) metadata[QVRunsCounterObject::kUserIsOldKey] = true;
        object_.setMetadata(std::move(metadata));
        unsaved_ = true;
    }
    // Only a loaded record can get here, as a new one has its date by now. The last launch is the
    // best evidence of an earlier start.
    if (!object_.firstLaunchDate()) {
        object_.setFirstLaunchDate(object_.lastLaunchDate().value_or(now()));
        unsaved_ = true;
    }
    if (unsaved_ && newRecord == NewRecord::SaveNow) save();
}

std::shared_ptr<QVRunsCounter> QVRunsCounter::counter() {
    static base::SharedSlot<QVRunsCounter> slot([] {
        // While the constructor runs no `shared_ptr` owns the object, so it cannot defer a save
        // itself; it leaves `unsaved_` set and the write is scheduled here.
        std::shared_ptr<QVRunsCounter> counter(new QVRunsCounter(NewRecord::SaveLater));
        if (counter->unsaved_) {
            // Cleared first, because `saveSoon` takes a set flag to mean that a task is already
            // posted and would return without posting one.
            counter->unsaved_ = false;
            counter->saveSoon();
        }
        return counter;
    });
    return slot.get();
}

std::shared_ptr<svc::Pasteboard> QVRunsCounter::pasteboard() {
    auto bundle = base::Bundle::main();
    auto name = bundle ? bundle->bundleIdentifier() : std::string();
    if (name.empty()) name = base::UserDefaults::kDefaultIdentifier;
    auto board = svc::Pasteboard::named(name, true);
    if (board) board->setPersistent(true);
    return board;
}

bool QVRunsCounter::updateVersionsAndNumberOfRunsForce(bool force, bool saveNow) {
    auto build = buildNumber();
    auto time = now();
    auto runs = nextCount(object_.numberOfRuns().value_or(0));

    // A missing per-build count is treated as a new build, which also makes the dereference below
    // valid. Coming from build 41 with 20 runs, build 42 gives 21 runs in total and 1 for the
    // build.
    bool newBuild =
        !(object_.numberOfRunsLastVersion() && build <= object_.lastVersion().value_or(0));
    auto versionRuns = newBuild ? 1 : nextCount(*object_.numberOfRunsLastVersion());

    // The comparison is strict, so exactly 1800 s does not count.
    bool elapsed = force || !object_.lastLaunchDate() ||
                   time.seconds() - object_.lastLaunchDate()->seconds() > kQuietPeriod;

    if (elapsed || newBuild) {
        object_.setLastShortVersion(shortVersion());
        object_.setLastVersion(build);
        object_.setNumberOfRuns(runs);
        object_.setNumberOfRunsLastVersion(versionRuns);
        if (newBuild) object_.setLastUpdateDate(time);
    }
    // Moved on every call, counted or not, so the quiet period runs from the latest call: calls at
    // 0, 1200 and 2400 s leave the last two uncounted unless forced or from a newer build.
    object_.setLastLaunchDate(time);
    if (saveNow)
        save();
    else
        saveSoon();
    // A newer build inside the quiet period is counted above but still returns false.
    return elapsed;
}

void QVRunsCounter::saveSoon() {
    auto weak = weak_from_this();
    if (weak.expired()) {  // not the shared counter: nothing would run the save later
        save();
        return;
    }
    if (unsaved_) return;
    unsaved_ = true;
    base::postToMain(base::bindWeak(weak, [](QVRunsCounter& counter) {
        // A direct `save` since the posting has cleared the flag, and then there is nothing left
        // to write.
        if (counter.unsaved_) counter.save();
    }));
}

void QVRunsCounter::save() {
    // Cleared before the outcome is known, so a failed write is logged but not repeated until the
    // next save.
    unsaved_ = false;
    auto bytes = object_.encodeWithCoder();
    if (!bytes) {
        LOG_ERROR("runs counter: cannot archive the statistics: {}", bytes.error().description());
        return;
    }
    auto board = pasteboard();
    if (!board) return;
    if (auto kept = board->setData(*bytes, kPasteboardType); !kept)
        LOG_ERROR("runs counter: the statistics were not kept: {}", kept.error().description());
}

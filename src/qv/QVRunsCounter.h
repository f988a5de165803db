#pragma once

#include <memory>

#include "qv/QVRunsCounterObject.h"

namespace svc {
class Pasteboard;
}

// User-defaults keys of the counter's old home, read once when no record exists yet.
constexpr const char* QVRunsCounterVersionKey = "QVRunsCounterVersionKey";
constexpr const char* QVRunsCounterLastRunDateKey = "QVRunsCounterLastRunDateKey";
constexpr const char* QVRunsCounterNumberOfRunsKey = "QVRunsCounterNumberOfRunsKey";
constexpr const char* QVRunsCounterNumberOfRunsLastVersionKey =
    "QVRunsCounterNumberOfRunsLastVersionKey";

// The application's launch statistics, kept as one keyed archive on the persistent named
// pasteboard of the bundle identifier, so they outlive the application's own files. Used on the
// main thread.
class QVRunsCounter : public std::enable_shared_from_this<QVRunsCounter> {
  public:
    static constexpr const char* kPasteboardType = "app-info";
    // A run counts when more than this has passed since the last launch.
    static constexpr double kQuietPeriod = 1800;

    // Loads the record, or makes a new one (from the old default keys when they are there).
    QVRunsCounter();

    // The shared counter, created on first use; a new record is written at the end of the turn
    // (with the launch's count, when it comes first).
    static std::shared_ptr<QVRunsCounter> counter();
    // The pasteboard named by the bundle identifier, created when missing, made persistent.
    static std::shared_ptr<svc::Pasteboard> pasteboard();

    // Counts a run when forced, when there was no launch before, when the last launch is more
    // than 1800 s ago, or for a newer build. True when the time rule (or force) let it count.
    // With `saveNow` false the record is written at the end of this turn of the main loop,
    // unless a save in the same turn wrote it already (a launch's count and the activation
    // that follows it make one write).
    bool updateVersionsAndNumberOfRunsForce(bool force, bool saveNow = true);
    void save();

    const QVRunsCounterObject& object() const { return object_; }
    void setObject(QVRunsCounterObject object) { object_ = std::move(object); }

  private:
    enum class NewRecord { SaveNow, SaveLater };
    explicit QVRunsCounter(NewRecord save);
    void saveSoon();

    QVRunsCounterObject object_;
    bool unsaved_ = false;
};

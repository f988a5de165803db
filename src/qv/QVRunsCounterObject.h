/*
 * Holds a record of an app's launches in memory: first and last version, launch and update dates,
 * run counts and a metadata dictionary. It is a plain value without shared state, and its setters
 * store what they are given without touching another field, so keeping the fields consistent with
 * each other is up to the caller. encodeWithCoder turns the record into bytes and initWithCoder
 * builds a new record from bytes, both reporting failure through base::Result.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/Time.h"
#include "platform/base/Value.h"

// The launch statistics kept by QVRunsCounter. Every field may be absent.
class QVRunsCounterObject {
  public:
    static constexpr const char* kClassName = "QVRunsCounterObject";
    // Looked up inside the metadata dictionary, so unlike the archive keys it names no field of
    // the record itself.
    static constexpr const char* kUserIsOldKey = "user-is-old";

    // Archive keys.
    static constexpr const char* kFirstVersionKey = "first-version";
    // The archive key strings are part of the stored format: once one is changed, a value saved
    // under the old string is no longer found in existing archives.
    static constexpr const char* kFirstShortVersionKey = "first-short-version";
    static constexpr const char* kFirstLaunchDateKey = "first-launch-date";
    static constexpr const char* kLastVersionKey = "last-version";
    static constexpr const char* kLastShortVersionKey = "last-short-version";
    static constexpr const char* kLastLaunchDateKey = "last-launch-date";
    static constexpr const char* kLastUpdateDateKey = "last-update-date";
    static constexpr const char* kNumberOfRunsKey = "number-of-runs";
    static constexpr const char* kNumberOfRunsLastVersionKey = "number-of-runs-last-version";
    static constexpr const char* kMetadataKey = "metadata";

    // YES when the user came from an older version: "user-is-old" in the metadata, or a last
    // version above the first.
    bool isUpdate() const;

    // The keyed archive of the record.
    base::Result<base::Data> encodeWithCoder() const;
    // Reads a record written by anyone: another class, or bytes that are no archive, give an
    // error; a field of an unexpected type reads as absent.
    static base::Result<QVRunsCounterObject> initWithCoder(const base::Data& bytes);

    // The getters return references to the members, so a reference kept by a caller shows later
    // changes made by the setter and must not outlive the record.
    const std::optional<std::int64_t>& firstVersion() const { return firstVersion_; }
    void setFirstVersion(std::optional<std::int64_t> v) { firstVersion_ = v; }
    const std::optional<std::string>& firstShortVersion() const { return firstShortVersion_; }
    // Taken by value and moved in, so a temporary string is not copied; std::nullopt clears the
    // field.
    void setFirstShortVersion(std::optional<std::string> v) { firstShortVersion_ = std::move(v); }
    const std::optional<base::Time>& firstLaunchDate() const { return firstLaunchDate_; }
    void setFirstLaunchDate(std::optional<base::Time> v) { firstLaunchDate_ = v; }
    const std::optional<std::int64_t>& lastVersion() const { return lastVersion_; }
    void setLastVersion(std::optional<std::int64_t> v) { lastVersion_ = v; }
    const std::optional<std::string>& lastShortVersion() const { return lastShortVersion_; }
    void setLastShortVersion(std::optional<std::string> v) { lastShortVersion_ = std::move(v); }
    const std::optional<base::Time>& lastLaunchDate() const { return lastLaunchDate_; }
    void setLastLaunchDate(std::optional<base::Time> v) { lastLaunchDate_ = v; }
    const std::optional<base::Time>& lastUpdateDate() const { return lastUpdateDate_; }
    void setLastUpdateDate(std::optional<base::Time> v) { lastUpdateDate_ = v; }
    const std::optional<std::int64_t>& numberOfRuns() const { return numberOfRuns_; }
    void setNumberOfRuns(std::optional<std::int64_t> v) { numberOfRuns_ = v; }
    const std::optional<std::int64_t>& numberOfRunsLastVersion() const {
        return numberOfRunsLastVersion_;
    }
    void setNumberOfRunsLastVersion(std::optional<std::int64_t> v) { numberOfRunsLastVersion_ = v; }
    // Read-only access: to change one entry, copy the dictionary, edit the copy and pass it to
    // setMetadata, which replaces the whole.
    const std::optional<base::Dictionary>& metadata() const { return metadata_; }
    void setMetadata(std::optional<base::Dictionary> v) { metadata_ = std::move(v); }

  private:
    // A new record starts with its fields empty, and an empty count is distinct from a stored 0.
    std::optional<std::int64_t> firstVersion_;
    std::optional<std::string> firstShortVersion_;
    std::optional<base::Time> firstLaunchDate_;
    std::optional<std::int64_t> lastVersion_;
    std::optional<std::string> lastShortVersion_;
    std::optional<base::Time> lastLaunchDate_;
    std::optional<base::Time> lastUpdateDate_;
    std::optional<std::int64_t> numberOfRuns_;
    std::optional<std::int64_t> numberOfRunsLastVersion_;
    std::optional<base::Dictionary> metadata_;
};

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace base {

// A keyed archive: a record encoded as a dictionary of lower-case keys ("setting_id",
// "first-launch-date") in a binary property list. Null entries at the top level are absent
// fields and are left out; anything else a plist cannot hold is an error naming its key.
// `className`, when given, is kept under kArchiveClassKey so readers can check the record kind.
constexpr const char* kArchiveClassKey = "$class";

Result<Data> encodeArchive(const Dictionary& record, std::string_view className = {});
// Bytes that are not a property list with a dictionary at the root: kMalformedArchiveError.
Result<Dictionary> decodeArchive(const Data& bytes);

// The named fields whole, and the others in outline only: an array as as many nulls as it has
// items, a dictionary empty, any other value null. A few fields of a large archive, without
// building the rest. The others are checked as decodeArchive reads them (the bytes are refused
// exactly when it refuses them), or skipped: read only as far as their outline needs, which
// costs a fraction of that, and accepts what decodeArchive accepts and more.
enum class OtherFields { Checked, Skipped };
Result<Dictionary> decodeArchiveFields(const Data& bytes, std::span<const std::string_view> fields,
                                       OtherFields others = OtherFields::Checked);

// Written atomically: a crash leaves the old archive or the new one. An unchanged archive is
// left as it is.
Status writeArchive(const std::string& path, const Dictionary& record,
                    std::string_view className = {});
// What an archive the application keeps may hold at most, unless its reader says otherwise.
constexpr std::uint64_t kMaxArchiveBytes = 4 << 20;

// An archive is a file the application keeps: a link or another user's file in its place is
// refused (kFileReadError). A missing file is kFileNotFoundError; an unreadable one
// kFileReadError; one larger than `maxBytes` kFileTooLargeError, unread; a malformed one
// kMalformedArchiveError (with a log line).
Result<Dictionary> readArchive(const std::string& path, std::uint64_t maxBytes = kMaxArchiveBytes);
// The same, with only the named fields read whole (decodeArchiveFields).
Result<Dictionary> readArchiveFields(const std::string& path,
                                     std::span<const std::string_view> fields,
                                     OtherFields others = OtherFields::Checked,
                                     std::uint64_t maxBytes = kMaxArchiveBytes);

// Reads the fields of a decoded record, trusting only the expected types: each accessor gives
// none when the field is absent or holds another type. A record passed by reference is read
// where it stands and must outlive the reader; one handed over is kept.
class ArchiveReader {
  public:
    explicit ArchiveReader(const Dictionary& record) : record_(&record) {}
    explicit ArchiveReader(Dictionary&& record)
        : owned_(std::make_shared<const Dictionary>(std::move(record))), record_(owned_.get()) {}

    bool contains(std::string_view key) const { return record_->find(key) != record_->end(); }
    std::optional<std::string> className() const { return string(kArchiveClassKey); }

    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> real(std::string_view key) const;  // integers widen
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<Time> date(std::string_view key) const;
    std::optional<Data> data(std::string_view key) const;
    // Containers are read in place, valid while the record is.
    const Array* array(std::string_view key) const;
    const Dictionary* dictionary(std::string_view key) const;
    const Value* value(std::string_view key) const;  // any type; null when absent

    const Dictionary& record() const { return *record_; }

  private:
    std::shared_ptr<const Dictionary> owned_;
    const Dictionary* record_;
};

}  // namespace base

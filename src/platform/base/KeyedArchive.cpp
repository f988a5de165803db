/*
 * Encodes dictionaries as binary property lists and reads them back, from memory or from files.
 * Whole reads and field reads share one path: readRecord loads a file's bytes and hands them to
 * decodeRecord, where the form of the bytes and the presence of a field list choose the parser.
 * ArchiveReader then serves the decoded dictionary: its typed accessors look the key up through
 * value() and pass on what the value's own getter gives.
 */
#include "platform/base/KeyedArchive.h"

#include <algorithm>

#include "platform/base/AtomicFile.h"
#include "platform/base/BinaryPlist.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/Plist.h"

namespace base {

Result<Data> encodeArchive(const Dictionary& record, std::string_view className) {
    auto bytes = detail::writeBinaryPlistRecord(record, kArchiveClassKey, std::string(className));
    if (!bytes) LOG_WARNING("{}", bytes.error().localizedDescription());
    return bytes;
}

namespace {

// The archive's record; with `fields`, only those read whole.
Result<Dictionary> decodeRecord(const Data& bytes,
                                std::optional<std::span<const std::string_view>> fields,
                                OtherFields others = OtherFields::Checked) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Result<Value> parsed = Value();
    // Only binary bytes with a field list take the selective reader; a whole read goes to
    // parsePlist whatever the form.
    if (fields && view.starts_with("bplist00")) {
        parsed = detail::readBinaryPlistFields(view, detail::kMaxPlistDepth, *fields,
                                               others == OtherFields::Checked);
    } else {
        parsed = parsePlist(view);
        // The whole tree is built by now, so `others` changes nothing here: unnamed fields are cut
        // to their outline to match the selective reader. A failed parse or a root of another type
        // skips this and becomes an error below.
        if (Dictionary* record = parsed ? parsed->getDictionary() : nullptr; record && fields) {
            for (auto& [key, value] : *record)
                if (std::find(fields->begin(), fields->end(), key) == fields->end())
                    detail::outlineValue(value);
        }
    }
    // Whatever code the parser gave, callers see kMalformedArchiveError, with the parser's
    // description kept in the text.
    if (!parsed) {
        Error error =
            Error::withDescription(kBaseErrorDomain, kMalformedArchiveError,
                                   "Malformed archive: " + parsed.error().localizedDescription());
        return error;
    }
    Dictionary* record = parsed->getDictionary();
    if (!record) {
        LOG_WARNING("Malformed archive: the root is not a dictionary");
        return Error::withDescription(kBaseErrorDomain, kMalformedArchiveError,
                                      "Malformed archive: the root is not a dictionary");
    }
    return std::move(*record);
}

Result<Dictionary> readRecord(const std::string& path, std::uint64_t maxBytes,
                              std::optional<std::span<const std::string_view>> fields,
                              OtherFields others = OtherFields::Checked) {
    // A failed read returns here with readFile's own error, so a missing or oversized file is not
    // reported as a malformed archive.
    auto bytes = BASE_TRY(readFile(path, FileLock::None, FileLinks::Refuse, maxBytes));
    // A large archive becomes a tree many times its size (maps, strings, values): the heap it
    // is about to take is mapped in one call rather than a page fault at a time, up to a bound.
    constexpr std::size_t kLargeArchive = 16 << 10, kTreePerByte = 24, kMostMapped = 32 << 20;
    // An archive of 16 KiB, the smallest that qualifies, asks for 384 KiB (16 * 24); the 32 MiB
    // bound takes over from about 1.3 MiB of input. Field reads go without, as they keep only part
    // of the tree.
    if (!fields && bytes.size() >= kLargeArchive)
        memory::populateHeap(std::min(bytes.size() * kTreePerByte, kMostMapped));
    auto record = decodeRecord(bytes, fields, others);
    if (!record) {
        LOG_WARNING("Cannot read the archive {}: {}", path, record.error().localizedDescription());
        // decodeRecord sees bytes alone, so the path joins the error here.
        Error error = record.error();
        error.userInfo()[kFilePathErrorKey] = path;
        return error;
    }
    return record;
}

}  // namespace

Result<Dictionary> decodeArchive(const Data& bytes) {
    // No list means every field whole; an empty list given to decodeArchiveFields would leave each
    // one an outline.
    return decodeRecord(bytes, std::nullopt);
}

Result<Dictionary> decodeArchiveFields(const Data& bytes, std::span<const std::string_view> fields,
                                       OtherFields others) {
    return decodeRecord(bytes, fields, others);
}

Status writeArchive(const std::string& path, const Dictionary& record, std::string_view className) {
    auto bytes = encodeArchive(record, className);
    // Encoding comes first, so a record that cannot be encoded returns before the file is touched.
    if (!bytes) {
        LOG_ERROR("Cannot archive to {}: {}", path, bytes.error().localizedDescription());
        return bytes.error();
    }
    return updateFileAtomically(path, *bytes);
}

Result<Dictionary> readArchive(const std::string& path, std::uint64_t maxBytes) {
    return readRecord(path, maxBytes, std::nullopt);
}

Result<Dictionary> readArchiveFields(const std::string& path,
                                     std::span<const std::string_view> fields, OtherFields others,
                                     std::uint64_t maxBytes) {
    return readRecord(path, maxBytes, fields, others);
}

// The pointer leads into the record and must not outlive it. A key holding a null value gives a
// non-null pointer, unlike an absent key.
const Value* ArchiveReader::value(std::string_view key) const {
    auto it = record_->find(key);
    return it == record_->end() ? nullptr : &it->second;
}

std::optional<std::string> ArchiveReader::string(std::string_view key) const {
    const Value* v = value(key);
    if (!v || !v->getString()) return std::nullopt;
    return *v->getString();
}

std::optional<std::int64_t> ArchiveReader::integer(std::string_view key) const {
    const Value* v = value(key);
    return v ? v->getInteger() : std::nullopt;
}

std::optional<double> ArchiveReader::real(std::string_view key) const {
    const Value* v = value(key);
    return v ? v->getDouble() : std::nullopt;
}

std::optional<bool> ArchiveReader::boolean(std::string_view key) const {
    const Value* v = value(key);
    return v ? v->getBool() : std::nullopt;
}

std::optional<Time> ArchiveReader::date(std::string_view key) const {
    const Value* v = value(key);
    return v ? v->getDate() : std::nullopt;
}

std::optional<Data> ArchiveReader::data(std::string_view key) const {
    const Value* v = value(key);
    if (!v || !v->getData()) return std::nullopt;
    return *v->getData();
}

const Array* ArchiveReader::array(std::string_view key) const {
    const Value* v = value(key);
    // An empty array still gives a pointer, so null means absent or another type.
    return v ? v->getArray() : nullptr;
}

const Dictionary* ArchiveReader::dictionary(std::string_view key) const {
    const Value* v = value(key);
    return v ? v->getDictionary() : nullptr;
}

}  // namespace base

/*
 * Turns a Value tree into the bytes of a binary property list and back. Writing first counts the
 * objects to fix the width of references, then appends objects to one buffer while noting where
 * each starts, and closes with the table of those offsets and a trailer. Reading goes the other
 * way: trailer, table, then the objects reached from the root, with containers read recursively.
 * In both directions an object is known by its index in the table. A read can also be limited to
 * chosen root entries, the others being reduced to an outline of their shape. Writer and Reader
 * hold the state of a single run, so the public functions make a new one per call.
 */
#include "platform/base/BinaryPlist.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/base/Plist.h"
#include "platform/base/Text.h"

namespace base::detail {

namespace {

// Bytes needed for an unsigned number in a field of 1, 2, 4 or 8 bytes.
int fieldSize(std::uint64_t n) {
    // The widths go up in powers of two, so 255 takes 1 byte, 256 takes 2 and 65536 takes 4, never
    // 3.
    if (n <= 0xFF) return 1;
    if (n <= 0xFFFF) return 2;
    if (n <= 0xFFFFFFFF) return 4;
    return 8;
}

// Where a value sits in what is written: put into words ("items[2].name") only for an error.
struct Where {
    // The links point at Where objects in the callers' stack frames, so a path costs no allocation
    // while all goes well. It must not be kept after the call it was passed to.
    const Where* parent = nullptr;     // none at the root
    const std::string* key = nullptr;  // a dictionary's entry; else an array's item
    std::size_t index = 0;

    std::string text() const {
        // The parents are put into words first. For the third item of "items" and its key "name"
        // the text grows from "" to "items", "items[2]" and "items[2].name"; the empty root is why
        // the first key gets no dot.
        if (!parent) return {};
        std::string out = parent->text();
        if (key) return out.empty() ? *key : out + "." + *key;
        return out + "[" + std::to_string(index) + "]";
    }
};

// The writer of the "bplist00" format: objects after the header in post-order (children
// before their container), the offset table, then the trailer. Strings and keys are written
// once and shared.
class Writer {
  public:
    // A dictionary's keys and values, in order.
    using Entries = std::vector<std::pair<const std::string*, const Value*>>;

    // The width of a reference is settled here because containers write references long before the
    // final number of objects is known. An upper bound is enough: sharing strings only lowers the
    // count, so the ids still fit.
    explicit Writer(std::uint64_t objects) : refSize_(fieldSize(objects)) {
        // Most objects take a few bytes: room for them up front spares the buffers' regrowth.
        const auto expected = std::size_t(std::min<std::uint64_t>(objects, 1 << 20));
        // The cap limits this to 1048576 offsets and 8 MiB of output; a larger document grows its
        // buffers as it goes.
        offsets_.reserve(expected);
        out_.reserve(expected * 8);
    }

    // Good for one call per writer: finish() moves the buffer out, and the offsets and shared
    // strings are not cleared.
    Result<Data> write(const Value& root) {
        std::uint64_t top = 0;
        header();
        if (auto status = object(root, Where{}, top); !status) return status.error();
        return finish(top);
    }

    Result<Data> write(const Entries& record) {
        std::uint64_t top = 0;
        header();
        if (auto status = dictionary(record, Where{}, top); !status) return status.error();
        return finish(top);
    }

    // An upper bound on the objects (shared strings count once per use).
    static std::uint64_t countObjects(const Value& value) {
        // A dictionary entry adds one for its key besides its value's own count: {"a": [1, 2]}
        // gives 1 for the dictionary, 1 for the key and 3 for the array, 5 in all.
        std::uint64_t n = 1;
        if (const Array* array = value.getArray()) {
            for (const Value& item : *array) n += countObjects(item);
        } else if (const Dictionary* dict = value.getDictionary()) {
            for (const auto& [key, item] : *dict) n += 1 + countObjects(item);
        }
        return n;
    }

  private:
    // These eight bytes stay in the buffer that offsets are measured from, so the first object has
    // offset 8.
    void header() { out_.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'}); }

    // The table comes after the objects, so its own offset is larger than any offset in it and one
    // width serves them all: a table at 300 has 2-byte entries.
    Result<Data> finish(std::uint64_t top) {
        const std::uint64_t tableOffset = out_.size();
        const int offsetSize = fieldSize(tableOffset);
        for (std::uint64_t offset : offsets_) putNumber(offset, offsetSize);
        // The trailer is 32 bytes: six zeros, the two widths, then three 8-byte numbers.
        // Reader::read() finds these fields by their distance from the end, so their order and
        // sizes must match there.
        out_.insert(out_.end(), 6, 0);
        out_.push_back(std::uint8_t(offsetSize));
        out_.push_back(std::uint8_t(refSize_));
        putNumber(offsets_.size(), 8);
        putNumber(top, 8);
        putNumber(tableOffset, 8);
        // A member is not moved by a plain return; without std::move the whole output would be
        // copied.
        return std::move(out_);
    }

    // Writes a value with all it contains and hands back its id for the container to refer to. On
    // an error the bytes already appended are abandoned, as write() then returns the error instead
    // of the buffer.
    Status object(const Value& value, const Where& path, std::uint64_t& id) {
        switch (value.type()) {
            case Value::Type::Null:
                return unsupportedPlistValue(path.text(), "a null value");
            case Value::Type::Object:
                return unsupportedPlistValue(path.text(), "an object");
            case Value::Type::Bool:
                id = begin();
                out_.push_back(*value.getBool() ? 0x09 : 0x08);
                return {};
            case Value::Type::Integer:
                id = integer(*value.getInteger());
                return {};
            case Value::Type::Double:
                // The low half of the marker gives the size as a power of two: 3 means 8 bytes.
                id = real(0x23, *value.getDouble());
                return {};
            case Value::Type::String:
                return string(*value.getString(), path, "a string with a NUL character", id);
            case Value::Type::Data: {
                const Data& data = *value.getData();
                id = begin();
                marker(0x40, data.size());
                out_.insert(out_.end(), data.begin(), data.end());
                return {};
            }
            case Value::Type::Date:
                return date(value.getDate()->seconds(), path, id);
            case Value::Type::Array:
                return array(*value.getArray(), path, id);
            case Value::Type::Dictionary:
                return dictionary(*value.getDictionary(), path, id);
        }
        return unsupportedPlistValue(path.text(), "a value of no known kind");
    }

    Status array(const Array& items, const Where& path, std::uint64_t& id) {
        // refs_ is a stack shared by the nested containers. What lies below `first` belongs to the
        // containers around this one, and a nested container removes its own references before it
        // returns, so from `first` on there are only this array's items.
        const std::size_t first = refs_.size();
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::uint64_t ref = 0;
            BASE_TRY(object(items[i], Where{&path, nullptr, i}, ref));
            refs_.push_back(ref);
        }
        // The object begins only once the items are written; begun earlier, their bytes would land
        // between its marker and its references.
        id = begin();
        marker(0xA0, items.size());
        for (std::size_t k = first; k < refs_.size(); ++k) putNumber(refs_[k], refSize_);
        refs_.resize(first);
        return {};
    }

    // These overloads let one dictionary() serve both a Dictionary, which holds its entries, and a
    // record's Entries, which only point at them.
    static const std::string& keyOf(const Dictionary::value_type& entry) { return entry.first; }
    static const Value& itemOf(const Dictionary::value_type& entry) { return entry.second; }
    static const std::string& keyOf(const Entries::value_type& entry) { return *entry.first; }
    static const Value& itemOf(const Entries::value_type& entry) { return *entry.second; }

    // A dictionary's or a record's entries; their references wait on refs_, key after value.
    template <class Items>
    Status dictionary(const Items& entries, const Where& path, std::uint64_t& id) {
        const std::size_t first = refs_.size();
        for (const auto& entry : entries) {
            std::uint64_t keyId = 0, valueId = 0;
            BASE_TRY(string(keyOf(entry), path, "a key with a NUL character", keyId));
            BASE_TRY(object(itemOf(entry), Where{&path, &keyOf(entry)}, valueId));
            // The references are gathered in pairs because a key and its value are written
            // together, though the format wants them apart.
            refs_.push_back(keyId);
            refs_.push_back(valueId);
        }
        id = begin();
        marker(0xD0, (refs_.size() - first) / 2);
        // All the keys go out before the values: pairs waiting as k0 v0 k1 v1 are written k0 k1 v0
        // v1. The marker's count is that of entries, half the references.
        for (std::size_t k = first; k < refs_.size(); k += 2) putNumber(refs_[k], refSize_);
        for (std::size_t k = first + 1; k < refs_.size(); k += 2) putNumber(refs_[k], refSize_);
        refs_.resize(first);
        return {};
    }

    Status string(const std::string& text, const Where& path, const char* nulError,
                  std::uint64_t& id) {
        // The reader refuses a key with a NUL character, so such a key must not be written; text
        // values are held to the same rule.
        if (text.find('\0') != std::string::npos)
            return unsupportedPlistValue(path.text(), nulError);
        // Keys and values share this table, so a value equal to some key refers to the object
        // already written for it.
        if (auto known = strings_.find(text); known != strings_.end()) {
            id = known->second;
            return {};
        }
        id = begin();
        bool ascii = true;
        // The character is taken as unsigned: as a signed char, a byte of 0x80 or more would be
        // negative and pass for ASCII.
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            marker(0x50, text.size());
            out_.insert(out_.end(), text.begin(), text.end());
        } else {
            std::u16string units = text::toUtf16(text);
            // The count is of UTF-16 units, not of bytes or characters: "é" counts 1 and takes 2
            // bytes, while a character outside the basic plane counts 2 and takes 4.
            marker(0x60, units.size());
            for (char16_t unit : units) putNumber(unit, 2);
        }
        // The map keeps a view, not a copy, so the text must stay in place until the writer is
        // done. A temporary string must not be passed here.
        strings_.emplace(text, id);
        return {};
    }

    // Dates keep the range the reader can hand back (whole seconds fit 32 bits).
    Status date(double seconds1970, const Where& path, std::uint64_t& id) {
        const double since2001 = seconds1970 - kPlistEpochSince1970;
        const double whole = std::floor(since2001);
        // The test is put as "not within" so that NaN, for which comparisons are false, is refused
        // too. Rounding down matters for negative times: -2147483648.5 becomes -2147483649 and is
        // out of range.
        if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
              whole < std::numeric_limits<std::int32_t>::max()))
            return unsupportedPlistValue(path.text(), "a date outside 1901-2038 of its epoch");
        // The whole seconds serve only the range check; the fraction is kept in what is written.
        id = real(0x33, since2001);
        return {};
    }

    std::uint64_t integer(std::int64_t n) {
        const std::uint64_t id = begin();
        // Shorter fields are read back as unsigned, so a negative number needs all 8 bytes for its
        // sign: 200 is written as 10 C8, but -1 as 13 and eight bytes FF.
        const int size = n < 0 ? 8 : fieldSize(std::uint64_t(n));
        // The size goes into the marker as its power of two, 1, 2, 4 and 8 becoming 0 to 3; 300 is
        // thus 11 01 2C.
        out_.push_back(std::uint8_t(0x10 | std::countr_zero(unsigned(size))));
        putNumber(std::uint64_t(n), size);
        return id;
    }

    std::uint64_t real(std::uint8_t kind, double d) {
        const std::uint64_t id = begin();
        out_.push_back(kind);
        putNumber(std::bit_cast<std::uint64_t>(d), 8);
        return id;
    }

    // A container's or a string's marker with its count; 15 and more follow as an integer.
    void marker(std::uint8_t kind, std::size_t count) {
        // The low half 0xF announces a separate count, so 15 itself can't be stored there. An
        // ASCII text of 14 characters starts with 5E, one of 20 with 5F 10 14.
        if (count < 15) {
            out_.push_back(std::uint8_t(kind | count));
            return;
        }
        out_.push_back(std::uint8_t(kind | 0x0F));
        const int size = fieldSize(count);
        out_.push_back(std::uint8_t(0x10 | std::countr_zero(unsigned(size))));
        putNumber(count, size);
    }

    // Gives the next object its id, its place in offsets_. Call it just before the object's marker
    // is appended, with nothing written in between, or the offset points at the wrong byte.
    std::uint64_t begin() {
        offsets_.push_back(out_.size());
        return offsets_.size() - 1;
    }

    // Puts the highest byte first. Bytes of `n` above `size` are dropped, so the caller picks a
    // width that holds the number.
    void putNumber(std::uint64_t n, int size) {
        std::uint8_t bytes[8];
        for (int i = 0; i < size; ++i) bytes[i] = std::uint8_t(n >> ((size - 1 - i) * 8));
        out_.insert(out_.end(), bytes, bytes + size);
    }

    int refSize_;
    Data out_;
    // The position in this list is the object's id, so entries are only added at the end.
    std::vector<std::uint64_t> offsets_;
    // The references of the containers being written, innermost last.
    std::vector<std::uint64_t> refs_;
    // Views of the texts of what is being written, which outlives the writer.
    std::unordered_map<std::string_view, std::uint64_t> strings_;
};

}  // namespace

Result<Data> writeBinaryPlist(const Value& value) {
    return Writer(Writer::countObjects(value)).write(value);
}

// Writes a dictionary as a record: null entries are left out, and the class name, when there is
// one, is added as the last entry. Only the record's own nulls are dropped; one deeper down is
// still an error.
Result<Data> writeBinaryPlistRecord(const Dictionary& record, std::string_view classKey,
                                    const std::string& className) {
    Writer::Entries entries;
    // Room for the root dictionary, the class key and the class name; with no class name this is
    // merely a little high, which an upper bound may be.
    std::uint64_t objects = 3;
    for (const auto& [key, item] : record) {
        // With a class name given, the record's own entry under that key gives way to it, so the
        // key isn't written twice.
        if (item.isNull() || (!className.empty() && key == classKey)) continue;
        entries.emplace_back(&key, &item);
        objects += 1 + Writer::countObjects(item);
    }
    // Both live until the end of the function because `entries` points at them and the writer
    // keeps views of their texts.
    const std::string key(classKey);
    const Value name(className);
    if (!className.empty()) entries.emplace_back(&key, &name);
    return Writer(objects).write(entries);
}

}  // namespace base::detail

namespace base::detail {

namespace {

constexpr std::size_t kTrailerSize = 32;
// Shared objects are copied where they are used: past this many values the input is refused
// rather than expanded.
constexpr std::uint64_t kMaxValues = std::uint64_t(1) << 22;

// The reader of "bplist00": every offset, reference and length is checked against the input;
// containers nest at most `maxDepth` deep and may not contain themselves.
class Reader {
  public:
    // `bytes` and `fields` are only viewed and must outlive the reader. No `fields` means that
    // everything is read whole, whereas an empty list means that no root entry is.
    Reader(std::string_view bytes, int maxDepth,
           std::optional<std::span<const std::string_view>> fields = std::nullopt,
           bool checkOthers = true)
        : bin_(bytes), maxDepth_(maxDepth), fields_(fields), checkOthers_(checkOthers) {}

    Result<Value> read() {
        // The shortest input that can hold both header and trailer is 40 bytes; this also keeps
        // the subtraction below from wrapping.
        if (bin_.size() < 8 + kTrailerSize) return fail("unreadable binary property list");
        const std::size_t trailer = bin_.size() - kTrailerSize;
        offsetSize_ = std::uint8_t(bin_[trailer + 6]);
        refSize_ = std::uint8_t(bin_[trailer + 7]);
        std::uint64_t top = 0;
        // The order counts: the widths are checked before one is divided by, and the table's place
        // before it is subtracted. Dividing the room instead of multiplying the count avoids
        // overflow: 28 bytes of table with 2-byte offsets hold at most 14 objects. `top >= count_`
        // also turns away an empty table.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 ||
            !number(trailer + 8, 8, count_) || !number(trailer + 16, 8, top) ||
            !number(trailer + 24, 8, table_) || count_ > bin_.size() || top >= count_ ||
            table_ > trailer || (trailer - table_) / offsetSize_ < count_)
            return fail("unreadable binary property list");
        // `count_` is no larger than the input by now, so a forged count can't demand a huge
        // allocation.
        open_.assign(std::size_t(count_), false);
        Value out;
        BASE_TRY(object(top, 0, out));
        return out;
    }

  private:
    Status object(std::uint64_t id, int depth, Value& out) {
        // Visits are counted, not distinct objects, since a shared object is built anew at each
        // use: a few short arrays that refer to one another repeatedly could otherwise expand
        // without end in sight.
        if (++values_ > kMaxValues) return fail("too large");
        std::uint64_t at = 0;
        if (!number(std::size_t(table_ + id * offsetSize_), offsetSize_, at) || at >= bin_.size())
            return fail("unreadable binary property list");
        const auto marker = std::uint8_t(bin_[at]);
        const int low = marker & 0xF;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09)
                    out = marker == 0x09;
                else
                    out = Value();
                return {};
            case 0x1:
                return integer(at, low, out);
            case 0x2:
                return real(at, low, out);
            case 0x3: {
                if (marker != 0x33) break;
                Value seconds;
                BASE_TRY(real(at, 3, seconds));
                // The stored seconds count from the property list epoch; the shift undoes the one
                // in Writer::date().
                out = Time::fromSeconds(*seconds.getDouble() + kPlistEpochSince1970);
                return {};
            }
            case 0x4: {
                std::string_view bytes;
                BASE_TRY(span(at, 1, bytes));
                auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
                out = Data(data, data + bytes.size());
                return {};
            }
            case 0x5:
            case 0x6:
            case 0x7: {
                std::string text;
                BASE_TRY(string(at, text));
                out = std::move(text);
                return {};
            }
            case 0x8: {
                std::uint64_t uid = 0;
                // The low half is the number of bytes less one, unlike the powers of two used
                // elsewhere: 80 05 is the one-byte number 5, handed back as a dictionary with the
                // single key CF$UID.
                if (!number(std::size_t(at) + 1, std::size_t(low) + 1, uid))
                    return fail("unreadable binary property list");
                out = Value::dictionary({{"CF$UID", Value(std::int64_t(uid))}});
                return {};
            }
            case 0xA:
            case 0xC:
            case 0xD:
                return container(id, at, depth, out);
            default:
                break;
        }
        return fail("unreadable binary property list");
    }

    Status container(std::uint64_t id, std::uint64_t at, int depth, Value& out) {
        Refs refs;
        BASE_TRY(openContainer(id, at, depth, refs));
        const bool dict = refs.dict;
        const std::uint64_t n = refs.n;
        auto ref = [&](std::uint64_t k, std::uint64_t& child) { return refAt(refs, k, child); };
        if (dict) {
            Dictionary items;
            for (std::uint64_t k = 0; k < n; ++k) {
                std::uint64_t keyId = 0, valueId = 0;
                // References to values start after the `n` keys, so entry k has its key at k and
                // its value at n + k.
                if (!ref(k, keyId) || !ref(n + k, valueId))
                    return fail("unreadable binary property list");
                std::string key;
                BASE_TRY(dictionaryKey(keyId, key));
                // The choice of fields applies to the root dictionary alone; whatever lies inside
                // a chosen entry is read whole.
                const bool whole =
                    depth > 0 || !fields_ ||
                    std::find(fields_->begin(), fields_->end(), key) != fields_->end();
                // Keys are written in order: each new one goes at the end, in constant time.
                auto slot = items.try_emplace(items.end(), std::move(key));
                // The value is read straight into its place in the dictionary, with no copy made
                // on the way.
                BASE_TRY(whole ? object(valueId, depth + 1, slot->second)
                               : outline(valueId, depth + 1, slot->second));
            }
            out = std::move(items);
        } else {
            // Created at full length so the items can be read in place; openContainer() has
            // already checked that the input has room for that many references.
            Array items(static_cast<std::size_t>(n));
            for (std::uint64_t k = 0; k < n; ++k) {
                std::uint64_t child = 0;
                if (!ref(k, child)) return fail("unreadable binary property list");
                BASE_TRY(object(child, depth + 1, items[std::size_t(k)]));
            }
            out = std::move(items);
        }
        // The mark covers only the time the container is being read. Once cleared, the same
        // container may be used again by a sibling; left set, a shared one would be taken for one
        // inside itself.
        open_[id] = false;
        return {};
    }

    // A root entry not asked for, in outline; checked first as a whole read would read it, or
    // only as far as the outline needs.
    Status outline(std::uint64_t id, int depth, Value& out) {
        // The check is a full walk that spares building values, not reading them. Without it,
        // damage inside an entry that was not asked for goes unnoticed.
        if (checkOthers_) BASE_TRY(check(id, depth));
        std::uint64_t at = 0;
        if (!number(std::size_t(table_ + id * offsetSize_), offsetSize_, at) || at >= bin_.size())
            return fail("unreadable binary property list");
        const int type = std::uint8_t(bin_[at]) >> 4;
        if (type == 0xA || type == 0xC) {
            std::size_t refs = 0;
            std::uint64_t n = 0;
            BASE_TRY(length(at, refs, n));
            if (n > bin_.size() || (bin_.size() - refs) / refSize_ < n)
                return fail("unreadable binary property list");
            // Without the check nothing has counted these items yet, and the array made below has
            // a slot for each of them.
            if (!checkOthers_ && (values_ += n) > kMaxValues) return fail("too large");
            // An array keeps its length but not its contents; a dictionary becomes empty and
            // anything else a default Value. outlineValue() gives the same shapes and must change
            // together with this.
            out = Array(static_cast<std::size_t>(n));
        } else if (type == 0xD) {
            out = Dictionary{};
        } else {
            out = Value();
        }
        return {};
    }

    // What object() reads, refused where it refuses, without building the value.
    Status check(std::uint64_t id, int depth) {
        // Counts visits against the same limit as object(). The cases below must be kept in step
        // with the ones there, or a partial read would accept what a whole read refuses.
        if (++values_ > kMaxValues) return fail("too large");
        std::uint64_t at = 0;
        if (!number(std::size_t(table_ + id * offsetSize_), offsetSize_, at) || at >= bin_.size())
            return fail("unreadable binary property list");
        const auto marker = std::uint8_t(bin_[at]);
        const int low = marker & 0xF;
        Value scalar;
        std::string_view bytes;
        switch (marker >> 4) {
            case 0x0:
                return {};
            case 0x1:
                return integer(at, low, scalar);
            case 0x2:
                return real(at, low, scalar);
            case 0x3:
                if (marker != 0x33) break;
                return real(at, 3, scalar);
            // Only the extent of the bytes is checked; text is not decoded, as decoding is not
            // where object() refuses it.
            case 0x4:
            case 0x5:
            case 0x7:
                return span(at, 1, bytes);
            case 0x6:
                return span(at, 2, bytes);
            case 0x8: {
                std::uint64_t uid = 0;
                if (!number(std::size_t(at) + 1, std::size_t(low) + 1, uid))
                    return fail("unreadable binary property list");
                return {};
            }
            case 0xA:
            case 0xC:
            case 0xD:
                return checkContainer(id, at, depth);
            default:
                break;
        }
        return fail("unreadable binary property list");
    }

    Status checkContainer(std::uint64_t id, std::uint64_t at, int depth) {
        Refs refs;
        BASE_TRY(openContainer(id, at, depth, refs));
        const bool dict = refs.dict;
        const std::uint64_t n = refs.n;
        auto ref = [&](std::uint64_t k, std::uint64_t& child) { return refAt(refs, k, child); };
        // One string is reused for all the keys, which are read only to see whether they are
        // acceptable.
        std::string key;
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint64_t keyId = 0, valueId = 0;
            if (dict) {
                if (!ref(k, keyId) || !ref(n + k, valueId))
                    return fail("unreadable binary property list");
                BASE_TRY(dictionaryKey(keyId, key));
            } else if (!ref(k, valueId)) {
                return fail("unreadable binary property list");
            }
            BASE_TRY(check(valueId, depth + 1));
        }
        // Cleared for the same reason as in container(): check() may meet a shared container more
        // than once.
        open_[id] = false;
        return {};
    }

    // Keys are strings without NUL characters.
    Status dictionaryKey(std::uint64_t id, std::string& key) {
        std::uint64_t at = 0;
        if (!number(std::size_t(table_ + id * offsetSize_), offsetSize_, at) || at >= bin_.size())
            return fail("unreadable binary property list");
        const int type = std::uint8_t(bin_[at]) >> 4;
        if (type != 0x5 && type != 0x6 && type != 0x7)
            return fail("a dictionary key that is not a string");
        BASE_TRY(string(at, key));
        if (key.find('\0') != std::string::npos)
            return fail("a dictionary key that is not a string");
        return {};
    }

    Status string(std::uint64_t at, std::string& out) {
        // Kind 6 is UTF-16 with the high byte first; the other kinds are taken byte for byte. The
        // bytes 00 E9 form the unit 0x00E9, which comes out as C3 A9 in UTF-8.
        const bool wide = (std::uint8_t(bin_[at]) >> 4) == 0x6;
        std::string_view bytes;
        BASE_TRY(span(at, wide ? 2 : 1, bytes));
        if (!wide) {
            out.assign(bytes);
            return {};
        }
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t k = 0; k < units.size(); ++k)
            units[k] = char16_t(std::uint8_t(bytes[2 * k]) << 8 | std::uint8_t(bytes[2 * k + 1]));
        out = text::fromUtf16(units);
        return {};
    }

    // The bytes of a data or string object: `unit` bytes per counted element.
    Status span(std::uint64_t at, std::size_t unit, std::string_view& out) {
        std::size_t start = 0;
        std::uint64_t n = 0;
        BASE_TRY(length(at, start, n));
        // Comparing with a quotient keeps the product below from overflowing: with 10 bytes left
        // and 2 per element, a count of 5 passes and 6 is refused.
        if (n > bin_.size() || (bin_.size() - start) / unit < n)
            return fail("unreadable binary property list");
        out = bin_.substr(start, std::size_t(n) * unit);
        return {};
    }

    // The count in a marker's low bits, or in the integer object after it; where the
    // contents start.
    // A container's references: `n` of them (keys, then values, for a dictionary) from `at`.
    struct Refs {
        std::size_t at = 0;
        std::uint64_t n = 0;
        bool dict = false;
    };
    // Reads the container's length and marks it open (a container inside itself is refused).
    Status openContainer(std::uint64_t id, std::uint64_t at, int depth, Refs& refs) {
        // The open mark catches a cycle as soon as it closes, whatever the depth limit; both cases
        // give the same error.
        if (depth >= maxDepth_ || open_[id]) return fail("nested too deeply");
        refs.dict = (std::uint8_t(bin_[at]) >> 4) == 0xD;
        BASE_TRY(length(at, refs.at, refs.n));
        const std::uint64_t total = refs.dict ? refs.n * 2 : refs.n;
        if (total > bin_.size() || (bin_.size() - refs.at) / refSize_ < total)
            return fail("unreadable binary property list");
        open_[id] = true;
        return {};
    }
    bool refAt(const Refs& refs, std::uint64_t k, std::uint64_t& child) const {
        // An id beyond the table is refused here, so callers can use `child` as an index into the
        // table and open_ without another check.
        return number(refs.at + std::size_t(k) * refSize_, refSize_, child) && child < count_;
    }

    // On success `start` is never past the end of the input, which callers rely on when they
    // subtract it from the size.
    Status length(std::uint64_t at, std::size_t& start, std::uint64_t& n) {
        n = std::uint8_t(bin_[at]) & 0xF;
        start = std::size_t(at) + 1;
        if (n != 0xF) return {};
        if (start >= bin_.size() || (std::uint8_t(bin_[start]) >> 4) != 0x1)
            return fail("unreadable binary property list");
        // For 5F 10 14 the integer's marker 10 gives a width of 1, so the count is 20 and the
        // contents start three bytes after the object's own marker.
        const std::size_t width = std::size_t(1) << (std::uint8_t(bin_[start]) & 0x3);
        if (!number(start + 1, width, n)) return fail("unreadable binary property list");
        start += 1 + width;
        return {};
    }

    // 1, 2, 4 and 8 bytes as they stand; 16 bytes keep their low 8.
    Status integer(std::uint64_t at, int low, Value& out) {
        const std::size_t width = std::size_t(1) << low;
        const std::size_t from = std::size_t(at) + 1;
        // After this check the call to number() can't fail, which is why its result isn't looked
        // at.
        if (low > 4 || from > bin_.size() || bin_.size() - from < width)
            return fail("unreadable binary property list");
        std::uint64_t n = 0;
        number(from + (width == 16 ? 8 : 0), std::min<std::size_t>(width, 8), n);
        // Shorter fields were widened with zeros and stay positive, C8 being 200; eight bytes FF
        // turn into -1, matching what Writer::integer() writes.
        out = std::int64_t(n);
        return {};
    }

    Status real(std::uint64_t at, int low, Value& out) {
        std::uint64_t bits = 0;
        // Low half 2 is a 4-byte float, widened to double, and 3 an 8-byte double. Another size,
        // or a number cut short by the end of the input, falls through to the error.
        if (low == 2 && number(std::size_t(at) + 1, 4, bits)) {
            out = double(std::bit_cast<float>(std::uint32_t(bits)));
            return {};
        }
        if (low == 3 && number(std::size_t(at) + 1, 8, bits)) {
            out = std::bit_cast<double>(bits);
            return {};
        }
        return fail("unreadable binary property list");
    }

    bool number(std::size_t at, std::size_t width, std::uint64_t& out) const {
        // `at` is compared before the subtraction so that it can't wrap, and `at + width` is never
        // formed as it might overflow. On failure `out` is left as it was.
        if (width == 0 || width > 8 || at > bin_.size() || bin_.size() - at < width) return false;
        out = 0;
        for (std::size_t k = 0; k < width; ++k) out = out << 8 | std::uint8_t(bin_[at + k]);
        return true;
    }

    static Error fail(const std::string& why) { return malformedPlist(why); }

    std::string_view bin_;
    int maxDepth_;
    // The root dictionary's entries read whole; all of them when none.
    std::optional<std::span<const std::string_view>> fields_;
    // The others are checked as a whole read would read them.
    bool checkOthers_;
    std::size_t offsetSize_ = 0, refSize_ = 0;
    std::uint64_t count_ = 0, table_ = 0, values_ = 0;
    // One mark per object id, set for the containers on the way from the root to the value being
    // read.
    std::vector<bool> open_;
};

}  // namespace

// Texts and data are copied out of the input, so `bytes` need not outlive the result.
Result<Value> readBinaryPlist(std::string_view bytes, int maxDepth) {
    return Reader(bytes, maxDepth).read();
}

// With only "name" asked for, {"name": "x", "items": [1, 2, 3]} gives "x" and an array of three
// default values. A root that is not a dictionary is read whole, and a field that isn't there is
// no error.
Result<Value> readBinaryPlistFields(std::string_view bytes, int maxDepth,
                                    std::span<const std::string_view> fields, bool checkOthers) {
    return Reader(bytes, maxDepth, fields, checkOthers).read();
}

void outlineValue(Value& value) {
    if (const Array* array = value.getArray()) {
        // The new array is built before the assignment replaces the old one, so `array` is still
        // valid when its size is taken.
        value = Array(array->size());
    } else if (value.getDictionary()) {
        value = Dictionary{};
    } else {
        value = Value();
    }
}

}  // namespace base::detail

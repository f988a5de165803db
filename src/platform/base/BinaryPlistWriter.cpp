/*
 * Turns a value tree into the bytes of a binary property list, after a first walk that only
 * counts. Each object is appended to one buffer, its start is noted in a table of offsets, and its
 * index in that table is the number by which containers refer to it. Children are written before
 * their container, which needs their numbers. A value that cannot be held ends the walk with an
 * error that names its key path. A Writer serves one write, since its offsets and strings are not
 * reset.
 */
#include "platform/base/BinaryPlistWriter.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "platform/base/Plist.h"
#include "platform/base/Text.h"

namespace base::detail {

namespace {

// Bytes needed for an unsigned number in a field of 1, 2, 4 or 8 bytes.
int fieldSize(std::uint64_t n) {
    if (n <= 0xFF) return 1;
    if (n <= 0xFFFF) return 2;
    if (n <= 0xFFFFFFFF) return 4;
    return 8;
}

// The writer of the "bplist00" format: objects after the header in post-order (children
// before their container), the offset table, then the trailer. Strings and keys are written
// once and shared.
class Writer {
  public:
    // The width of a reference must be settled before the first container is written, when the
    // final number of objects is not yet known. An upper bound is enough, as sharing can only make
    // the width larger than needed. An array of 300 equal strings counts as 301 and gets 2-byte
    // references, though it ends up as 2 objects.
    explicit Writer(const Value& root) : refSize_(fieldSize(countObjects(root))) {}

    Result<Data> write(const Value& root) {
        out_.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'});
        std::uint64_t top = 0;
        if (auto status = object(root, "", top); !status) return status.error();
        // Every offset is smaller than the table's own position, so a width that holds this
        // position holds them all.
        const std::uint64_t tableOffset = out_.size();
        const int offsetSize = fieldSize(tableOffset);
        for (std::uint64_t offset : offsets_) putNumber(offset, offsetSize);
        // The trailer is 32 bytes: 6 zeros, the two widths, then the object count, the root's
        // number and the table's position in 8 bytes each. A reader finds it by counting back from
        // the end, so nothing may follow it.
        out_.insert(out_.end(), 6, 0);
        out_.push_back(std::uint8_t(offsetSize));
        out_.push_back(std::uint8_t(refSize_));
        putNumber(offsets_.size(), 8);
        putNumber(top, 8);
        putNumber(tableOffset, 8);
        return std::move(out_);
    }

  private:
    // An upper bound on the objects (shared strings count once per use).
    static std::uint64_t countObjects(const Value& value) {
        std::uint64_t n = 1;
        if (const Array* array = value.getArray()) {
            for (const Value& item : *array) n += countObjects(item);
        } else if (const Dictionary* dict = value.getDictionary()) {
            for (const auto& [key, item] : *dict) n += 1 + countObjects(item);
        }
        return n;
    }

    Status object(const Value& value, const std::string& path, std::uint64_t& id) {
        switch (value.type()) {
            case Value::Type::Null:
                return unsupportedPlistValue(path, "a null value");
            case Value::Type::Object:
                return unsupportedPlistValue(path, "an object");
            case Value::Type::Bool:
                id = begin();
                out_.push_back(*value.getBool() ? 0x09 : 0x08);
                return {};
            case Value::Type::Integer:
                id = integer(*value.getInteger());
                return {};
            case Value::Type::Double:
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
        return unsupportedPlistValue(path, "a value of no known kind");
    }

    Status array(const Array& items, const std::string& path, std::uint64_t& id) {
        std::vector<std::uint64_t> refs(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            BASE_TRY(object(items[i], path + "[" + std::to_string(i) + "]", refs[i]));
        }
        // The array gets its number only now, because its items had to be appended first and
        // begin() must be followed at once by the object's own marker.
        id = begin();
        marker(0xA0, refs.size());
        for (auto ref : refs) putNumber(ref, refSize_);
        return {};
    }

    Status dictionary(const Dictionary& dict, const std::string& path, std::uint64_t& id) {
        std::vector<std::uint64_t> keys, values;
        keys.reserve(dict.size());
        values.reserve(dict.size());
        for (const auto& [key, item] : dict) {
            std::uint64_t keyId = 0, valueId = 0;
            BASE_TRY(string(key, path, "a key with a NUL character", keyId));
            BASE_TRY(object(item, path.empty() ? key : path + "." + key, valueId));
            keys.push_back(keyId);
            values.push_back(valueId);
        }
        // Keys and values go out as two runs in the same order, so a reader pairs the first key
        // with the value `count` references further on.
        id = begin();
        marker(0xD0, keys.size());
        for (auto ref : keys) putNumber(ref, refSize_);
        for (auto ref : values) putNumber(ref, refSize_);
        return {};
    }

    Status string(const std::string& text, const std::string& path, const char* nulError,
                  std::uint64_t& id) {
        if (text.find('\0') != std::string::npos) return unsupportedPlistValue(path, nulError);
        if (auto known = strings_.find(text); known != strings_.end()) {
            id = known->second;
            return {};
        }
        id = begin();
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            marker(0x50, text.size());
            out_.insert(out_.end(), text.begin(), text.end());
        } else {
            // The count is in UTF-16 units, not in bytes of the text: "é" is two bytes in UTF-8
            // but one unit, written 61 00 E9.
            std::u16string units = text::toUtf16(text);
            marker(0x60, units.size());
            for (char16_t unit : units) putNumber(unit, 2);
        }
        strings_.emplace(text, id);
        return {};
    }

    // Dates keep the range the reader can hand back (whole seconds fit 32 bits).
    Status date(double seconds1970, const std::string& path, std::uint64_t& id) {
        const double since2001 = seconds1970 - kPlistEpochSince1970;
        const double whole = std::floor(since2001);
        // Written as a negated test so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
              whole < std::numeric_limits<std::int32_t>::max()))
            return unsupportedPlistValue(path, "a date outside 1901-2038 of its epoch");
        id = real(0x33, since2001);
        return {};
    }

    std::uint64_t integer(std::int64_t n) {
        const std::uint64_t id = begin();
        // Shorter fields are read as unsigned, so a negative number takes all 8 bytes. 300 becomes
        // 11 01 2C: the marker's low bits hold the width as a power of two, here 1 for 2 bytes.
        const int size = n < 0 ? 8 : fieldSize(std::uint64_t(n));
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
        if (count < 15) {
            out_.push_back(std::uint8_t(kind | count));
            return;
        }
        // A string of 20 ASCII characters starts 5F 10 14: the low bits F announce a count, which
        // follows as a 1-byte integer without being an object of its own.
        out_.push_back(std::uint8_t(kind | 0x0F));
        const int size = fieldSize(count);
        out_.push_back(std::uint8_t(0x10 | std::countr_zero(unsigned(size))));
        putNumber(count, size);
    }

    std::uint64_t begin() {
        offsets_.push_back(out_.size());
        return offsets_.size() - 1;
    }

    void putNumber(std::uint64_t n, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            out_.push_back(std::uint8_t(n >> shift));
    }

    int refSize_;
    Data out_;
    std::vector<std::uint64_t> offsets_;
    std::unordered_map<std::string, std::uint64_t> strings_;
};

}  // namespace

Result<Data> writeBinaryPlist(const Value& value) {
    return Writer(value).write(value);
}

}  // namespace base::detail

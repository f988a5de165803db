#include "platform/base/Plist.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/BinaryPlistWriter.h"
#include "platform/base/Log.h"

namespace base {

namespace {

constexpr int kMaxPlistDepth = 512;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

}  // namespace

namespace detail {

Error unsupportedPlistValue(const std::string& path, const std::string& what) {
    std::string where = path.empty() ? "the root" : "\"" + path + "\"";
    Error error = Error::withDescription(kBaseErrorDomain, kUnsupportedValueError,
                                         "A property list cannot hold " + what + " at " + where);
    error.userInfo()["keyPath"] = path;
    return error;
}

}  // namespace detail

namespace {

using detail::unsupportedPlistValue;

Error malformed(const std::string& why) {
    LOG_WARNING("Malformed property list: {}", why);
    return Error::withDescription(kBaseErrorDomain, kMalformedPlistError,
                                  "Malformed property list: " + why);
}

std::string childPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
}

// Builds a plist node; on failure `error` names the first offending key path.
// XML plists keep whole seconds; the writer truncates toward the epoch, so floor first.
plist_t toNode(const Value& value, const std::string& path, bool wholeSeconds,
               std::optional<Error>& error) {
    switch (value.type()) {
        case Value::Type::Null:
            error = unsupportedPlistValue(path, "a null value");
            return nullptr;
        case Value::Type::Object:
            error = unsupportedPlistValue(path, "an object");
            return nullptr;
        case Value::Type::Bool:
            return plist_new_bool(*value.getBool() ? 1 : 0);
        case Value::Type::Integer:
            return plist_new_uint(std::uint64_t(*value.getInteger()));
        case Value::Type::Double:
            return plist_new_real(*value.getDouble());
        case Value::Type::String: {
            const std::string& s = *value.getString();
            if (s.find('\0') != std::string::npos) {
                error = unsupportedPlistValue(path, "a string with a NUL character");
                return nullptr;
            }
            return plist_new_string(s.c_str());
        }
        case Value::Type::Data: {
            const Data& d = *value.getData();
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        case Value::Type::Date: {
            double since2001 = value.getDate()->seconds() - kPlistEpochSince1970;
            if (wholeSeconds) since2001 = std::floor(since2001);
            double whole = std::floor(since2001);
            if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
                  whole < std::numeric_limits<std::int32_t>::max())) {
                error = unsupportedPlistValue(path, "a date outside 1901-2038 of its epoch");
                return nullptr;
            }
            auto sec = std::int32_t(whole);
            auto usec = std::int32_t(std::lround((since2001 - whole) * 1e6));
            if (usec >= 1000000) ++sec, usec -= 1000000;
            return plist_new_date(sec, usec);
        }
        case Value::Type::Array: {
            PlistPtr array(plist_new_array());
            std::size_t index = 0;
            for (const Value& item : *value.getArray()) {
                plist_t node =
                    toNode(item, path + "[" + std::to_string(index++) + "]", wholeSeconds, error);
                if (!node) return nullptr;
                plist_array_append_item(array.get(), node);
            }
            return array.release();
        }
        case Value::Type::Dictionary: {
            PlistPtr dict(plist_new_dict());
            for (const auto& [key, item] : *value.getDictionary()) {
                if (key.find('\0') != std::string::npos) {
                    error = unsupportedPlistValue(path, "a key with a NUL character");
                    return nullptr;
                }
                plist_t node = toNode(item, childPath(path, key), wholeSeconds, error);
                if (!node) return nullptr;
                plist_dict_set_item(dict.get(), key.c_str(), node);
            }
            return dict.release();
        }
    }
    return nullptr;
}

Result<PlistPtr> toRoot(const Value& value, bool wholeSeconds) {
    std::optional<Error> error;
    PlistPtr root(toNode(value, "", wholeSeconds, error));
    if (!root) {
        if (!error)
            error = Error::withDescription(kBaseErrorDomain, kUnsupportedValueError,
                                           "Cannot build the property list");
        LOG_WARNING("{}", error->localizedDescription());
        return *error;
    }
    return root;
}

double dateFromNode(plist_t node) {
    std::int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // The library splits the stored double toward zero and hands back the fraction unsigned.
    double since2001 = sec < 0 ? double(sec) - usec / 1e6 : double(sec) + usec / 1e6;
    return since2001 + kPlistEpochSince1970;
}

// False when the input nests too deeply.
bool fromNode(plist_t node, Value& out, int depth) {
    if (depth > kMaxPlistDepth) return false;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = b != 0;
            return true;
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            out = std::int64_t(u);
            return true;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            out = d;
            return true;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            std::uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            out = s ? std::string(s, length) : std::string();
            return true;
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* d = plist_get_data_ptr(node, &length);
            auto* bytes = reinterpret_cast<const std::uint8_t*>(d);
            out = d ? Data(bytes, bytes + length) : Data();
            return true;
        }
        case PLIST_DATE:
            out = Time::fromSeconds(dateFromNode(node));
            return true;
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            out = Value::dictionary({{"CF$UID", Value(std::int64_t(uid))}});
            return true;
        }
        case PLIST_ARRAY: {
            Array items;
            items.reserve(plist_array_get_size(node));
            // An iterator: reading item i by index walks the list from its start in parsed
            // plists, which makes long arrays quadratic.
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            bool ok = true;
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, it, &item);
                if (!item) break;
                items.emplace_back();
                if (!fromNode(item, items.back(), depth + 1)) {
                    ok = false;
                    break;
                }
            }
            std::free(it);
            if (!ok) return false;
            out = std::move(items);
            return true;
        }
        case PLIST_DICT: {
            Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                std::string name = key ? key : "";
                std::free(key);
                if (!fromNode(item, dict[name], depth + 1)) {
                    ok = false;
                    break;
                }
            }
            std::free(it);
            if (!ok) return false;
            out = std::move(dict);
            return true;
        }
        default:
            out = Value();
            return true;
    }
}

// How deeply arrays and dicts nest in an XML plist, read from the text alone: libplist builds
// and frees its tree recursively, so over-deep input must be refused before it sees it.
// Comments, CDATA and declarations are skipped; a self-closing container does not nest.
int xmlNesting(std::string_view xml) {
    int depth = 0, deepest = 0;
    auto startsWith = [&](std::size_t at, std::string_view what) {
        return xml.compare(at, what.size(), what) == 0;
    };
    auto isContainer = [&](std::size_t at, std::string_view name) {
        if (!startsWith(at, name)) return false;
        std::size_t after = at + name.size();
        return after < xml.size() &&
               (xml[after] == '>' || xml[after] == '/' || std::isspace(std::uint8_t(xml[after])));
    };
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        std::size_t tag = i + 1;
        std::string_view close = ">";
        if (startsWith(tag, "!--"))
            close = "-->";
        else if (startsWith(tag, "![CDATA["))
            close = "]]>";
        std::size_t end = xml.find(close, tag);
        if (end == std::string_view::npos) break;
        if (isContainer(tag, "array") || isContainer(tag, "dict")) {
            if (xml[end - 1] != '/') deepest = std::max(deepest, ++depth);
        } else if (isContainer(tag, "/array") || isContainer(tag, "/dict")) {
            --depth;
        }
        i = end + close.size();
    }
    return deepest;
}

// What libplist must not be given: it asserts on a dictionary key that is not a string.
constexpr int kBadDictionaryKey = -1;

// The same for a binary plist, from its offset table: the longest chain of containers from the
// top object. A reference cycle counts as too deep; a dictionary key that is not a string gives
// kBadDictionaryKey; input the reader cannot follow otherwise gives 0 and is left to libplist to
// refuse.
int binaryNesting(std::string_view bin) {
    constexpr std::size_t kTrailer = 32;
    if (bin.size() < 8 + kTrailer) return 0;
    auto bytesAt = [&](std::size_t at, std::size_t width, std::uint64_t& out) {
        if (width == 0 || width > 8 || at > bin.size() || bin.size() - at < width) return false;
        out = 0;
        for (std::size_t k = 0; k < width; ++k) out = out << 8 | std::uint8_t(bin[at + k]);
        return true;
    };
    std::size_t trailer = bin.size() - kTrailer;
    std::size_t offsetSize = std::uint8_t(bin[trailer + 6]);
    std::size_t refSize = std::uint8_t(bin[trailer + 7]);
    std::uint64_t count = 0, top = 0, table = 0;
    if (!bytesAt(trailer + 8, 8, count) || !bytesAt(trailer + 16, 8, top) ||
        !bytesAt(trailer + 24, 8, table) || count > bin.size() || top >= count)
        return 0;
    // The marker byte of an object: its type in the high four bits.
    auto markerOf = [&](std::uint64_t object, std::uint8_t& marker, std::uint64_t& at) {
        if (!bytesAt(std::size_t(table + object * offsetSize), offsetSize, at) || at >= bin.size())
            return false;
        marker = std::uint8_t(bin[at]);
        return true;
    };
    // A string (ASCII, UTF-16 or UTF-8) with no NUL in it, as libplist expects of a key.
    auto isPlainKey = [&](std::uint8_t marker, std::size_t at) {
        int type = marker >> 4;
        if (type != 0x5 && type != 0x6 && type != 0x7) return false;
        std::uint64_t length = marker & 0xF;
        std::size_t chars = at + 1;
        if (length == 0xF) {
            if (chars >= bin.size() || (std::uint8_t(bin[chars]) >> 4) != 0x1) return false;
            std::size_t width = std::size_t(1) << (std::uint8_t(bin[chars]) & 0xF);
            if (!bytesAt(chars + 1, width, length)) return false;
            chars += 1 + width;
        }
        std::size_t unit = type == 0x6 ? 2 : 1;
        if (length > bin.size() || chars > bin.size() || (bin.size() - chars) / unit < length)
            return false;
        for (std::size_t k = 0; k < length; ++k) {
            bool zero = bin[chars + k * unit] == 0 && (unit == 1 || bin[chars + k * unit + 1] == 0);
            if (zero) return false;
        }
        return true;
    };
    bool badKey = false;
    // An object's children: the references after its marker (and its length, when long).
    auto children = [&](std::uint64_t object, bool& container, std::vector<std::uint64_t>& out) {
        out.clear();
        std::uint64_t at = 0;
        std::uint8_t marker = 0;
        if (!markerOf(object, marker, at)) return false;
        int type = marker >> 4;
        container = type == 0xA || type == 0xC || type == 0xD;
        if (!container) return true;
        std::uint64_t n = marker & 0xF;
        std::size_t refs = std::size_t(at) + 1;
        if (n == 0xF) {
            if (refs >= bin.size() || (std::uint8_t(bin[refs]) >> 4) != 0x1) return false;
            std::size_t width = std::size_t(1) << (std::uint8_t(bin[refs]) & 0xF);
            if (!bytesAt(refs + 1, width, n)) return false;
            refs += 1 + width;
        }
        if (type == 0xD) n *= 2;
        if (n > bin.size()) return false;
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint64_t ref = 0;
            if (!bytesAt(refs + std::size_t(k) * refSize, refSize, ref) || ref >= count)
                return false;
            if (type == 0xD && k < n / 2) {  // a key: ASCII, UTF-16 or UTF-8 string
                std::uint8_t keyMarker = 0;
                std::uint64_t keyAt = 0;
                if (!markerOf(ref, keyMarker, keyAt)) return false;
                if (!isPlainKey(keyMarker, std::size_t(keyAt))) {
                    badKey = true;
                    return false;
                }
            }
            out.push_back(ref);
        }
        return true;
    };
    // Depth-first without recursion; nesting[i] is known once i is done.
    enum : std::uint8_t { kNew, kOpen, kDone };
    struct Frame {
        std::uint64_t object = 0;
        bool container = false;
        std::vector<std::uint64_t> kids;
        std::size_t next = 0;
    };
    std::vector<std::uint8_t> state(std::size_t(count), kNew);
    std::vector<int> nesting(std::size_t(count), 0);
    std::vector<Frame> stack;
    auto open = [&](std::uint64_t object) {
        Frame frame;
        frame.object = object;
        if (!children(object, frame.container, frame.kids)) return false;
        state[object] = kOpen;
        stack.push_back(std::move(frame));
        return true;
    };
    if (!open(top)) return badKey ? kBadDictionaryKey : 0;
    while (!stack.empty()) {
        if (stack.size() > std::size_t(kMaxPlistDepth)) return kMaxPlistDepth + 1;
        Frame& frame = stack.back();
        if (frame.next == frame.kids.size()) {
            int deepest = 0;
            for (auto kid : frame.kids) deepest = std::max(deepest, nesting[kid]);
            nesting[frame.object] = deepest + (frame.container ? 1 : 0);
            state[frame.object] = kDone;
            stack.pop_back();
            continue;
        }
        std::uint64_t kid = frame.kids[frame.next++];
        if (state[kid] == kOpen) return kMaxPlistDepth + 1;  // a cycle
        if (state[kid] == kNew && !open(kid)) return badKey ? kBadDictionaryKey : 0;
    }
    return nesting[top];
}

}  // namespace

Result<Value> parsePlist(std::string_view bytes) {
    if (bytes.empty()) return malformed("no bytes");
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return malformed("too large");
    plist_t raw = nullptr;
    auto length = std::uint32_t(bytes.size());
    bool binary = bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
    int nesting = binary ? binaryNesting(bytes) : xmlNesting(bytes);
    if (nesting == kBadDictionaryKey) return malformed("a dictionary key that is not a string");
    if (nesting > kMaxPlistDepth) return malformed("nested too deeply");
    if (binary)
        plist_from_bin(bytes.data(), length, &raw);
    else
        plist_from_xml(bytes.data(), length, &raw);
    PlistPtr root(raw);
    if (!root) return malformed(binary ? "unreadable binary property list" : "unreadable XML");
    Value out;
    if (!fromNode(root.get(), out, 0)) return malformed("nested too deeply");
    return out;
}

Result<Value> parsePlist(const Data& bytes) {
    return parsePlist(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<std::string> toXmlPlist(const Value& value) {
    auto root = BASE_TRY(toRoot(value, true));
    char* buffer = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &buffer, &length);
    if (!buffer)
        return Error::withDescription(kBaseErrorDomain, kUnsupportedValueError,
                                      "Cannot write the XML property list");
    std::string out(buffer, length);
    plist_to_xml_free(buffer);
    return out;
}

Result<Data> toBinaryPlist(const Value& value) {
    auto bytes = detail::writeBinaryPlist(value);
    if (!bytes) LOG_WARNING("{}", bytes.error().localizedDescription());
    return bytes;
}

}  // namespace base

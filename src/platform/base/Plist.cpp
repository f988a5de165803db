/*
 * Converts between Value trees and property lists, using libplist for XML and the detail functions
 * for binary. Reading looks at the first eight bytes: a binary header goes to readBinaryPlist, and
 * other input is measured for nesting, parsed by libplist and copied into a Value by fromNode.
 * Writing XML goes the other way, with toNode building a libplist tree that toRoot owns until it
 * is printed, while binary output never touches that tree. Failures come back as an Error and are
 * also logged.
 */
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

#include "platform/base/BinaryPlist.h"
#include "platform/base/Log.h"

namespace base {

namespace {

using detail::kMaxPlistDepth;

// plist_free releases a node together with its children, so only the root of a tree may be held by
// a PlistPtr. A node already added to an array or dict belongs to that container.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

}  // namespace

namespace detail {

// An empty path stands for the root in the message, but is still stored as it is under "keyPath".
Error unsupportedPlistValue(const std::string& path, const std::string& what) {
    std::string where = path.empty() ? "the root" : "\"" + path + "\"";
    Error error = Error::withDescription(kBaseErrorDomain, kUnsupportedValueError,
                                         "A property list cannot hold " + what + " at " + where);
    error.userInfo()["keyPath"] = path;
    return error;
}

Error malformedPlist(const std::string& why) {
    LOG_WARNING("Malformed property list: {}", why);
    return Error::withDescription(kBaseErrorDomain, kMalformedPlistError,
                                  "Malformed property list: " + why);
}

}  // namespace detail

namespace {

using detail::malformedPlist;
using detail::unsupportedPlistValue;

// Joins a key to its parent's path: "items[2]" and "name" give "items[2].name". A key directly
// under the root gets no leading dot.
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
            // plist_new_string takes a C string, so "ab", NUL, "cd" would be stored as just "ab".
            // Refusing it avoids a silent cut.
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
            // Here 10.7 becomes 10 and -0.5 becomes -1, which leaves no fraction for the
            // microseconds below.
            if (wholeSeconds) since2001 = std::floor(since2001);
            double whole = std::floor(since2001);
            // Written as a negated range test so that NaN, which fails every comparison, is
            // refused too. The upper bound is exclusive so that the carry into sec below cannot
            // overflow.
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
            // Held by a PlistPtr while it is filled, so the early return for a bad item frees the
            // items added so far. release() then hands the finished array to the caller.
            PlistPtr array(plist_new_array());
            std::size_t index = 0;
            for (const Value& item : *value.getArray()) {
                plist_t node =
                    toNode(item, path + "[" + std::to_string(index++) + "]", wholeSeconds, error);
                if (!node) return nullptr;
                // The array takes ownership of the node, which is why it is kept as a raw pointer
                // and not freed here.
                plist_array_append_item(array.get(), node);
            }
            return array.release();
        }
        case Value::Type::Dictionary: {
            PlistPtr dict(plist_new_dict());
            for (const auto& [key, item] : *value.getDictionary()) {
                // Keys are passed as C strings as well, so a NUL would shorten the key and could
                // make two different keys collide. The error names the path of the dictionary, not
                // of the key.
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

// Turns toNode's null-or-error outcome into a Result, and logs the failure once here instead of at
// each level of the recursion.
Result<PlistPtr> toRoot(const Value& value, bool wholeSeconds) {
    std::optional<Error> error;
    PlistPtr root(toNode(value, "", wholeSeconds, error));
    if (!root) {
        // toNode can return null without setting an error, when no case matches the type or
        // libplist gives no node. A general error is supplied so that the dereference below is
        // valid.
        if (!error)
            error = Error::withDescription(kBaseErrorDomain, kUnsupportedValueError,
                                           "Cannot build the property list");
        LOG_WARNING("{}", error->localizedDescription());
        return *error;
    }
    return root;
}

// Undoes the epoch shift made in toNode: -2 seconds and 250000 microseconds give -2.25, which is
// 978307197.75 counted from 1970.
double dateFromNode(plist_t node) {
    std::int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // The library splits the stored double toward zero and hands back the fraction unsigned.
    double since2001 = sec < 0 ? double(sec) - usec / 1e6 : double(sec) + usec / 1e6;
    return since2001 + kPlistEpochSince1970;
}

// False when the input nests too deeply.
bool fromNode(plist_t node, Value& out, int depth) {
    // The root has depth 0 and each child one more, so a scalar inside N nested containers sits at
    // depth N. Text that xmlNesting passes at exactly the limit therefore passes here too.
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
            // Values above the signed 64-bit maximum wrap to negative ones: 2^64 - 1 reads as -1.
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
                // The slot is added first and filled in place, so a finished subtree need not be
                // copied in. The recursion does not touch `items`, so the reference to its last
                // element stays valid.
                items.emplace_back();
                if (!fromNode(item, items.back(), depth + 1)) {
                    ok = false;
                    break;
                }
            }
            // The iterator is allocated by libplist and freed by the caller. The loop breaks on
            // failure instead of returning so that this line is reached either way.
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
                // A null item marks the end of the dict. The key is freed here too, which does
                // nothing if it is null.
                if (!item) {
                    std::free(key);
                    break;
                }
                // The key is the caller's to free, so it is copied and released before the
                // recursion, and no exit from the loop can leak it.
                std::string name = key ? key : "";
                std::free(key);
                // A key met twice reuses its entry, so the later value replaces the earlier one.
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
            // Node types without a case above read as a null Value and do not fail the whole
            // document.
            out = Value();
            return true;
    }
}

// How deeply arrays and dicts nest in an XML plist, read from the text alone: libplist builds
// and frees its tree recursively, so over-deep input must be refused before it sees it.
// Comments, CDATA and declarations are skipped; a self-closing container does not nest.
int xmlNesting(std::string_view xml) {
    // `deepest` keeps the highest value `depth` reaches. An array holding a self-closing dict and
    // then an array of strings goes 1, 1, 2 and gives 2.
    int depth = 0, deepest = 0;
    auto startsWith = [&](std::size_t at, std::string_view what) {
        // `at` may equal the size when the text ends in an opening bracket; compare then sees an
        // empty view and the result is false. A larger position would throw.
        return xml.compare(at, what.size(), what) == 0;
    };
    auto isContainer = [&](std::size_t at, std::string_view name) {
        if (!startsWith(at, name)) return false;
        // The character after the name must end it, so an element called "dictionary" is not taken
        // for "dict".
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
        // Comments and CDATA are searched for their own terminator, so a bracket or a container
        // tag inside them is jumped over and not counted.
        std::size_t end = xml.find(close, tag);
        // An unterminated tag ends the scan, and the depth found so far is the answer.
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

}  // namespace

Result<Value> parsePlist(std::string_view bytes) {
    if (bytes.empty()) return malformedPlist("no bytes");
    // libplist takes a 32-bit length. Without this check the cast below would wrap, and an input
    // of 2^32 + 5 bytes would be parsed as 5 bytes.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return malformedPlist("too large");
    // The length is tested first so that memcmp does not read past the end of a short input.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0)
        return detail::readBinaryPlist(bytes, kMaxPlistDepth);
    if (xmlNesting(bytes) > kMaxPlistDepth) return malformedPlist("nested too deeply");
    plist_t raw = nullptr;
    plist_from_xml(bytes.data(), std::uint32_t(bytes.size()), &raw);
    // Owned before it is checked, so the tree is freed on every return below. It stays null when
    // libplist cannot parse the text.
    PlistPtr root(raw);
    if (!root) return malformedPlist("unreadable XML");
    Value out;
    if (!fromNode(root.get(), out, 0)) return malformedPlist("nested too deeply");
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
    // Copied out first because the buffer belongs to libplist and has to go back through its own
    // free function.
    std::string out(buffer, length);
    plist_to_xml_free(buffer);
    return out;
}

// The writer works on the Value directly, without toNode, so its failure is logged here as toRoot
// does for XML.
Result<Data> toBinaryPlist(const Value& value) {
    auto bytes = detail::writeBinaryPlist(value);
    if (!bytes) LOG_WARNING("{}", bytes.error().localizedDescription());
    return bytes;
}

}  // namespace base

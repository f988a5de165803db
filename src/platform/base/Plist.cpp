#include "platform/base/Plist.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "platform/base/Log.h"

namespace base {

namespace {

constexpr int kMaxPlistDepth = 512;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

Error unsupported(const std::string& path, const std::string& what) {
    std::string where = path.empty() ? "the root" : "\"" + path + "\"";
    Error error = Error::withDescription(kBaseErrorDomain, kUnsupportedValueError,
                                         "A property list cannot hold " + what + " at " + where);
    error.userInfo()["keyPath"] = path;
    return error;
}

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
            error = unsupported(path, "a null value");
            return nullptr;
        case Value::Type::Object:
            error = unsupported(path, "an object");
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
                error = unsupported(path, "a string with a NUL character");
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
                error = unsupported(path, "a date outside 1901-2038 of its epoch");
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
                    error = unsupported(path, "a key with a NUL character");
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
            std::uint32_t count = plist_array_get_size(node);
            items.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                items.emplace_back();
                plist_t item = plist_array_get_item(node, i);
                if (item && !fromNode(item, items.back(), depth + 1)) return false;
            }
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

}  // namespace

Result<Value> parsePlist(std::string_view bytes) {
    if (bytes.empty()) return malformed("no bytes");
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return malformed("too large");
    plist_t raw = nullptr;
    auto length = std::uint32_t(bytes.size());
    bool binary = bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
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

namespace {

// The plist as libplist writes it, XML or binary, in an `Out` of bytes.
template <class Out>
Result<Out> writePlist(const Value& value, bool xml) {
    auto root = BASE_TRY(toRoot(value, xml));
    char* buffer = nullptr;
    std::uint32_t length = 0;
    (xml ? plist_to_xml : plist_to_bin)(root.get(), &buffer, &length);
    if (!buffer)
        return Error::withDescription(
            kBaseErrorDomain, kUnsupportedValueError,
            xml ? "Cannot write the XML property list" : "Cannot write the binary property list");
    using Byte = typename Out::value_type;
    Out out(reinterpret_cast<const Byte*>(buffer), reinterpret_cast<const Byte*>(buffer) + length);
    (xml ? plist_to_xml_free : plist_to_bin_free)(buffer);
    return out;
}

}  // namespace

Result<std::string> toXmlPlist(const Value& value) {
    return writePlist<std::string>(value, true);
}

Result<Data> toBinaryPlist(const Value& value) {
    return writePlist<Data>(value, false);
}

}  // namespace base

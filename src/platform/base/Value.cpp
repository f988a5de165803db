/*
 * Implements a variant that holds null, a scalar, a string, bytes, a date, a container or an
 * object handle. The `get` methods look at the stored type, while the `Value` methods convert and
 * return the fallback where they cannot. Failed lookups return one shared null, so they can be
 * chained without checks. Writing by key or appending turns a null into the container it needs,
 * but leaves a value of another type alone. Dictionaries sit behind a pointer in `DictionaryBox`,
 * where no pointer means empty.
 */
#include "platform/base/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <ostream>

#include "platform/base/Log.h"
#include "platform/base/Text.h"

namespace base {

// A store row holds one Value per attribute: the dictionary stays out of line to keep them small.
static_assert(sizeof(Value) <= 40);

namespace {

const Value& nullValue() {
    // Lives as long as the program, so lookups can return a reference to it.
    static const Value kNull;
    return kNull;
}

// Truncates toward zero like a C cast, but saturates instead of overflowing.
std::int64_t saturatingInteger(double d) {
    // NaN fails both comparisons below, and casting it to an integer is undefined.
    if (std::isnan(d)) return 0;
    // As a double this literal rounds up to 2^63, the first value that does not fit, hence `>=`.
    // The next double below it is 2^63 - 1024, which casts exactly.
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(d);
}

std::string formatDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buffer[64];
    // Gives the shortest text that reads back as the same double: 0.1 is "0.1", and 12.0 is "12",
    // just like the integer.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    if (ec != std::errc()) return std::to_string(d);
    return std::string(buffer, end);
}

std::string formatDate(Time t) {
    // Rounds down rather than toward zero, so -0.5 becomes -1 and prints as 23:59:59 of the day
    // before the epoch.
    double seconds = std::floor(t.seconds());
    // Written as a negated range so that NaN, which fails both comparisons, also leaves here
    // before the cast to `time_t`. Such times print as a plain number of seconds, fraction
    // included.
    if (!(seconds > -62135596800.0 && seconds < 253402300800.0)) return formatDouble(t.seconds());
    std::time_t whole = std::time_t(seconds);
    std::tm tm{};
    gmtime_r(&whole, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buffer;
}

void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Recurses through containers, appending to one string. The text resembles JSON, but bytes appear
// as hex in angle brackets and objects as an address, so it is not meant to be parsed back.
void describe(const Value& v, std::string& out) {
    switch (v.type()) {
        case Value::Type::Null:
            out += "null";
            break;
        case Value::Type::Bool:
            out += *v.getBool() ? "true" : "false";
            break;
        case Value::Type::Integer:
            out += std::to_string(*v.getInteger());
            break;
        case Value::Type::Double:
            out += formatDouble(*v.getDouble());
            break;
        case Value::Type::String:
            appendQuoted(out, *v.getString());
            break;
        case Value::Type::Data: {
            out += '<' + text::hexEncode(*v.getData()) + '>';
            break;
        }
        case Value::Type::Date:
            appendQuoted(out, formatDate(*v.getDate()));
            break;
        case Value::Type::Array: {
            out += '[';
            bool first = true;
            for (const Value& item : *v.getArray()) {
                if (!first) out += ',';
                first = false;
                describe(item, out);
            }
            out += ']';
            break;
        }
        case Value::Type::Dictionary: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : *v.getDictionary()) {
                if (!first) out += ',';
                first = false;
                appendQuoted(out, key);
                out += ':';
                describe(item, out);
            }
            out += '}';
            break;
        }
        case Value::Type::Object: {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "<object %p>", v.getObjectHandle()->get());
            out += buffer;
            break;
        }
    }
}

}  // namespace

DictionaryBox::DictionaryBox(Dictionary d) {
    // An empty dictionary allocates nothing. `map_` may still point to an empty map later, after
    // an erase or a mutable `get`, so both forms have to count as empty.
    if (!d.empty()) map_ = std::make_unique<Dictionary>(std::move(d));
}

DictionaryBox::DictionaryBox(const DictionaryBox& other)
    : map_(other.map_ && !other.map_->empty() ? std::make_unique<Dictionary>(*other.map_)
                                              : nullptr) {}

DictionaryBox& DictionaryBox::operator=(const DictionaryBox& other) {
    // The copy is complete before the old map is released, so a failed allocation changes nothing,
    // and `other` may even live inside this map.
    if (this != &other) *this = DictionaryBox(other);
    return *this;
}

DictionaryBox& DictionaryBox::operator=(DictionaryBox&& other) noexcept = default;
DictionaryBox::~DictionaryBox() = default;

// Reading does not allocate: boxes without a map share one static empty dictionary.
const Dictionary& DictionaryBox::get() const {
    static const Dictionary kEmpty;
    return map_ ? *map_ : kEmpty;
}

Dictionary& DictionaryBox::get() {
    // Callers may insert through the reference, so a real map must exist, even if nothing is then
    // added.
    if (!map_) map_ = std::make_unique<Dictionary>();
    return *map_;
}

bool DictionaryBox::operator==(const DictionaryBox& other) const {
    // Compares through `get`, so that a box without a map equals one with an empty map.
    return get() == other.get();
}

bool ObjectHandle::matches(const std::type_info& type) const {
    // Matches the exact type only; a base class of the stored type does not match.
    return type_ == std::type_index(type);
}

std::optional<bool> Value::getBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> Value::getInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    return std::nullopt;
}

std::optional<double> Value::getDouble() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    // The one `get` method that converts: an integer is accepted as a double, rounded if it is too
    // large to be exact. `getInteger` does not accept a double in return.
    if (auto* i = std::get_if<std::int64_t>(&v_)) return double(*i);
    return std::nullopt;
}

const std::string* Value::getString() const {
    return std::get_if<std::string>(&v_);
}
const base::Data* Value::getData() const {
    return std::get_if<base::Data>(&v_);
}

std::optional<Time> Value::getDate() const {
    if (auto* t = std::get_if<Time>(&v_)) return *t;
    return std::nullopt;
}

const base::Array* Value::getArray() const {
    return std::get_if<base::Array>(&v_);
}
base::Array* Value::getArray() {
    return std::get_if<base::Array>(&v_);
}
const base::Dictionary* Value::getDictionary() const {
    auto* box = std::get_if<DictionaryBox>(&v_);
    // An empty dictionary still gives a pointer; null means the value is of another type.
    return box ? &box->get() : nullptr;
}
base::Dictionary* Value::getDictionary() {
    auto* box = std::get_if<DictionaryBox>(&v_);
    return box ? &box->get() : nullptr;
}

bool Value::boolValue(bool fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_);
        case Type::Integer:
            return std::get<std::int64_t>(v_) != 0;
        case Type::Double:
            // NaN differs from 0 and so reads as true.
            return std::get<double>(v_) != 0;
        case Type::String:
            return text::leadingBool(std::get<std::string>(v_)).value_or(fallback);
        default:
            return fallback;
    }
}

std::int64_t Value::intValue(std::int64_t fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::Integer:
            return std::get<std::int64_t>(v_);
        case Type::Double:
            return saturatingInteger(std::get<double>(v_));
        case Type::String: {
            const std::string& s = std::get<std::string>(v_);
            // "12.9" reads 12 and "1e3" reads 1, as the leading-integer reader does.
            return text::leadingInteger(s).value_or(fallback);
        }
        default:
            return fallback;
    }
}

double Value::doubleValue(double fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::Integer:
            return double(std::get<std::int64_t>(v_));
        case Type::Double:
            return std::get<double>(v_);
        case Type::String:
            return text::leadingDouble(std::get<std::string>(v_)).value_or(fallback);
        default:
            return fallback;
    }
}

// Unlike `description`, gives strings without quotes and booleans as "1" or "0". Null, bytes,
// containers and objects give the fallback.
std::string Value::stringValue(std::string fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_) ? "1" : "0";
        case Type::Integer:
            return std::to_string(std::get<std::int64_t>(v_));
        case Type::Double:
            return formatDouble(std::get<double>(v_));
        case Type::String:
            return std::get<std::string>(v_);
        case Type::Date:
            return formatDate(std::get<Time>(v_));
        default:
            return fallback;
    }
}

// Returns null only for a missing key or a value that is no dictionary, so a stored null can be
// told apart, which `operator[]` does not allow.
const Value* Value::find(std::string_view key) const {
    const base::Dictionary* d = getDictionary();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

const Value& Value::operator[](std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : nullValue();
}

// A missing key is inserted as null, even if the caller only reads. On a null value, v["a"]["b"] =
// 1 first makes v a dictionary with a null "a", then turns that into a dictionary too, giving
// {"a": {"b": 1}}.
Value& Value::operator[](std::string_view key) {
    if (isNull()) v_ = DictionaryBox();
    base::Dictionary* d = getDictionary();
    if (!d) {
        // Writing a key into a non-dictionary goes nowhere rather than destroying the value.
        LOG_WARNING("Value: key \"{}\" set on a value that is not a dictionary", key);
        thread_local Value scratch;
        // Emptied each time, so that an earlier stray write does not show up here. The next stray
        // write on this thread reuses the same object, so the reference is not to be kept.
        scratch = Value();
        return scratch;
    }
    auto it = d->find(key);
    if (it == d->end()) it = d->emplace(std::string(key), Value()).first;
    return it->second;
}

bool Value::erase(std::string_view key) {
    base::Dictionary* d = getDictionary();
    if (!d) return false;
    auto it = d->find(key);
    if (it == d->end()) return false;
    d->erase(it);
    return true;
}

const Value& Value::at(std::size_t index) const {
    const base::Array* a = getArray();
    // Covers both a bad index and a value that is not an array. A dictionary has a `size` but
    // gives null for every index.
    if (!a || index >= a->size()) return nullValue();
    return (*a)[index];
}

// Takes its argument by value, so a value can be appended to itself: the copy exists before the
// array changes.
void Value::append(Value v) {
    if (isNull()) v_ = base::Array{};
    base::Array* a = getArray();
    if (!a) {
        LOG_WARNING("Value: append on a value that is not an array");
        return;
    }
    a->push_back(std::move(v));
}

// Counts the entries of containers only; a string or bytes give 0, not their length.
std::size_t Value::size() const {
    if (const base::Array* a = getArray()) return a->size();
    if (const base::Dictionary* d = getDictionary()) return d->size();
    return 0;
}

bool Value::operator==(const Value& other) const {
    // The types must match too: integer 1 and double 1.0 differ, although both read as 1. A NaN
    // does not equal itself.
    return v_ == other.v_;
}

std::string Value::description() const {
    std::string out;
    describe(*this, out);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
    return out << value.description();
}

}  // namespace base

#include "platform/base/Json.h"

#include <simdjson.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/base/JsonBridge.h"
#include "platform/base/Log.h"

namespace base {

namespace {

using nlohmann::json;

std::string base64(const Data& data) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (std::size_t rest = data.size() - i) {
        std::uint32_t n = data[i] << 16;
        if (rest == 2) n |= data[i + 1] << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Converts with a depth budget; false when the input nests too deeply.
bool convert(const json& j, Value& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    switch (j.type()) {
        case json::value_t::boolean:
            out = j.get<bool>();
            return true;
        case json::value_t::number_integer:
            out = j.get<std::int64_t>();
            return true;
        case json::value_t::number_unsigned: {
            auto u = j.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                out = std::int64_t(u);
            else
                out = double(u);
            return true;
        }
        case json::value_t::number_float:
            out = j.get<double>();
            return true;
        case json::value_t::string:
            out = j.get_ref<const std::string&>();
            return true;
        case json::value_t::array: {
            Array items;
            items.reserve(j.size());
            for (const json& item : j) {
                items.emplace_back();
                if (!convert(item, items.back(), depth + 1)) return false;
            }
            out = std::move(items);
            return true;
        }
        case json::value_t::object: {
            Dictionary dict;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!convert(it.value(), dict[it.key()], depth + 1)) return false;
            }
            out = std::move(dict);
            return true;
        }
        case json::value_t::binary: {
            const auto& bytes = j.get_binary();
            out = Data(bytes.begin(), bytes.end());
            return true;
        }
        default:
            out = Value();
            return true;
    }
}

}  // namespace

json toNlohmann(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Bool:
            return *value.getBool();
        case Value::Type::Integer:
            return *value.getInteger();
        case Value::Type::Double: {
            double d = *value.getDouble();
            return std::isfinite(d) ? json(d) : json(nullptr);
        }
        case Value::Type::String:
            return *value.getString();
        case Value::Type::Data:
            return base64(*value.getData());
        case Value::Type::Date:
            return value.getDate()->seconds();
        case Value::Type::Array: {
            json out = json::array();
            for (const Value& item : *value.getArray()) out.push_back(toNlohmann(item));
            return out;
        }
        case Value::Type::Dictionary: {
            json out = json::object();
            for (const auto& [key, item] : *value.getDictionary()) out[key] = toNlohmann(item);
            return out;
        }
        case Value::Type::Object:
            return nullptr;
    }
    return nullptr;
}

Value fromNlohmann(const json& j) {
    Value out;
    if (!convert(j, out, 0)) {
        LOG_WARNING("JSON nests deeper than {} levels; dropped", kMaxJsonDepth);
        return Value();
    }
    return out;
}

namespace {

// Builds the Value from nlohmann's reader events, without a tree of its own; the depth is
// checked as containers open, so an over-deep text is refused at its first excess level. This
// reader runs where the fast one refuses a text: it reads integers beyond 64 bits (as doubles)
// and names the place and kind of an error.
class ValueBuilder : public nlohmann::json_sax<json> {
  public:
    Value root;

    bool null() override { return put(Value()); }
    bool boolean(bool v) override { return put(Value(v)); }
    bool number_integer(number_integer_t v) override { return put(Value(std::int64_t(v))); }
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return put(Value(std::int64_t(u)));
        return put(Value(double(u)));
    }
    bool number_float(number_float_t v, const string_t&) override { return put(Value(v)); }
    bool string(string_t& v) override { return put(Value(std::move(v))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Value(Dictionary())); }
    bool key(string_t& k) override {
        pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value(Array())); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        errorPosition = position;
        errorId = e.id;
        return false;
    }

    bool tooDeep = false;
    std::size_t errorPosition = 0;
    int errorId = 0;

  private:
    Value* slotForNext() {
        if (stack_.empty()) return &root;
        Value& parent = *stack_.back();
        if (auto* items = parent.getArray()) return &items->emplace_back();
        return &(*parent.getDictionary())[std::move(pendingKey_)];
    }
    bool put(Value v) {
        *slotForNext() = std::move(v);
        return true;
    }
    bool open(Value container) {
        if (stack_.size() >= std::size_t(kMaxJsonDepth)) {
            tooDeep = true;
            return false;
        }
        Value* slot = slotForNext();
        *slot = std::move(container);
        stack_.push_back(slot);
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::vector<Value*> stack_;
    std::string pendingKey_;
};

Error malformed(std::string_view kind, std::size_t position, std::size_t size) {
    LOG_WARNING("Malformed JSON: {} at byte {} of {}", kind, position, size);
    return Error::withDescription(
        kBaseErrorDomain, kMalformedJsonError,
        "Malformed JSON: " + std::string(kind) + " at byte " + std::to_string(position));
}

Error tooDeepError() {
    LOG_WARNING("JSON nests deeper than {} levels", kMaxJsonDepth);
    return Error::withDescription(kBaseErrorDomain, kMalformedJsonError, "JSON nests too deeply");
}

// The careful reading: the value, or the error with its place and kind (never the text: it may
// hold anything, secrets included).
Result<Value> readCarefully(std::string_view text, std::size_t skipped, std::size_t size) {
    // nlohmann's reader takes a NUL byte for the end of its input; in JSON it is always an error.
    const std::size_t nul = text.find('\0');
    const bool cut = nul != std::string_view::npos;
    if (cut) text = text.substr(0, nul);
    ValueBuilder builder;
    bool read = false;
    try {
        read = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception&) {
        read = false;  // the reader reports through parse_error; this is a last guard
    }
    if (builder.tooDeep) return tooDeepError();
    if (read && cut) return malformed("syntax error", skipped + nul + 1, size);
    if (read) return std::move(builder.root);
    // 406: a number beyond a double's range.
    const char* kind = builder.errorId == 406 ? "number out of range" : "syntax error";
    return malformed(kind, skipped + builder.errorPosition, size);
}

// Builds the Value from simdjson's document; false where containers nest deeper than the limit
// (simdjson's own limit counts a scalar inside the deepest container as a level too).
bool appendFast(const simdjson::dom::element& element, Value& out, int depth) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
        case Type::ARRAY: {
            if (depth >= kMaxJsonDepth) return false;
            const simdjson::dom::array items = element.get_array().value_unsafe();
            Array list;
            list.reserve(items.size());
            for (simdjson::dom::element item : items)
                if (!appendFast(item, list.emplace_back(), depth + 1)) return false;
            out = std::move(list);
            return true;
        }
        case Type::OBJECT: {
            if (depth >= kMaxJsonDepth) return false;
            const simdjson::dom::object fields = element.get_object().value_unsafe();
            Dictionary dict;
            for (simdjson::dom::key_value_pair field : fields)
                if (!appendFast(field.value, dict[std::string(field.key)], depth + 1)) return false;
            out = std::move(dict);
            return true;
        }
        case Type::INT64:
            out = element.get_int64().value_unsafe();
            return true;
        case Type::UINT64:  // simdjson gives unsigned only above the int64 range
            out = double(element.get_uint64().value_unsafe());
            return true;
        case Type::DOUBLE:
            out = element.get_double().value_unsafe();
            return true;
        case Type::STRING:
            out = std::string(element.get_string().value_unsafe());
            return true;
        case Type::BOOL:
            out = element.get_bool().value_unsafe();
            return true;
        case Type::NULL_VALUE:
            out = Value();
            return true;
    }
    return true;
}

// The fast reader keeps its buffers between texts of up to this size on each thread.
constexpr std::size_t kKeptParserCapacity = 256 * 1024;

}  // namespace

Result<Value> parseJson(std::string_view text) {
    // A byte-order mark before the text is read past, as JSON readers commonly do.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::size_t skipped = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const std::string_view body = text.substr(skipped);

    // simdjson reads every number it accepts to its correctly rounded value; it refuses integers
    // beyond 64 bits, which the careful reader then reads, and any malformed text, whose error
    // the careful reader then places.
    thread_local std::unique_ptr<simdjson::dom::parser> kept;
    std::unique_ptr<simdjson::dom::parser> once;
    simdjson::dom::parser* parser = nullptr;
    if (body.size() <= kKeptParserCapacity) {
        if (!kept) {
            kept = std::make_unique<simdjson::dom::parser>();
            if (kept->allocate(kKeptParserCapacity, kMaxJsonDepth + 1) != simdjson::SUCCESS)
                kept.reset();
        }
        parser = kept.get();
    } else {
        once = std::make_unique<simdjson::dom::parser>();
        if (once->allocate(body.size(), kMaxJsonDepth + 1) == simdjson::SUCCESS)
            parser = once.get();
    }
    if (parser) {
        simdjson::dom::element root;
        const simdjson::error_code error = parser->parse(body.data(), body.size()).get(root);
        if (error == simdjson::SUCCESS) {
            Value out;
            if (!appendFast(root, out, 0)) return tooDeepError();
            return out;
        }
        if (error == simdjson::DEPTH_ERROR) return tooDeepError();
    }
    return readCarefully(body, skipped, text.size());
}

std::string toJson(const Value& value, bool pretty) {
    try {
        return toNlohmann(value).dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception& e) {
        LOG_ERROR("Cannot write JSON: {}", e.what());
        return "null";
    }
}

}  // namespace base

#include "platform/base/Json.h"

#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <limits>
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

// Builds the Value while RapidJSON's reader reads (it reads several times as fast as nlohmann's
// lexer, which a launch's layouts and settings paid for), without a tree of its own; the depth is
// checked as containers open, so an over-deep text is refused at its first excess level.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
  public:
    Value root;

    bool Null() { return put(Value()); }
    bool Bool(bool v) { return put(Value(v)); }
    bool Int(int v) { return put(Value(std::int64_t(v))); }
    bool Uint(unsigned v) { return put(Value(std::int64_t(v))); }
    bool Int64(std::int64_t v) { return put(Value(v)); }
    bool Uint64(std::uint64_t u) {
        if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return put(Value(std::int64_t(u)));
        return put(Value(double(u)));
    }
    bool Double(double v) { return put(Value(v)); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return put(Value(std::string(text, length)));
    }
    bool StartObject() { return open(Value(Dictionary())); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        pendingKey_.assign(text, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Value(Array())); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    bool tooDeep() const { return tooDeep_; }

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
        if (stack_.size() > std::size_t(kMaxJsonDepth)) {
            tooDeep_ = true;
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
    bool tooDeep_ = false;
};

// The kind of a reader's error, never its text: the text may hold anything, secrets included.
std::string errorKind(rapidjson::ParseErrorCode code) {
    switch (code) {
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
            return "bad unicode escape";
        case rapidjson::kParseErrorNumberTooBig:
            return "number out of range";
        default:
            return "syntax error";
    }
}

Error malformed(std::string_view kind, std::size_t position, std::size_t size) {
    LOG_WARNING("Malformed JSON: {} at byte {} of {}", kind, position, size);
    return Error::withDescription(
        kBaseErrorDomain, kMalformedJsonError,
        "Malformed JSON: " + std::string(kind) + " at byte " + std::to_string(position));
}

}  // namespace

Result<Value> parseJson(std::string_view text) {
    // A byte-order mark before the text is read past, as JSON readers commonly do.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::size_t skipped = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    rapidjson::MemoryStream stream(text.data() + skipped, text.size() - skipped);
    ValueBuilder builder;
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseFullPrecisionFlag |
                                rapidjson::kParseStopWhenDoneFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    if (builder.tooDeep()) {
        LOG_WARNING("JSON nests deeper than {} levels", kMaxJsonDepth);
        return Error::withDescription(kBaseErrorDomain, kMalformedJsonError,
                                      "JSON nests too deeply");
    }
    if (result.IsError())
        return malformed(errorKind(result.Code()), skipped + result.Offset() + 1, text.size());
    // The reader stops at the end of the value, and at a NUL byte as at the end of its input:
    // only white space may follow the value, up to the text's own end.
    std::size_t end = skipped + stream.Tell();
    while (end < text.size() &&
           (text[end] == ' ' || text[end] == '\t' || text[end] == '\n' || text[end] == '\r'))
        ++end;
    if (end != text.size()) return malformed("syntax error", end + 1, text.size());
    return std::move(builder.root);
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

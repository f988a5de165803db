#include "platform/base/Json.h"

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

// Builds the Value while nlohmann's parser reads, without a tree of its own; the depth is
// checked as containers open, so an over-deep text is refused at its first excess level.
class ValueBuilder : public nlohmann::json_sax<json> {
  public:
    Value root;
    std::size_t errorPosition = 0;
    std::string errorKind;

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
    bool binary(binary_t& v) override { return put(Value(Data(v.begin(), v.end()))); }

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
        // The position and the kind only: the text may hold anything, secrets included.
        errorPosition = position;
        errorKind = kindOf(e.id);
        return false;
    }

    bool tooDeep() const { return tooDeep_; }

  private:
    static std::string kindOf(int id) {
        switch (id) {
            case 101:
                return "syntax error";
            case 102:
            case 103:
                return "bad unicode escape";
            case 406:
                return "number out of range";
            default:
                return "error " + std::to_string(id);
        }
    }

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

}  // namespace

Result<Value> parseJson(std::string_view text) {
    ValueBuilder builder;
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception&) {
        builder.errorKind = "error";
    }
    if (ok) return std::move(builder.root);
    if (builder.tooDeep()) {
        LOG_WARNING("JSON nests deeper than {} levels", kMaxJsonDepth);
        return Error::withDescription(kBaseErrorDomain, kMalformedJsonError,
                                      "JSON nests too deeply");
    }
    LOG_WARNING("Malformed JSON: {} at byte {} of {}", builder.errorKind, builder.errorPosition,
                text.size());
    return Error::withDescription(kBaseErrorDomain, kMalformedJsonError,
                                  "Malformed JSON: " + builder.errorKind + " at byte " +
                                      std::to_string(builder.errorPosition));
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

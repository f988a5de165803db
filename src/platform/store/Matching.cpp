/*
 * Converts values to attribute types, orders and compares them, matches text, and turns values
 * into tagged bytes and back. The in-place conversion first tests whether a value fits and only
 * then falls back on the copying one. Comparison operators fold case where asked and then rest on
 * one three-way ordering, which first ranks values by kind. Encoding appends to a buffer
 * recursively; decoding walks the same layout with a cursor and an error flag that is judged once
 * at the end.
 */
#include "platform/store/Matching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/base/Text.h"

namespace store::matching {

namespace {

// Groups the types for compare: a difference in rank decides before any value is read, so the
// integer 5 sorts before the string "1" (1 against 2). Dates share the rank of numbers, and
// whatever is not listed falls in with byte data.
int rank(const base::Value& v) {
    switch (v.type()) {
        case base::Value::Type::Null:
            return 0;
        case base::Value::Type::Bool:
        case base::Value::Type::Integer:
        case base::Value::Type::Double:
        case base::Value::Type::Date:
            return 1;
        case base::Value::Type::String:
            return 2;
        default:
            return 3;
    }
}

// Dates count as their seconds, so a date can be compared with a plain number.
double number(const base::Value& v) {
    if (auto d = v.getDate()) return d->seconds();
    return v.doubleValue();
}

template <class T>
int three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Keeps the low 16 or 32 bits, so a value out of range wraps instead of being refused: 70000 as
// Integer16 becomes 70000 - 65536 = 4464.
std::int64_t narrow(std::int64_t v, AttributeType type) {
    if (type == AttributeType::Integer16) return std::int16_t(v);
    if (type == AttributeType::Integer32) return std::int32_t(v);
    return v;
}

std::optional<std::int64_t> toInteger(const base::Value& v) {
    if (auto b = v.getBool()) return *b ? 1 : 0;
    if (auto i = v.getInteger()) return *i;
    if (auto d = v.getDouble()) {
        // The limit lies just under 2^63 (about 9.223e18), so the cast below cannot overflow,
        // which would be undefined. Fractions are cut toward zero: -2.7 gives -2.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) return std::nullopt;
        return std::int64_t(*d);
    }
    return std::nullopt;
}

}  // namespace

std::optional<base::Value> coerce(const base::Value& value, AttributeType type) {
    // Null passes for every attribute type; an empty result means "cannot be converted", not
    // "null".
    if (value.isNull()) return value;
    switch (type) {
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            if (auto i = toInteger(value)) return base::Value(narrow(*i, type));
            return std::nullopt;
        case AttributeType::Double:
            if (value.isNumber()) return base::Value(value.doubleValue());
            return std::nullopt;
        case AttributeType::Boolean:
            if (value.isNumber()) return base::Value(value.boolValue());
            return std::nullopt;
        case AttributeType::String:
            if (value.isString()) return value;
            return std::nullopt;
        case AttributeType::Date:
            if (value.isDate()) return value;
            // A bare number is read as seconds, the same scale that number() uses when it compares
            // dates.
            if (value.isInteger() || value.isDouble())
                return base::Value(base::Time::fromSeconds(value.doubleValue()));
            return std::nullopt;
        case AttributeType::Binary:
            if (value.isData()) return value;
            return std::nullopt;
        case AttributeType::Transformable:
            // Only the value itself is tested here. encodeInto writes whatever it has no tag for
            // as null.
            if (value.isObject()) return std::nullopt;
            return value;
    }
    return std::nullopt;
}

namespace {

// Whether `coerce` would give `value` back unchanged.
bool fitsAsItIs(const base::Value& value, AttributeType type) {
    switch (type) {
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64: {
            const auto i = value.getInteger();
            // An integer fits only if narrowing leaves it alone: 70000 does not fit Integer16 and
            // goes on to coerce, which wraps it.
            return i && narrow(*i, type) == *i;
        }
        case AttributeType::Double:
            return value.isDouble();
        case AttributeType::Boolean:
            return value.isBool();
        case AttributeType::String:
            return value.isString();
        case AttributeType::Date:
            return value.isDate();
        case AttributeType::Binary:
            return value.isData();
        case AttributeType::Transformable:
            // Sends these values through coerce, which has to turn objects away.
            return false;
    }
    return false;
}

}  // namespace

bool coerceInPlace(base::Value& value, AttributeType type) {
    // Values that already fit are kept, not copied.
    if (value.isNull() || fitsAsItIs(value, type)) return true;
    // The result is built apart from the value and assigned only on success, so a refused value
    // keeps its old content.
    auto coerced = coerce(value, type);
    if (!coerced) return false;
    value = std::move(*coerced);
    return true;
}

int compare(const base::Value& a, const base::Value& b) {
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return three(ra, rb);
    switch (ra) {
        case 0:
            return 0;
        case 1:
            // Two integers are compared as integers because a double has 53 bits of precision:
            // 9007199254740993 and 9007199254740992 would tie as doubles. Other pairs of this rank
            // go through number().
            if (a.isInteger() && b.isInteger()) return three(*a.getInteger(), *b.getInteger());
            return three(number(a), number(b));
        case 2: {
            // A plain byte comparison, with no case folding or locale; compareOp folds beforehand
            // if asked.
            int c = a.getString()->compare(*b.getString());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: {
            const base::Data* da = a.getData();
            const base::Data* db = b.getData();
            // This rank also takes in values that hold no bytes. They sort before those that do,
            // and two of them tie.
            if (!da || !db) return three(da != nullptr, db != nullptr);
            std::size_t n = std::min(da->size(), db->size());
            // memcmp must not be given a null pointer, which an empty buffer may return, so a zero
            // length skips it. If the common part is equal the shorter buffer comes first: 01 02
            // before 01 02 00.
            int c = n ? std::memcmp(da->data(), db->data(), n) : 0;
            if (c) return c < 0 ? -1 : 1;
            return three(da->size(), db->size());
        }
    }
}

std::string fold(std::string_view s) {
    return base::text::foldCase(s);
}

bool textMatch(Predicate::Op op, std::string_view text, std::string_view pattern,
               bool caseInsensitive) {
    // Declared outside the if because text and pattern become views into these strings and are
    // still read in the switch.
    std::string ft, fp;
    if (caseInsensitive) {
        ft = fold(text);
        fp = fold(pattern);
        text = ft;
        pattern = fp;
    }
    switch (op) {
        case Predicate::Op::BeginsWith:
            // substr stops at the end of the text, so a text shorter than the pattern just
            // compares unequal. An empty pattern matches any text.
            return text.substr(0, pattern.size()) == pattern;
        case Predicate::Op::EndsWith:
            // The size test must come first: the unsigned subtraction would wrap for a longer
            // pattern and substr would throw.
            return text.size() >= pattern.size() &&
                   text.substr(text.size() - pattern.size()) == pattern;
        case Predicate::Op::Contains:
            return text.find(pattern) != std::string_view::npos;
        default:
            return false;
    }
}

bool compareOp(Predicate::Op op, const base::Value& a, const base::Value& b, bool caseInsensitive) {
    int c;
    // Folding needs strings on both sides; with any other pair the flag has no effect.
    if (caseInsensitive && a.isString() && b.isString())
        c = compare(base::Value(fold(*a.getString())), base::Value(fold(*b.getString())));
    else
        c = compare(a, b);
    switch (op) {
        // Equality is settled before the null test, so null equals null and null differs from 5,
        // unlike in SQL, where both would be unknown.
        case Predicate::Op::Equal:
            return c == 0;
        case Predicate::Op::NotEqual:
            return c != 0;
        default:
            break;
    }
    // Null ranks lowest in compare, which would make null < 5 true. This line prevents that, and
    // makes null <= null false as well, although c is 0.
    if (a.isNull() || b.isNull()) return false;
    switch (op) {
        case Predicate::Op::Less:
            return c < 0;
        case Predicate::Op::LessOrEqual:
            return c <= 0;
        case Predicate::Op::Greater:
            return c > 0;
        case Predicate::Op::GreaterOrEqual:
            return c >= 0;
        default:
            return false;
    }
}

// Transformable values as tagged bytes: a type byte, then fixed-width little-endian numbers or
// a length and bytes. Own format because property lists cannot hold null.
namespace {

// The numeric values are written into the encoded bytes, so existing tags must keep their places
// and a new one belongs at the end.
enum Tag : std::uint8_t {
    TNull,
    TFalse,
    TTrue,
    TInt,
    TDouble,
    TString,
    TData,
    TDate,
    TArray,
    TDict
};

void putU64(base::Data& out, std::uint64_t v) {
    // Lowest byte first whatever the machine's byte order: 258 is written as 02 01 and six zero
    // bytes.
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void putBytes(base::Data& out, const void* p, std::size_t n) {
    putU64(out, n);
    auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

void putDouble(base::Data& out, double d) {
    std::uint64_t bits;
    // Copies the bit pattern, so a double comes back exactly, with no rounding through text.
    std::memcpy(&bits, &d, 8);
    putU64(out, bits);
}

// Appends one value, calling itself for nested ones. Strings, data and containers carry a length
// or count up front, so the reader needs no end marks. The string "hi" takes 11 bytes: tag 5,
// eight bytes for the length 2, then the two letters.
void encodeInto(base::Data& out, const base::Value& v) {
    switch (v.type()) {
        case base::Value::Type::Bool:
            out.push_back(*v.getBool() ? TTrue : TFalse);
            return;
        case base::Value::Type::Integer:
            out.push_back(TInt);
            putU64(out, std::uint64_t(*v.getInteger()));
            return;
        case base::Value::Type::Double:
            out.push_back(TDouble);
            putDouble(out, *v.getDouble());
            return;
        case base::Value::Type::Date:
            out.push_back(TDate);
            putDouble(out, v.getDate()->seconds());
            return;
        case base::Value::Type::String:
            out.push_back(TString);
            putBytes(out, v.getString()->data(), v.getString()->size());
            return;
        case base::Value::Type::Data:
            out.push_back(TData);
            putBytes(out, v.getData()->data(), v.getData()->size());
            return;
        case base::Value::Type::Array:
            out.push_back(TArray);
            putU64(out, v.getArray()->size());
            for (const auto& item : *v.getArray()) encodeInto(out, item);
            return;
        case base::Value::Type::Dictionary:
            out.push_back(TDict);
            putU64(out, v.getDictionary()->size());
            for (const auto& [key, item] : *v.getDictionary()) {
                // Keys are strings by definition, so they are written without a tag.
                putBytes(out, key.data(), key.size());
                encodeInto(out, item);
            }
            return;
        default:
            out.push_back(TNull);
            return;  // null; live objects never persist
    }
}

// Cursor over the encoded bytes, which must outlive it. Once ok is false nothing sets it back; the
// helpers then return zeros or empty values, and decodeValue checks the flag at the end.
struct Reader {
    const base::Data& in;
    std::size_t pos = 0;
    bool ok = true;

    std::uint64_t u64() {
        // pos never passes the end, so this subtraction cannot wrap.
        if (in.size() - pos < 8) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        // Each byte is widened before the shift, since shifting an int by 32 or more is undefined.
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(in[pos + std::size_t(i)]) << (8 * i);
        pos += 8;
        return v;
    }
    std::string bytes() {
        std::uint64_t n = u64();
        // The length is compared with what remains; adding it to pos could overflow for a huge
        // length.
        if (!ok || n > in.size() - pos) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(in.data() + pos), n);
        pos += n;
        return s;
    }
    double f64() {
        std::uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    base::Value value(int depth) {
        // Bounds the recursion, so deeply nested bytes fail instead of exhausting the stack.
        if (depth > 200 || pos >= in.size()) {
            ok = false;
            return {};
        }
        std::uint8_t tag = in[pos++];
        switch (tag) {
            case TNull:
                return {};
            case TFalse:
                return false;
            case TTrue:
                return true;
            case TInt:
                return base::Value(std::int64_t(u64()));
            case TDouble:
                return base::Value(f64());
            case TDate:
                return base::Value(base::Time::fromSeconds(f64()));
            case TString:
                return base::Value(bytes());
            case TData: {
                std::string s = bytes();
                return base::Value(base::Data(s.begin(), s.end()));
            }
            case TArray: {
                std::uint64_t n = u64();
                base::Array items;
                // The count comes from the bytes and is not used to reserve memory. A count that
                // is too large ends the loop at the first item that cannot be read.
                for (std::uint64_t i = 0; ok && i < n; ++i) items.push_back(value(depth + 1));
                return base::Value(std::move(items));
            }
            case TDict: {
                std::uint64_t n = u64();
                base::Dictionary items;
                for (std::uint64_t i = 0; ok && i < n; ++i) {
                    std::string key = bytes();
                    // If a key occurs twice, the later value replaces the earlier one.
                    items[key] = value(depth + 1);
                }
                return base::Value(std::move(items));
            }
            default:
                ok = false;
                return {};
        }
    }
};

}  // namespace

base::Data encodeValue(const base::Value& value) {
    base::Data out;
    out.push_back('V');  // format mark
    encodeInto(out, value);
    return out;
}

std::optional<base::Value> decodeValue(const base::Data& bytes) {
    if (bytes.empty() || bytes[0] != 'V') return std::nullopt;
    Reader r{bytes, 1};
    base::Value v = r.value(0);
    // Bytes left over after the value count as malformed. An encoded null, by contrast, gives a
    // present result that holds null.
    if (!r.ok || r.pos != bytes.size()) return std::nullopt;
    return v;
}

}  // namespace store::matching

/*
 * Expands a printf-like format string over a list of dynamically typed values. The formatter
 * copies plain text up to each percent sign, has the specifier parsed into a checked Spec, then
 * resolves width, precision and value in that order, since each may draw on the same argument
 * counter. Numeric conversions turn the value into the C type that the rebuilt specifier names and
 * go through snprintf; text and characters are padded here, counted in UTF-16 units. A specifier
 * that does not parse leaves the read position just after its percent sign, so its remaining
 * characters come out as ordinary text.
 */
#include "platform/base/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/base/Log.h"
#include "platform/base/Text.h"

namespace base::text {

namespace {

// Bounds that keep a hostile format from asking for megabytes of padding.
constexpr int kMaxWidth = 4096;
constexpr int kMaxPrecision = 1024;

// A size taken from the format ("5") or from an argument ("*" or "*2$").
struct Amount {
    int value = -1;  // -1: not given
    bool fromArgument = false;
    std::size_t position = 0;  // 1-based; 0 takes the next argument
};

struct Spec {
    std::size_t position = 0;  // 1-based; 0 takes the next argument
    bool left = false, plus = false, space = false, zero = false, alternate = false;
    Amount width;
    Amount precision;
    std::string length;
    char conversion = 0;
};

bool isFormatDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads digits at `i`, clamped to `limit`; none when there are none.
std::optional<int> readNumber(std::string_view s, std::size_t& i, int limit) {
    if (i >= s.size() || !isFormatDigit(s[i])) return std::nullopt;
    long long n = 0;
    // Clamping inside the loop keeps n from overflowing however many digits come, while still
    // consuming them all: with a limit of 4096, "99999" goes 9, 99, 999, 4096, 4096.
    for (; i < s.size() && isFormatDigit(s[i]); ++i)
        n = std::min<long long>(n * 10 + (s[i] - '0'), limit);
    return int(n);
}

// Reads "N$" at `i`; leaves `i` untouched when it is not there.
std::optional<std::size_t> readPosition(std::string_view s, std::size_t& i) {
    // Works on a copy because the same digits may be a width: in "%5d" no dollar sign follows, so
    // readAmount() has to see the 5 again.
    std::size_t j = i;
    auto n = readNumber(s, j, std::numeric_limits<int>::max());
    if (!n || j >= s.size() || s[j] != '$' || *n == 0) return std::nullopt;
    i = j + 1;
    return std::size_t(*n);
}

// False means the specifier is malformed; no digits at all is fine and leaves the amount at -1.
// The limit applies to digits written in the format, while an amount taken from an argument is
// clamped later, in resolve().
bool readAmount(std::string_view s, std::size_t& i, Amount& amount, int limit) {
    if (i < s.size() && s[i] == '*') {
        ++i;
        amount.fromArgument = true;
        std::size_t j = i;
        if (auto n = readNumber(s, j, std::numeric_limits<int>::max())) {
            if (j >= s.size() || s[j] != '$' || *n == 0) return false;  // "*5" alone is malformed
            amount.position = std::size_t(*n);
            i = j + 1;
        }
        return true;
    }
    if (auto n = readNumber(s, i, limit)) amount.value = *n;
    return true;
}

// Parses the specifier that starts after the '%' at `i`; on success `i` is past it.
std::optional<Spec> parseSpec(std::string_view s, std::size_t& i) {
    Spec spec;
    std::size_t j = i;
    if (auto position = readPosition(s, j)) spec.position = *position;
    // A zero here is a flag, not the start of the width: "%08d" sets zero and then reads a width
    // of 8. Flags may repeat and come in any order.
    for (; j < s.size(); ++j) {
        const char c = s[j];
        if (c == '-')
            spec.left = true;
        else if (c == '+')
            spec.plus = true;
        else if (c == ' ')
            spec.space = true;
        else if (c == '0')
            spec.zero = true;
        else if (c == '#')
            spec.alternate = true;
        else
            break;
    }
    if (!readAmount(s, j, spec.width, kMaxWidth)) return std::nullopt;
    if (j < s.size() && s[j] == '.') {
        ++j;
        if (!readAmount(s, j, spec.precision, kMaxPrecision)) return std::nullopt;
        // A dot with no digits means precision zero, so "%.f" of 2.7 prints "3".
        if (!spec.precision.fromArgument && spec.precision.value < 0) spec.precision.value = 0;
    }
    if (j < s.size() && (s[j] == 'h' || s[j] == 'l')) {
        spec.length += s[j++];
        if (j < s.size() && s[j] == spec.length[0]) spec.length += s[j++];
    } else if (j < s.size() &&
               (s[j] == 'q' || s[j] == 'L' || s[j] == 'z' || s[j] == 't' || s[j] == 'j')) {
        spec.length += s[j++];
    }
    if (j >= s.size()) return std::nullopt;
    static constexpr std::string_view kConversions = "@diouxXDOUfFeEgGaAsScC%";
    if (kConversions.find(s[j]) == std::string_view::npos) return std::nullopt;
    spec.conversion = s[j];
    i = j + 1;
    return spec;
}

std::int64_t toInteger(const Value& v) {
    switch (v.type()) {
        case Value::Type::Bool:
            return v.getBool().value_or(false) ? 1 : 0;
        case Value::Type::Integer:
            return v.getInteger().value_or(0);
        case Value::Type::Double:
        case Value::Type::Date: {
            const double d = v.isDate() ? v.getDate()->seconds() : v.getDouble().value_or(0);
            if (std::isnan(d)) return 0;
            // Casting a double outside the range of int64 is undefined, so both ends saturate
            // first. The literal rounds up to 2^63, which is itself one too large, hence the >=
            // test.
            if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
            if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
            return std::int64_t(d);
        }
        case Value::Type::String:
            return integerValue(*v.getString());
        default:
            return 0;
    }
}

double toDouble(const Value& v) {
    switch (v.type()) {
        case Value::Type::Bool:
            return v.getBool().value_or(false) ? 1 : 0;
        case Value::Type::Integer:
            return double(v.getInteger().value_or(0));
        case Value::Type::Double:
            return v.getDouble().value_or(0);
        case Value::Type::Date:
            return v.getDate()->seconds();
        case Value::Type::String:
            return doubleValue(*v.getString());
        default:
            return 0;
    }
}

// to_chars without a format or precision writes the fewest digits that read back as the same
// double, whatever the locale: 0.1 gives "0.1" and 3.0 gives "3".
std::string shortestDouble(double d) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

// The text "%@" shows for a value.
std::string describe(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null:
            return "(null)";
        case Value::Type::Bool:
            return v.getBool().value_or(false) ? "1" : "0";
        case Value::Type::Integer:
            return std::to_string(v.getInteger().value_or(0));
        case Value::Type::Double:
            return shortestDouble(v.getDouble().value_or(0));
        case Value::Type::String:
            return *v.getString();
        default:
            return v.description();
    }
}

// The fill is made of spaces, so the zero flag has no effect on text. A width below the text's
// length adds nothing and does not cut it; a width of 8 around "abc" adds five spaces.
void pad(std::string& out, std::string_view text, const Spec& spec, int width) {
    const std::size_t length = utf16Length(text);
    const std::size_t fill = width > 0 && std::size_t(width) > length ? width - length : 0;
    if (!spec.left) out.append(fill, ' ');
    out.append(text);
    if (spec.left) out.append(fill, ' ');
}

// printf with a specifier rebuilt from checked parts only, never from the caller's text.
template <class T>
void appendPrintf(std::string& out, const Spec& spec, int width, int precision,
                  std::string_view length, char conversion, T value) {
    // The length and conversion passed in must match T, because snprintf reads the argument by
    // what they say.
    std::string f = "%";
    if (spec.left) f += '-';
    if (spec.plus) f += '+';
    if (spec.space) f += ' ';
    if (spec.zero) f += '0';
    if (spec.alternate) f += '#';
    if (width >= 0) f += std::to_string(width);
    if (precision >= 0) f += '.' + std::to_string(precision);
    f += length;
    f += conversion;
    // The first call only measures; the second writes with room for the terminator, which resize
    // then drops. A size of zero can be a proper result: the number 0 under "%.0d" prints no
    // digits.
    const int size = std::snprintf(nullptr, 0, f.c_str(), value);
    if (size <= 0) return;
    std::string buffer(std::size_t(size) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), f.c_str(), value);
    buffer.resize(std::size_t(size));
    out += buffer;
}

// Unsigned conversions of a negative number wrap at the width the length modifier names, as
// they would for the C type.
unsigned long long toUnsigned(std::int64_t v, const std::string& length) {
    // Non-negative values keep all their bits whatever the length says. For -1 the results are
    // 4294967295 with no length, 65535 with "h", 255 with "hh" and 18446744073709551615 otherwise.
    if (v >= 0) return static_cast<unsigned long long>(v);
    if (length.empty()) return std::uint32_t(v);
    if (length == "h") return std::uint16_t(v);
    if (length == "hh") return std::uint8_t(v);
    return static_cast<unsigned long long>(v);
}

std::string character(const Value& v) {
    std::string text;
    if (v.isString()) {
        const std::string& s = *v.getString();
        text = utf16Prefix(s, 1);
        if (text.empty() && !s.empty()) text = utf16Prefix(s, 2);  // a pair counts as two units
        return text;
    }
    const std::int64_t code = toInteger(v);
    if (code <= 0) return {};
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return "\xEF\xBF\xBD";
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition. For
    // 0x1F600 the shift gives 0x7D, so the units are 0xD83D and 0xDE00.
    const std::u16string units = code > 0xFFFF ? std::u16string{char16_t(0xD7C0 + (code >> 10)),
                                                                char16_t(0xDC00 | (code & 0x3FF))}
                                               : std::u16string{char16_t(code)};
    return fromUtf16(units);
}

class Formatter {
  public:
    Formatter(std::string_view fmt, const std::vector<Value>& args) : fmt_(fmt), args_(args) {}

    std::string run() {
        out_.reserve(fmt_.size() + 16);
        std::size_t i = 0;
        while (i < fmt_.size()) {
            const std::size_t percent = fmt_.find('%', i);
            if (percent == std::string_view::npos) {
                out_.append(fmt_.substr(i));
                break;
            }
            out_.append(fmt_.substr(i, percent - i));
            i = percent + 1;
            // In "5% yes" the space is read as a flag and y is no conversion, so i stays just
            // after the sign and " yes" is copied in the next round.
            if (auto spec = parseSpec(fmt_, i)) {
                render(*spec);
            } else {
                out_ += '%';  // copied as it stands; the rest follows as plain text
                malformed_ = true;
            }
        }
        if (malformed_) LOG_DEBUG("format: unknown or unfinished specifier in \"{}\"", fmt_);
        return std::move(out_);
    }

  private:
    const Value* take(std::size_t position) {
        // A numbered argument leaves the counter alone: after "%2$@", a plain "%@" still takes the
        // first argument.
        const std::size_t index = position > 0 ? position - 1 : next_++;
        return index < args_.size() ? &args_[index] : nullptr;
    }

    // A "*" amount reads its argument; a negative width means left-justified.
    int resolve(const Amount& amount, int limit, bool isWidth, Spec& spec) {
        if (!amount.fromArgument) return amount.value;
        const Value* v = take(amount.position);
        if (!v) return -1;
        std::int64_t n = toInteger(*v);
        if (n < 0) {
            if (!isWidth) return -1;
            spec.left = true;
            // The smallest int64 has no positive counterpart, so negating it would overflow; it
            // goes straight to the limit. A width of -6 becomes 6, left-justified.
            n = n == std::numeric_limits<std::int64_t>::min() ? limit : -n;
        }
        return int(std::min<std::int64_t>(n, limit));
    }

    // Takes its Spec by value, since resolve() may set the left flag on it.
    void render(Spec spec) {
        if (spec.conversion == '%') {
            out_ += '%';
            return;
        }
        // The order matters: "%*.*f" takes width, precision and value from three successive
        // arguments.
        const int width = resolve(spec.width, kMaxWidth, true, spec);
        const int precision = resolve(spec.precision, kMaxPrecision, false, spec);
        const Value* arg = take(spec.position);
        if (!arg) return;  // a missing argument prints nothing
        const Value& v = *arg;
        switch (spec.conversion) {
            case 'd':
            case 'i':
            case 'D':
                appendPrintf(out_, spec, width, precision, "ll", 'd',
                             static_cast<long long>(toInteger(v)));
                break;
            case 'u':
            case 'U':
            case 'o':
            case 'O':
            case 'x':
            case 'X': {
                const char c = spec.conversion == 'U'   ? 'u'
                               : spec.conversion == 'O' ? 'o'
                                                        : spec.conversion;
                // The upper-case U and O act as if "l" had been written, so a negative value wraps
                // at 64 bits instead of 32.
                const std::string length =
                    (spec.conversion == 'U' || spec.conversion == 'O') ? "l" : spec.length;
                appendPrintf(out_, spec, width, precision, "ll", c,
                             toUnsigned(toInteger(v), length));
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                appendPrintf(out_, spec, width, precision, "", spec.conversion, toDouble(v));
                break;
            case 'c':
            case 'C':
                pad(out_, character(v), spec, width);
                break;
            default: {  // '@', 's', 'S'
                std::string text = describe(v);
                if (precision >= 0) text = utf16Prefix(text, std::size_t(precision));
                pad(out_, text, spec, width);
            }
        }
    }

    std::string_view fmt_;
    const std::vector<Value>& args_;
    std::size_t next_ = 0;
    std::string out_;
    bool malformed_ = false;
};

}  // namespace

std::string format(std::string_view fmt, const std::vector<Value>& args) {
    // A standard exception, such as a failed allocation, yields the format text unexpanded instead
    // of reaching the caller.
    try {
        return Formatter(fmt, args).run();
    } catch (const std::exception& e) {
        LOG_ERROR("format failed: {}", e.what());
        return std::string(fmt);
    }
}

}  // namespace base::text

/*
 * Reads, cuts, converts and rewrites UTF-8 text, keeping no state between calls. Code that needs
 * characters walks the bytes through one decoder, which hands a callback each code point with its
 * byte range, so cuts copy whole ranges and cannot split a character. Case mapping, plural rules
 * and number formatting go through ICU's UTF-16 strings and back, with shortcuts for ASCII input.
 * The lenient number readers skip white space with the same decoder, then work on plain ASCII
 * bytes, and the value forms wrap them with a default.
 */
#include "platform/base/Text.h"
#include "platform/base/TextPlural.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/plurrule.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace base::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Calls f(codePoint, begin, end) for each code point of `s`; an invalid sequence (its maximal
// valid prefix, as ICU delimits it) comes as U+FFFD covering the bad bytes.
template <class F>
void forEachCodePoint(std::string_view s, F&& f) {
    // U8_NEXT expects unsigned bytes; plain char may be signed, and bytes from 0x80 up would then
    // read as negative.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    const std::int64_t length = static_cast<std::int64_t>(s.size());
    std::int64_t i = 0;
    while (i < length) {
        const std::int64_t begin = i;
        UChar32 c = 0;
        // Moves `i` by at least one byte even on bad input, so the loop ends, and leaves `c`
        // negative for a bad sequence. The bytes 61 E2 82 give 'a' over [0, 1), then U+FFFD over
        // [1, 3).
        U8_NEXT(bytes, i, length, c);
        const bool valid = c >= 0;
        // The callback ends the walk by returning false. The separate valid flag is what tells a
        // bad sequence from a real U+FFFD in the text.
        if (!f(valid ? char32_t(c) : char32_t(0xFFFD), std::size_t(begin), std::size_t(i), valid))
            return;
    }
}

// Copies one decoded code point: its own bytes when valid, U+FFFD when not.
void appendPiece(std::string& out, std::string_view s, std::size_t begin, std::size_t end,
                 bool valid) {
    if (valid) {
        out.append(s.substr(begin, end - begin));
    } else {
        out += kReplacement;
    }
}

icu::UnicodeString toIcu(std::string_view s) {
    // ICU lengths are 32-bit, so no more than the first INT32_MAX bytes are converted. Invalid
    // sequences turn into U+FFFD on the way.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(
        s.data(), static_cast<std::int32_t>(std::min<std::size_t>(s.size(), INT32_MAX))));
}

std::string fromIcu(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// How many bytes at the start are ASCII, eight at a time.
std::size_t asciiPrefix(std::string_view s) {
    // Tests the top bit of eight bytes at once, which works in either byte order; memcpy is there
    // because the data may be unaligned. A word with a high bit ends the fast loop, and the byte
    // loop finds the exact spot: ten letters followed by C3 A9 pass one word, then stop at 10.
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, sizeof word);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

// In the root locale ASCII letters map one to one, as below; ICU is needed only past ASCII.
bool isAscii(std::string_view s) {
    return asciiPrefix(s) == s.size();
}

std::string asciiUppercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

icu::Locale localeFor(const std::string& name) {
    // The root locale keeps case mapping language-neutral; a named one can change even ASCII
    // letters.
    return name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str());
}

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendEscaped(std::string& out, unsigned char c) {
    out += '%';
    // High half first: byte 0xE9 has halves 14 and 9 and is written "%E9".
    out += kUpperHex[c >> 4];
    out += kUpperHex[c & 0xF];
}

// Index of the first byte after leading white space.
std::size_t skipWhitespace(std::string_view s) {
    // Starts at the size, so empty or all-white text yields s.size(); callers must test the index
    // before reading a byte there. An invalid sequence arrives as U+FFFD, which is not white
    // space, and stops the skip.
    std::size_t start = s.size();
    forEachCodePoint(s, [&](char32_t c, std::size_t begin, std::size_t, bool) {
        if (isWhitespace(c)) return true;
        start = begin;
        return false;
    });
    return start;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out += kReplacement;
    } else if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Four bits go in the lead byte and six in each of the two that follow: U+20AC gives 0xE0
        // | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    forEachCodePoint(utf8, [&](char32_t c, std::size_t, std::size_t, bool) {
        // One unit up to U+FFFF and two beyond, so an invalid sequence counts as one, the length
        // of the U+FFFD that stands for it.
        units += U16_LENGTH(c);
        return true;
    });
    return units;
}

std::string utf16Prefix(std::string_view utf8, std::size_t units) {
    return utf16Substring(utf8, 0, units);
}

std::string graphemePrefix(std::string_view utf8, std::size_t units) {
    const std::u16string text = toUtf16(utf8);
    // Short text still goes back through fromUtf16 instead of being copied, so that bad bytes come
    // out as U+FFFD here too.
    if (text.size() <= units) return fromUtf16(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a cluster iterator the cut falls back to whole code points, which may part a letter
    // from its accents.
    if (U_FAILURE(status) || !clusters) return utf16Prefix(utf8, units);
    // This constructor borrows the buffer instead of copying it, so `text` must stay alive and
    // unchanged while the iterator is in use; false says the length, not a terminator, marks the
    // end.
    const icu::UnicodeString unicode(false, text.data(), int32_t(text.size()));
    clusters->setText(unicode);
    // Keeps the last cluster boundary that still fits. For "a" and a four-unit flag with `units`
    // 3, the boundaries are 1 and 5, so `end` stays at 1. If the first cluster alone is too long,
    // `end` stays 0 and the result is empty.
    std::size_t end = 0;
    for (int32_t at = clusters->next(); at != icu::BreakIterator::DONE && std::size_t(at) <= units;
         at = clusters->next())
        end = std::size_t(at);
    return fromUtf16(std::u16string_view(text).substr(0, end));
}

std::string utf16Substring(std::string_view utf8, std::size_t from, std::size_t length) {
    // With the default length, from + length would wrap around for any non-zero `from`; such a
    // range runs to npos instead.
    const std::size_t end =
        length > std::numeric_limits<std::size_t>::max() - from ? npos : from + length;
    std::string out;
    std::size_t position = 0;
    forEachCodePoint(utf8, [&](char32_t c, std::size_t begin, std::size_t stop, bool valid) {
        // A character is copied only when it lies wholly inside the range. In "a😀b" the emoji
        // covers units 1 and 2: from 0 with length 2 stops before it and gives "a", while from 2
        // with length 2 skips it and gives "b".
        const std::size_t next = position + U16_LENGTH(c);
        if (next > end) return false;
        if (position >= from) appendPiece(out, utf8, begin, stop, valid);
        position = next;
        return true;
    });
    return out;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a character never takes more UTF-16 units than UTF-8 bytes, and a bad
    // sequence has at least one byte for its single unit.
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&](char32_t c, std::size_t, std::size_t, bool) {
        if (c <= 0xFFFF) {
            out += char16_t(c);
        } else {
            out += char16_t(U16_LEAD(c));
            out += char16_t(U16_TRAIL(c));
        }
        return true;
    });
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // The bounds test must come before the look at the next unit, since text may end in a lead
        // surrogate. A matched pair is joined and the extra unit skipped; otherwise the surrogate
        // goes on alone.
        if (U16_IS_LEAD(c) && i + 1 < utf16.size() && U16_IS_TRAIL(utf16[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, utf16[i + 1]);
            ++i;
        }
        appendUtf8(out, c);  // a lone surrogate comes out as U+FFFD
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    // Bytes below 0x80 are never part of a longer sequence, so dropping them leaves the rest
    // starting on a character boundary.
    bytes.remove_prefix(asciiPrefix(bytes));  // most text: nothing to decode
    bool valid = true;
    forEachCodePoint(bytes, [&](char32_t, std::size_t, std::size_t, bool ok) {
        valid = ok;
        return ok;
    });
    return valid;
}

char32_t nextCodePoint(std::string_view utf8, std::size_t& pos) {
    // At or past the end `pos` does not move, so a loop over the text has to test `pos` against
    // the size itself; the returned U+FFFD alone does not mark the end.
    if (pos >= utf8.size()) return 0xFFFD;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    auto i = static_cast<std::int64_t>(pos);
    UChar32 c = 0;
    U8_NEXT(bytes, i, static_cast<std::int64_t>(utf8.size()), c);
    pos = std::size_t(i);
    return c >= 0 ? char32_t(c) : char32_t(0xFFFD);
}

std::string sanitizeUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // The output can outgrow the input, as a single bad byte becomes three; the spare room covers
    // a few of these without reallocating.
    out.reserve(bytes.size() + 8);
    forEachCodePoint(bytes, [&](char32_t, std::size_t begin, std::size_t end, bool valid) {
        appendPiece(out, bytes, begin, end, valid);
        return true;
    });
    return out;
}

std::string localizedInteger(std::int64_t value, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale(locale.c_str()), status));
    // If ICU has no formatter to give, the caller still gets the plain digits, ungrouped.
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString written;
    format->format(static_cast<int64_t>(value), written);
    std::string out;
    written.toUTF8String(out);
    return out;
}

std::string localizedDecimal(double value, int maxFractionDigits, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setGroupingUsed(false);
    // A minimum of zero drops trailing zeros, so 3.50 with a maximum of 2 is written "3.5". The
    // clamp turns a negative maximum into 0.
    format->setMinimumFractionDigits(0);
    format->setMaximumFractionDigits(std::clamp(maxFractionDigits, 0, 15));
    icu::UnicodeString written;
    format->format(value, written);
    std::string out;
    written.toUTF8String(out);
    return out;
}

std::string capitalized(std::string_view s, const std::string& locale) {
    icu::UnicodeString u = toIcu(s);
    // No iterator given: ICU titlecases at word boundaries and lowercases the rest of each word.
    u.toTitle(nullptr, localeFor(locale));
    return fromIcu(u);
}

std::string uppercase(std::string_view s, const std::string& locale) {
    // The shortcut holds for the root rules alone: in Turkish, for instance, "i" becomes a dotted
    // capital I, which is not ASCII. Past ASCII the length may change, as "ß" becomes "SS".
    if (locale.empty() && isAscii(s)) return asciiUppercase(s);
    icu::UnicodeString u = toIcu(s);
    u.toUpper(localeFor(locale));
    return fromIcu(u);
}

std::string lowercase(std::string_view s, const std::string& locale) {
    if (locale.empty() && isAscii(s)) return asciiLowercase(s);
    icu::UnicodeString u = toIcu(s);
    u.toLower(localeFor(locale));
    return fromIcu(u);
}

std::string foldCase(std::string_view s) {
    if (isAscii(s)) return asciiLowercase(s);  // ASCII folds to its lowercase
    icu::UnicodeString u = toIcu(s);
    // Full folding can lengthen text: "ß" becomes "ss", so "Straße" and "STRASSE" fold to the same
    // string. Byte offsets in the folded text therefore need not match the original.
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return fromIcu(u);
}

std::string pluralCategory(double count, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(localeFor(locale), status));
    // "other" is the one category that every language has, so a caller always gets a usable one.
    if (U_FAILURE(status) || !rules) return "other";
    std::string out;
    return rules->select(count).toUTF8String(out);
}

std::string asciiLowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

std::string percentEncode(std::string_view s, std::string_view allowedExtra) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        // `allowedExtra` is consulted for ASCII bytes only, so listing a non-ASCII character there
        // does not let its bytes through raw. With "/" allowed, "a/é" becomes "a/%C3%A9".
        if (isUnreserved(c) || (c < 0x80 && allowedExtra.find(char(c)) != std::string_view::npos)) {
            out += char(c);
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

std::string percentEscape(std::string_view s, std::string_view charsToEscape) {
    // The percent sign is in this set, so text that is already escaped gets escaped again: "%20"
    // becomes "%2520".
    static constexpr std::string_view kNeverLegal = " \"%<>\\^`{|}";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        const bool escape = c <= 0x20 || c >= 0x7F ||
                            kNeverLegal.find(char(c)) != std::string_view::npos ||
                            charsToEscape.find(char(c)) != std::string_view::npos;
        if (escape) {
            appendEscaped(out, c);
        } else {
            out += char(c);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two digits must follow the percent sign: "%4" has size 2 and fails at i = 0, while "%41"
        // has size 3 and goes on. Two hex digits give at most 0xFF, so the value fits one byte.
        if (i + 2 >= s.size()) return std::nullopt;
        auto byte = parseHex(s.substr(i + 1, 2));
        if (!byte) return std::nullopt;
        out += char(*byte);
        i += 2;
    }
    // Checked once at the end, because the bytes of one character may be spread over several
    // escapes, as in "%C3%A9".
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

std::optional<std::int64_t> leadingInteger(std::string_view s) {
    std::size_t i = skipWhitespace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || !isDigit(s[i])) return std::nullopt;
    // The negative range reaches one further than the positive one, so digits are gathered as an
    // unsigned magnitude against the limit of their sign.
    const std::uint64_t limit = negative
                                    ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                    : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const unsigned digit = unsigned(s[i] - '0');
        // Tests before multiplying, so nothing overflows. For a positive number at
        // 922337203685477580, a next digit 7 still fits exactly, but for 8 the bound is
        // 922337203685477579 and the value sticks at the limit. Later digits keep it there, and
        // the loop still consumes them.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative) return std::int64_t(magnitude);
    // The full negative limit has no positive counterpart in int64, so it is returned directly
    // instead of being negated.
    return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
}

std::optional<double> leadingDouble(std::string_view s) {
    std::size_t i = skipWhitespace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // The sign is left out of the range given to from_chars, which does not accept a plus, and is
    // put back at the return; "-0" thus gives negative zero.
    const std::size_t start = i;
    // Decimal position of the first significant digit, to tell overflow from underflow.
    std::int64_t magnitude = 0;
    // Leading zeros do not count. "123.4" ends with magnitude 3 and "0.001" with -2, so a non-zero
    // value lies below ten to that power and no lower than a tenth of it.
    bool significant = false;
    std::size_t digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
        if (s[i] != '0') significant = true;
        if (significant) ++magnitude;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
            if (s[i] != '0') significant = true;
            if (!significant) --magnitude;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" are numbers, while "." or a
    // lone sign is not.
    if (digits == 0) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // Looks ahead with `j` and moves `i` only once an exponent digit is found, so "2em" reads
        // as 2. The cap on the exponent keeps a long run of digits from overflowing.
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) negativeExponent = s[j++] == '-';
        if (j < s.size() && isDigit(s[j])) {
            for (; j < s.size() && isDigit(s[j]); ++j) {
                exponent = std::min<std::int64_t>(exponent * 10 + (s[j] - '0'), 1'000'000'000);
            }
            if (negativeExponent) exponent = -exponent;
            i = j;
        }
    }
    double value = 0;
    const auto result =
        std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::general);
    // from_chars reports overflow and underflow with the same error and leaves `value` untouched,
    // so the decimal position decides: "1e400" gives 1 + 400, above zero, hence HUGE_VAL; "1e-400"
    // gives 1 - 400, hence 0.
    if (result.ec == std::errc::result_out_of_range) {
        value = significant && magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

std::optional<bool> leadingBool(std::string_view s) {
    std::size_t i = skipWhitespace(s);
    if (i >= s.size()) return std::nullopt;
    // Only the first letter counts, so any word starting with "n" reads false. Letters are tried
    // before the sign, so "+y" gives none.
    const char first = s[i];
    if (first == 'Y' || first == 'y' || first == 'T' || first == 't') return true;
    if (first == 'N' || first == 'n' || first == 'F' || first == 'f') return false;
    if (first == '+' || first == '-') ++i;
    // Marks where the zeros start, to tell "0" from no digits at all. "+007" passes two zeros and
    // reads true at the 7, "00" reads false, and "-" alone gives none.
    const std::size_t digits = i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i < s.size() && s[i] >= '1' && s[i] <= '9') return true;
    if (i > digits) return false;
    return std::nullopt;
}

std::int64_t integerValue(std::string_view s) {
    return leadingInteger(s).value_or(0);
}

std::int32_t intValue(std::string_view s) {
    const std::int64_t v = integerValue(s);
    // The 64-bit reader has already saturated, so even a longer run of digits lands on the right
    // 32-bit limit here.
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

double doubleValue(std::string_view s) {
    return leadingDouble(s).value_or(0);
}

float floatValue(std::string_view s) {
    return static_cast<float>(doubleValue(s));
}

bool boolValue(std::string_view s) {
    return leadingBool(s).value_or(false);
}

std::optional<int> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<std::uint64_t> parseHex(std::string_view digits) {
    // Sixteen digits fill 64 bits exactly; one more would push the top digit out.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        auto d = hexDigitValue(c);
        if (!d) return std::nullopt;
        value = value * 16 + std::uint64_t(*d);
    }
    return value;
}

std::string hexEncode(std::span<const std::uint8_t> bytes, bool upper) {
    const char* digits = upper ? kUpperHex : kLowerHex;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

bool isWhitespace(char32_t c) {
    // ASCII white space is tab to carriage return and the space; only the rest asks ICU.
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    // The range test comes first, so a value beyond Unicode never reaches the cast to ICU's signed
    // type.
    return c <= 0x10FFFF && u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

std::string trim(std::string_view s) {
    // Ends in ASCII are settled a byte at a time (an ASCII byte is always a whole character);
    // only a string with another character at an end is walked whole.
    auto asciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0, end = s.size();
    while (begin < end && asciiSpace(s[begin])) ++begin;
    while (end > begin && asciiSpace(s[end - 1])) --end;
    if (begin == end) return {};
    // With the ASCII space gone, an ASCII byte at each end is a visible or control character that
    // trimming keeps, so there is nothing more to cut.
    if (static_cast<unsigned char>(s[begin]) < 0x80 &&
        static_cast<unsigned char>(s[end - 1]) < 0x80)
        return std::string(s.substr(begin, end - begin));
    // Walks all of `s`, as an end may hold a space such as U+3000 with ASCII space inside it.
    // `first` equal to the size means no text found yet, and `last` moves with each non-white
    // character, so inner spaces stay. All-white text leaves `first` above `last` and gives an
    // empty string.
    std::size_t first = s.size();
    std::size_t last = 0;
    forEachCodePoint(s, [&](char32_t c, std::size_t begin, std::size_t end, bool) {
        if (!isWhitespace(c)) {
            if (first == s.size()) first = begin;
            last = end;
        }
        return true;
    });
    if (first >= last) return {};
    return std::string(s.substr(first, last - first));
}

std::vector<std::string> split(std::string_view s, std::string_view separator) {
    if (separator.empty()) return {std::string(s)};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        // Each match closes a piece, even an empty one: "a,,b" gives "a", "" and "b", and empty
        // text gives one empty piece. There is always one piece more than separators found.
        const std::size_t found = s.find(separator, start);
        if (found == std::string_view::npos) break;
        parts.emplace_back(s.substr(start, found - start));
        start = found + separator.size();
    }
    parts.emplace_back(s.substr(start));
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty `from` would match at `start` without moving it, and the loop would never end.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = s.find(from, start);
        if (found == std::string_view::npos) break;
        out.append(s.substr(start, found - start));
        out.append(to);
        // The search resumes in the source after the match, so inserted text is never searched
        // again: "aaa" with "aa" replaced by "a" gives "aa".
        start = found + from.size();
    }
    out.append(s.substr(start));
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix, bool caseInsensitive) {
    if (!caseInsensitive) return s.substr(0, prefix.size()) == prefix;
    // Both sides are folded, so the match is on folded text: "Straße" starts with "STRASS". The
    // folded temporaries live until the end of the statement, which keeps the view valid.
    return std::string_view(foldCase(s)).starts_with(foldCase(prefix));
}

bool endsWith(std::string_view s, std::string_view suffix, bool caseInsensitive) {
    if (!caseInsensitive)
        return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
    return std::string_view(foldCase(s)).ends_with(foldCase(suffix));
}

bool contains(std::string_view s, std::string_view part, bool caseInsensitive) {
    if (!caseInsensitive) return s.find(part) != std::string_view::npos;
    return foldCase(s).find(foldCase(part)) != std::string::npos;
}

int compareCaseInsensitive(std::string_view a, std::string_view b) {
    // Folded UTF-8 compared byte by byte is code point order.
    const int c = foldCase(a).compare(foldCase(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace base::text

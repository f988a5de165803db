#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Text helpers for UTF-8 strings that behave as the system's strings do: lengths and cuts count
// UTF-16 units, case mapping goes through ICU, number readers follow the lenient leading-number
// rules. Invalid UTF-8 never crashes anything here: each bad sequence reads as U+FFFD.
namespace base::text {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// UTF-16 units and conversions.
std::size_t utf16Length(std::string_view utf8);
// The longest prefix of at most `units` UTF-16 units; a pair that would be cut in half is dropped.
std::string utf16Prefix(std::string_view utf8, std::size_t units);
// The longest prefix of whole characters as a reader sees them (grapheme clusters: a flag, a
// letter with its accents) of at most `units` UTF-16 units.
std::string graphemePrefix(std::string_view utf8, std::size_t units);
// Units [from, from + length); a surrogate pair cut at either end is dropped, never halved.
std::string utf16Substring(std::string_view utf8, std::size_t from, std::size_t length = npos);
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);  // lone surrogates become U+FFFD
bool isValidUtf8(std::string_view bytes);
std::string sanitizeUtf8(std::string_view bytes);  // invalid sequences become U+FFFD
// A surrogate or a value beyond U+10FFFF is written as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);
// The code point that starts at byte `pos` (U+FFFD for an invalid sequence), moving `pos` past it.
char32_t nextCodePoint(std::string_view utf8, std::size_t& pos);

// A whole number as the locale writes it ("1,200" in "en", "1.200" in "de"); an empty locale
// means the root rules.
std::string localizedInteger(std::int64_t value, const std::string& locale = "");
// A number with at most `maxFractionDigits` fraction digits, no grouping, with the locale's
// decimal separator ("3.5" in "en", "3,5" in "de").
std::string localizedDecimal(double value, int maxFractionDigits, const std::string& locale = "");

// Case. An empty locale means the root (language-neutral) rules.
std::string capitalized(std::string_view s, const std::string& locale = "");
std::string uppercase(std::string_view s, const std::string& locale = "");
std::string lowercase(std::string_view s, const std::string& locale = "");
std::string foldCase(std::string_view s);
// A-Z to a-z and nothing else: for protocol words (URL schemes, cookie attributes, MIME types,
// file extensions, colour names), never for text a person reads.
std::string asciiLowercase(std::string_view s);

// Percent coding. `percentEncode` leaves the unreserved characters (A-Z a-z 0-9 - . _ ~) and
// `allowedExtra` as they are and escapes every other byte. `percentEscape` leaves printable
// ASCII as it is except `charsToEscape` and the characters that are never legal in a URL
// (space, " % < > \ ^ ` { | }); controls and non-ASCII bytes are always escaped.
std::string percentEncode(std::string_view s, std::string_view allowedExtra = "");
std::string percentEscape(std::string_view s, std::string_view charsToEscape);
// None on a malformed %-sequence or when the result is not valid UTF-8. '+' stays '+'.
std::optional<std::string> percentDecode(std::string_view s);

// Leading-number readers: leading white space (Unicode white space and newlines, as `trim`
// takes), an optional sign, then as many digits as there are. The `leading...` forms give none
// when no number starts the text; the others give 0 (false) then. Integers saturate at their
// type's limits; doubles read "." as the decimal point and an optional exponent, and give
// ±HUGE_VAL on overflow.
std::optional<std::int64_t> leadingInteger(std::string_view s);
std::optional<double> leadingDouble(std::string_view s);
// Y, y, T, t or a non-zero digit after an optional sign and zeros read true; N, n, F, f or
// zeros alone read false.
std::optional<bool> leadingBool(std::string_view s);
std::int32_t intValue(std::string_view s);
std::int64_t integerValue(std::string_view s);
double doubleValue(std::string_view s);
float floatValue(std::string_view s);
bool boolValue(std::string_view s);

// Hex digits. `parseHex` takes a whole run of 1 to 16 digits, nothing else.
std::optional<int> hexDigitValue(char c);
std::optional<std::uint64_t> parseHex(std::string_view digits);
// Two digits a byte, lower case unless `upper`.
std::string hexEncode(std::span<const std::uint8_t> bytes, bool upper = false);

// Everyday helpers.
bool isWhitespace(char32_t c);  // Unicode white space, newlines included
std::string trim(std::string_view s);
// Pieces between separators; an empty separator gives the whole string as the only piece.
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
bool startsWith(std::string_view s, std::string_view prefix, bool caseInsensitive = false);
bool endsWith(std::string_view s, std::string_view suffix, bool caseInsensitive = false);
bool contains(std::string_view s, std::string_view part, bool caseInsensitive = false);
// -1, 0 or 1 after Unicode case folding, in code point order.
int compareCaseInsensitive(std::string_view a, std::string_view b);

}  // namespace base::text

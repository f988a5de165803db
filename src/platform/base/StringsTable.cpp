/*
 * Turns the text of a strings table into a map from key to value. loadStringsFile reads the bytes
 * and hands them to parseStrings, which brings them to UTF-8 and runs a Parser over them once. The
 * Parser moves one position forward through the text and counts lines beside it, so that an error
 * can name its line. The first error ends the parse, and the entries gathered until then are
 * dropped with the local table.
 */
#include "platform/base/StringsTable.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"

namespace base {
namespace {

// Logs the error as well as building it, so the callers here only return it. The line goes into
// the text for people and into userInfo under "line" for code.
Error stringsError(int line, std::string_view what) {
    auto description = "strings table line " + std::to_string(line) + ": " + std::string(what);
    LOG_WARNING("{}", description);
    auto error = Error::withDescription(kStringsErrorDomain, 1, description);
    error.userInfo()["line"] = line;
    return error;
}

// UTF-16 text (told by its byte-order mark, or by the zero bytes of ASCII text) to UTF-8.
std::optional<std::string> decodeUtf16(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    auto b0 = std::uint8_t(bytes[0]), b1 = std::uint8_t(bytes[1]);
    bool bigEndian;
    std::size_t start = 0;
    // A mark is skipped by starting at 2. Without one, the first two bytes decide: 22 00 is read
    // as little-endian, 00 22 as big-endian, and the text then starts at 0.
    if (b0 == 0xFF && b1 == 0xFE)
        bigEndian = false, start = 2;
    else if (b0 == 0xFE && b1 == 0xFF)
        bigEndian = true, start = 2;
    else if (b0 == 0 && b1 != 0)
        bigEndian = true;
    else if (b0 != 0 && b1 == 0)
        bigEndian = false;
    else
        return std::nullopt;
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    // Needs a whole pair, so an odd last byte is left out: FF FE 41 00 42 gives the one unit 0041.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        auto hi = std::uint8_t(bytes[i]), lo = std::uint8_t(bytes[i + 1]);
        if (!bigEndian) std::swap(hi, lo);
        units += char16_t((hi << 8) | lo);
    }
    return text::fromUtf16(units);
}

// The slash belongs to a word, so a//b is a single key; comments are looked for only where
// skipSpace runs, between tokens.
bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
}

// The characters that end a quoted string's plain run.
constexpr auto kStops = [] {
    // Indexed by the unsigned byte. The bytes of a multi-byte UTF-8 character are 0x80 or above
    // and match no stop, so a run can't end inside a character.
    std::array<bool, 256> stops{};
    stops['"'] = stops['\\'] = stops['\n'] = true;
    return stops;
}();

// Holds only a view, so the text must outlive the parser. Whatever moves pos_ past a newline must
// also raise line_, or later errors name the wrong line.
class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    // Each round reads one entry. The end of the text is accepted only between entries, so empty
    // text, or text with nothing but comments, gives an empty table.
    Result<StringsTable> parse() {
        StringsTable table;
        while (true) {
            if (auto e = skipSpace()) return *e;
            if (atEnd()) return table;
            std::string key = BASE_TRY(token());
            if (auto e = skipSpace()) return *e;
            std::string value;
            if (peek() == '=') {
                ++pos_;
                if (auto e = skipSpace()) return *e;
                value = BASE_TRY(token());
                if (auto e = skipSpace()) return *e;
            } else {
                // A copy, since both strings are moved into the table below.
                value = key;
            }
            // At the end peek() gives a zero character, which fails this test too; atEnd() then
            // picks the message.
            if (peek() != ';')
                return fail(atEnd() ? "missing ';' at the end" : "expected ';' or '='");
            ++pos_;
            table.insert_or_assign(std::move(key), std::move(value));  // a later entry wins
        }
    }

  private:
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    Error fail(std::string_view what) const { return stringsError(line_, what); }

    std::optional<Error> skipSpace() {
        while (!atEnd()) {
            char c = s_[pos_];
            if (c == '\n') {
                // A // comment stops short of its newline, which is counted here on the next
                // round.
                ++line_, ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (s_.substr(pos_, 2) == "//") {
                while (!atEnd() && s_[pos_] != '\n') ++pos_;
            } else if (s_.substr(pos_, 2) == "/*") {
                int startLine = line_;
                auto end = s_.find("*/", pos_ + 2);
                if (end == std::string_view::npos)
                    return stringsError(startLine, "unterminated comment");
                // The jump below skips the newlines inside the comment, so they are counted first.
                for (auto i = pos_; i < end; ++i) line_ += s_[i] == '\n';
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return std::nullopt;
    }

    // A quoted string may be empty, an unquoted word may not: no key character here means that no
    // token starts at this position.
    Result<std::string> token() {
        if (peek() == '"') return quoted();
        std::string out;
        while (!atEnd() && isKeyChar(s_[pos_])) out += s_[pos_++];
        if (out.empty())
            return fail(atEnd() ? "unexpected end of text" : "expected a quoted string");
        return out;
    }

    // Copies plain runs whole and handles the stop after each one. For "a\tb" it appends a, then a
    // tab for the escape, then b, and returns at the closing quote. Errors for a missing end name
    // the line where the string opened.
    Result<std::string> quoted() {
        int startLine = line_;
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            // The plain characters up to the next quote, backslash or line end, at once.
            std::size_t stop = pos_;
            while (stop < s_.size() && !kStops[static_cast<unsigned char>(s_[stop])]) ++stop;
            if (stop == s_.size()) {
                pos_ = s_.size();
                return stringsError(startLine, "unterminated string");
            }
            out.append(s_.substr(pos_, stop - pos_));
            // Steps past the stop before looking at it, so an escape is read from the character
            // after the backslash.
            pos_ = stop + 1;
            const char c = s_[stop];
            if (c == '"') return out;
            if (c == '\n') {
                ++line_;
                out += c;
                continue;
            }
            if (atEnd()) return stringsError(startLine, "unterminated string");
            char e = s_[pos_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'U':
                case 'u': {
                    text::appendUtf8(out, BASE_TRY(unicodeEscape()));
                    break;
                }
                case '\n':
                    ++line_;
                    out += e;
                    break;
                default:
                    out += e;  // \" \\ \' and any other character stand for themselves
            }
        }
    }

    // Checks the length first because substr near the end would quietly give fewer than four
    // digits. The position moves only on success.
    Result<char32_t> hex4() {
        if (pos_ + 4 > s_.size()) return fail("short \\U escape");
        auto v = text::parseHex(s_.substr(pos_, 4));
        if (!v) return fail("bad \\U escape");
        pos_ += 4;
        return char32_t(*v);
    }

    // After "\U": four hex digits; a high surrogate must be followed by an escaped low one.
    Result<char32_t> unicodeEscape() {
        char32_t hi = BASE_TRY(hex4());
        if (hi >= 0xDC00 && hi <= 0xDFFF) return fail("lone low surrogate in \\U escape");
        if (hi < 0xD800 || hi > 0xDBFF) return hi;
        if (s_.substr(pos_, 2) != "\\U" && s_.substr(pos_, 2) != "\\u")
            return fail("lone high surrogate in \\U escape");
        pos_ += 2;
        char32_t lo = BASE_TRY(hex4());
        if (lo < 0xDC00 || lo > 0xDFFF) return fail("bad surrogate pair in \\U escape");
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return char32_t(0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00));
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// The first line holding bytes that are not UTF-8.
int firstBadLine(std::string_view text) {
    // Lines can be checked one by one because a newline byte is never part of a longer UTF-8
    // character.
    int line = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        auto piece = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!text::isValidUtf8(piece)) return line;
        if (end == std::string_view::npos) break;
        start = end + 1;
        ++line;
    }
    return line;
}

}  // namespace

Result<StringsTable> parseStrings(std::string_view text) {
    std::string decoded;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    } else if (auto utf8 = decodeUtf16(text)) {
        // text becomes a view of decoded, which therefore lives outside this branch until the
        // parse is done.
        decoded = std::move(*utf8);
        text = decoded;
    }
    if (!text::isValidUtf8(text)) return stringsError(firstBadLine(text), "text is not UTF-8");
    return Parser(text).parse();
}

Result<StringsTable> loadStringsFile(const std::string& path) {
    // A strings table is a few hundred kilobytes: one far larger is refused unread.
    constexpr std::uint64_t kMaxStringsBytes = 16 << 20;
    auto bytes = readTextFile(path, FileLock::None, FileLinks::Follow, kMaxStringsBytes);
    if (!bytes) {
        LOG_WARNING("cannot read the strings table {}: {}", path, bytes.error().description());
        return bytes.error();
    }
    auto table = parseStrings(*bytes);
    // The parser has logged the line already; this adds the path, which it doesn't know.
    if (!table) LOG_WARNING("strings table {} is malformed", path);
    return table;
}

}  // namespace base

/*
 * Checks the text helpers, mostly through tables of input and expected output walked by one loop
 * per table. Strings are held as UTF-8 while lengths and cut positions are counted in UTF-16
 * units, so many rows use characters whose byte, unit and visible sizes differ. Malformed bytes
 * are a theme throughout: some functions replace them, some refuse them and some keep them as they
 * are. The groups cover UTF-16 measuring and cutting, case mapping, hex and percent coding, number
 * reading, trimming and searching, and finally numbers written for a locale.
 */
#include "platform/base/Text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cmath>
#include <limits>
#include <optional>

namespace base::text {
namespace {

// "a", U+1F600 (a surrogate pair in UTF-16), "b".
const std::string kEmoji =
    "a\xF0\x9F\x98\x80"
    "b";
// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kReplacement = "\xEF\xBF\xBD";

// The expected count is in UTF-16 units, not bytes: "привет" is 12 bytes but 6 units.
struct LengthCase {
    std::string text;
    std::size_t units;
};

TEST(TextUtf16, LengthCountsUtf16Units) {
    // Some literals are split in two because a hex escape takes in every hex digit that follows,
    // so a "b" right after \xFF would become part of the escape. The last row passes a length of 3
    // to keep its embedded NUL, where a plain C string would end.
    const LengthCase cases[] = {
        {"", 0},
        {"hello", 5},
        {"привет", 6},
        {"café", 4},
        {"a😀", 3},
        {"👍🏽", 4},   // emoji plus skin-tone modifier: two pairs
        {"e\xCC\x81", 2},  // e + combining acute
        {"a\xFF"
         "b",
         3},                  // a stray byte reads as one replacement character
        {"\xE2\x82", 1},      // truncated sequence
        {"\xED\xA0\x80", 3},  // encoded surrogate: ICU counts each bad byte
        {std::string("a\0b", 3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf16Length(c.text), c.units);
    }
}

// Both from and length are in UTF-16 units. In kEmoji the "a" is unit 0, the pair is units 1 and
// 2, and "b" is unit 3.
struct CutCase {
    std::string text;
    std::size_t from;
    std::size_t length;
    std::string expected;
};

// A start past the end gives an empty string, a length past the end stops at the end, and npos
// means everything that is left. For kEmoji from 2 with length 2, the range covers the low half of
// the pair and "b"; only "b" survives.
TEST(TextUtf16, CutsNeverSplitAPairOrASequence) {
    const CutCase cases[] = {
        {"a😀", 0, 2, "a"},  // the cut would halve the pair: it is dropped
        {"a😀", 0, 3, "a😀"},
        {kEmoji, 0, 100, kEmoji},
        {kEmoji, 2, 2, "b"},  // starting inside the pair drops its second half
        {kEmoji, 1, 2, "😀"},
        {"привет мир", 0, 6, "привет"},
        {"привет мир", 7, npos, "мир"},
        {"café", 3, 1, "é"},
        {"hello", 10, 3, ""},
        {"hello", 1, 0, ""},
        {"hello", 3, npos, "lo"},
        {"a\xFF"
         "b",
         0, 2, "a" + kReplacement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " [" << c.from << ", +" << c.length << ")");
        EXPECT_EQ(utf16Substring(c.text, c.from, c.length), c.expected);
    }
    // The prefix form must agree with a cut from 0: two units of "a😀" reach only half of the pair,
    // so just "a" is kept.
    EXPECT_EQ(utf16Prefix("a😀", 2), "a");
    EXPECT_EQ(utf16Prefix("a😀", 3), "a😀");
    EXPECT_EQ(utf16Prefix("привет", 0), "");
}

// The limit is an upper bound in UTF-16 units, and a cluster that does not fit in full is left
// out. "ab" plus the flag is 2 + 4 = 6 units, so limits 2 to 5 all give "ab". The family is 2 + 1
// + 2 = 5 units and with its "a" needs 6.
TEST(TextUtf16, GraphemePrefixKeepsWhatAReaderSeesAsOneCharacterWhole) {
    const std::string flag = "\U0001F1EB\U0001F1F7";          // two regional indicators, four units
    const std::string accent = "e\u0301";                     // e and a combining acute, two units
    const std::string family = "\U0001F469\u200D\U0001F467";  // joined by a zero-width joiner
    struct Case {
        std::string text;
        std::size_t units;
        std::string expected;
    };
    const Case cases[] = {
        {"ab" + flag + "c", 2, "ab"},
        {"ab" + flag + "c", 3, "ab"},  // never a lone regional indicator
        {"ab" + flag + "c", 4, "ab"},
        {"ab" + flag + "c", 5, "ab"},
        {"ab" + flag + "c", 6, "ab" + flag},
        {"caf" + accent + "s", 4, "caf"},  // the accent is not stripped from its letter
        {"caf" + accent + "s", 5, "caf" + accent},
        {"a" + family, 4, "a"},
        {"a" + family, 6, "a" + family},
        {"привет", 3, "при"},
        {"short", 10, "short"},
        {"x", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " to " << c.units);
        EXPECT_EQ(graphemePrefix(c.text, c.units), c.expected);
    }
}

TEST(TextUtf16, ConversionsRoundTripAndRepairBadInput) {
    // Valid text must survive the trip to UTF-16 and back byte for byte, including pairs and an
    // emoji with a modifier.
    for (const std::string s : {"", "hello", "привет мир", "Crème brûlée", "a😀b👍🏽"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(fromUtf16(toUtf16(s)), s);
    }
    // U+1F600 lies above U+FFFF, so it takes a pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten
    // bits give 0xD83D and lower ten bits 0xDE00.
    EXPECT_EQ(toUtf16("a😀"), (std::u16string{u'a', char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(toUtf16("a\xC3"), (std::u16string{u'a', char16_t(0xFFFD)}));
    // A high surrogate with nothing after it and a low one with nothing before it each turn into
    // one replacement character; the neighbouring letter is kept.
    EXPECT_EQ(fromUtf16(std::u16string{u'x', char16_t(0xD83D)}), "x" + kReplacement);
    EXPECT_EQ(fromUtf16(std::u16string{char16_t(0xDE00), u'y'}), kReplacement + "y");
}

TEST(TextUtf16, ValidityAndSanitizing) {
    EXPECT_TRUE(isValidUtf8("привет 😀"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // encoded surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
    // Only the bad byte is replaced, and text that is already valid comes back unchanged.
    EXPECT_EQ(sanitizeUtf8("ok\xFFok"), "ok" + kReplacement + "ok");
    EXPECT_EQ(sanitizeUtf8("fine"), "fine");
}

// ASCII is skipped eight bytes at a time: what follows is checked wherever it starts.
TEST(TextUtf16, ValidityAfterAnyLengthOfAscii) {
    // The lengths sit on and beside multiples of eight, so the sequence after the ASCII run starts
    // at different places within a block. Zero covers text with no ASCII run before it.
    for (std::size_t ascii : {0, 1, 7, 8, 9, 15, 16, 17, 40}) {
        SCOPED_TRACE(ascii);
        const std::string before(ascii, 'a');
        EXPECT_TRUE(isValidUtf8(before));
        EXPECT_TRUE(isValidUtf8(before + "\xC3\xA9" + before));
        EXPECT_TRUE(isValidUtf8(before + "\xF0\x9F\x98\x80"));
        EXPECT_FALSE(isValidUtf8(before + "\xFF" + before));
        EXPECT_FALSE(isValidUtf8(before + "\xC3"));                // cut short at the end
        EXPECT_FALSE(isValidUtf8(before + "\xED\xA0\x80" + "b"));  // encoded surrogate
        // A continuation byte with no lead byte before it is invalid even when a complete sequence
        // came earlier.
        EXPECT_FALSE(isValidUtf8(before + "\xC3\xA9" + before + "\x80"));
    }
}

TEST(TextUtf16, NextCodePointStepsOverWholeSequences) {
    const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80\xFFz";  // a, é, 😀, a bad byte, z
    std::size_t pos = 0;
    std::vector<std::pair<char32_t, std::size_t>> steps;
    while (pos < s.size()) {
        // The call moves pos past what it read, so the recorded position is where the next
        // character starts. With sizes 1, 2, 4, 1 and 1 the positions are 1, 3, 7, 8 and 9. A bad
        // byte must also move pos, or the loop would never end.
        const char32_t c = base::text::nextCodePoint(s, pos);
        steps.emplace_back(c, pos);
    }
    EXPECT_EQ(steps, (std::vector<std::pair<char32_t, std::size_t>>{
                         {U'a', 1}, {U'é', 3}, {U'😀', 7}, {0xFFFD, 8}, {U'z', 9}}));
}

// One input with its three expected mappings, so that all of them are checked on the same text.
struct CaseCase {
    std::string text;
    std::string capitalized;
    std::string upper;
    std::string lower;
};

// Capitalizing also lowers the rest of each word, so "WORLD" becomes "World". Uppercasing can
// change the length, as "ß" becomes "SS", so results cannot be written over the input letter by
// letter.
TEST(TextCase, CapitalizesAndMapsCaseInManyScripts) {
    const CaseCase cases[] = {
        {"hello WORLD", "Hello World", "HELLO WORLD", "hello world"},
        {"привет мир", "Привет Мир", "ПРИВЕТ МИР", "привет мир"},
        {"ПРИВЕТ, мИР!", "Привет, Мир!", "ПРИВЕТ, МИР!", "привет, мир!"},
        {"élan über ÇA", "Élan Über Ça", "ÉLAN ÜBER ÇA", "élan über ça"},
        {"straße", "Straße", "STRASSE", "straße"},
        {"two\twords\nand lines", "Two\tWords\nAnd Lines", "TWO\tWORDS\nAND LINES",
         "two\twords\nand lines"},
        {"hi 😀 there", "Hi 😀 There", "HI 😀 THERE", "hi 😀 there"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(capitalized(c.text), c.capitalized);
        EXPECT_EQ(uppercase(c.text), c.upper);
        EXPECT_EQ(lowercase(c.text), c.lower);
    }
}

TEST(TextCase, LocaleRulesApplyOnlyWhenAsked) {
    EXPECT_EQ(uppercase("istanbul"), "ISTANBUL");
    // Turkish pairs "i" with a dotted capital and "I" with a dotless small letter. Without a
    // locale argument the ordinary pairing must hold.
    EXPECT_EQ(uppercase("istanbul", "tr"), "İSTANBUL");
    EXPECT_EQ(lowercase("TITLE"), "title");
    EXPECT_EQ(lowercase("TITLE", "tr"), "tıtle");
}

TEST(TextCase, InvalidUtf8DoesNotBreakCaseMapping) {
    EXPECT_EQ(uppercase("ab\xFF"
                        "c"),
              "AB" + kReplacement + "C");
    // A lone lead byte is an unfinished sequence and comes out as one replacement character.
    EXPECT_EQ(capitalized("\xC3"), kReplacement);
}

TEST(TextCase, AsciiLowercaseLeavesEverythingButAToZ) {
    EXPECT_EQ(asciiLowercase("HTTPS"), "https");
    EXPECT_EQ(asciiLowercase("Text/HTML; Charset=UTF-8"), "text/html; charset=utf-8");
    EXPECT_EQ(asciiLowercase("ÉLAN .PNG"), "Élan .png") << "non-ASCII letters stay";
    EXPECT_EQ(asciiLowercase("TITLE"), "title") << "no locale rule (a Turkish I stays i)";
    // This function works on ASCII letters alone, so the bad byte stays as it is, whereas
    // uppercase above replaces it.
    EXPECT_EQ(asciiLowercase("\xFF"
                             "A"),
              "\xFF"
              "a");
}

TEST(TextHex, DigitsAndRunsOfDigits) {
    struct Case {
        const char* text;
        // An empty optional means refused, which keeps bad input apart from a real zero.
        std::optional<std::uint64_t> value;
    };
    // The whole text must be hex digits: spaces, a sign or a "0x" prefix are refused rather than
    // skipped. Sixteen digits fill 64 bits exactly, so a seventeenth is refused and not wrapped.
    const Case cases[] = {
        {"0", 0},
        {"9", 9},
        {"a", 10},
        {"F", 15},
        {"fd71", 0xfd71},
        {"D83D", 0xD83D},
        {"ffffffffffffffff", 0xffffffffffffffffull},
        {"10000000000000000", std::nullopt},  // 17 digits do not fit
        {"", std::nullopt},
        {"g", std::nullopt},
        {"12 ", std::nullopt},
        {" 12", std::nullopt},
        {"+1", std::nullopt},
        {"0x1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseHex(c.text), c.value);
    }
    EXPECT_EQ(hexDigitValue('7'), 7);
    EXPECT_EQ(hexDigitValue('c'), 12);
    EXPECT_EQ(hexDigitValue('/'), std::nullopt);  // just below '0'
    EXPECT_EQ(hexDigitValue('G'), std::nullopt);
    EXPECT_EQ(hexDigitValue('`'), std::nullopt);  // just below 'a'
}

TEST(TextHex, EncodesTwoDigitsAByte) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    // Each byte gives two digits with a leading zero where needed, so 0x0f is written "0f". The
    // flag in the next call selects capital digits.
    EXPECT_EQ(hexEncode(bytes), "000fa5ff");
    EXPECT_EQ(hexEncode(bytes, true), "000FA5FF");
    EXPECT_EQ(hexEncode({}), "");
}

TEST(TextPercent, EncodesEverythingButUnreservedAndAllowed) {
    // Encoding goes byte by byte over the UTF-8 form, so "é" becomes %C3%A9. The "~" is an
    // unreserved character and stays.
    EXPECT_EQ(percentEncode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
    // The second argument lists extra characters to leave alone: "/" and "=" pass, while "&" is
    // still encoded.
    EXPECT_EQ(percentEncode("a b&c=d/", "/="), "a%20b%26c=d/");
    EXPECT_EQ(percentEncode("привет"), "%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82");
    EXPECT_EQ(percentEncode(""), "");
}

TEST(TextPercent, EscapesOnlyTheNamedAndIllegalCharacters) {
    // Here the second argument works the other way round and names characters to escape. Other URL
    // punctuation such as ":" and "?" is left alone, but spaces and non-ASCII bytes are escaped
    // regardless.
    EXPECT_EQ(percentEscape("http://x.com/a b?q=1&r=é", "&="),
              "http://x.com/a%20b?q%3D1%26r%3D%C3%A9");
    // With an empty list the characters not allowed in a URL are still escaped, and so is "%"
    // itself, which becomes %25.
    EXPECT_EQ(percentEscape("50%<>\"{}|\\^`\n", ""), "50%25%3C%3E%22%7B%7D%7C%5C%5E%60%0A");
}

// Refusal is an empty optional, so decoding an empty string to an empty string still counts as
// success.
struct DecodeCase {
    std::string text;
    std::optional<std::string> expected;
};

TEST(TextPercent, DecodesOrRefusesMalformedInput) {
    // One bad escape refuses the whole text, and so does an escape that decodes to invalid UTF-8.
    // Hex digits may be in either case, and "+" stays a plus sign rather than becoming a space.
    const DecodeCase cases[] = {
        {"a%20b", "a b"},
        {"%D0%BF%D1%80%d0%b8", "при"},
        {"a+b", "a+b"},
        {"", ""},
        {"100%", std::nullopt},
        {"%2", std::nullopt},
        {"%zz", std::nullopt},
        {"%G0", std::nullopt},
        {"%FF", std::nullopt},  // decodes to a byte that is not UTF-8
        {"%C3", std::nullopt},  // half a sequence
        {"%00", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentDecode(c.text), c.expected);
    }
    // The bare "%" matters here: it must be encoded as %25, or decoding would refuse the result.
    const std::string all = "a b&c=d/é😀%";
    EXPECT_EQ(percentDecode(percentEncode(all)), all);
}

struct IntCase {
    std::string text;
    std::int64_t value;
};

TEST(TextNumbers, IntegerReadersTakeTheLeadingNumber) {
    // Leading white space is skipped, then one sign and a run of digits are read, and the rest is
    // ignored. "- 5" gives 0 because the digits must follow the sign directly, and "0x1F" gives 0
    // because reading stops at the "x". Values out of range stop at the 64-bit limits instead of
    // wrapping.
    const IntCase cases[] = {
        {"42", 42},
        {"  -17 apples", -17},
        {"+8", 8},
        {"\t\n 12", 12},
        {"\xC2\xA0"
         "5",
         5},  // no-break space is white space
        {"12abc", 12},
        {"3.99", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-99999999999999999999999", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(integerValue(c.text), c.value);
    }
}

TEST(TextNumbers, IntValueSaturatesAtInt32) {
    EXPECT_EQ(intValue("2147483647"), 2147483647);
    // One past either 32-bit limit is held at that limit rather than cut down to its low bits,
    // which would flip the sign.
    EXPECT_EQ(intValue("2147483648"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(intValue("-2147483649"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(intValue("99999999999999999999"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(intValue(" -12kg"), -12);
}

struct DoubleCase {
    std::string text;
    double value;
};

TEST(TextNumbers, DoubleReadersUseADotAndOptionalExponent) {
    // The longest readable number at the start counts. In "1.5E-2x" that is 1.5E-2, or 0.015; in
    // "2e+" the exponent has no digits, so only the 2 is read. The words "inf" and "nan" are not
    // numbers here. A value too small for a double becomes 0, and a zero stays 0 however large its
    // exponent.
    const DoubleCase cases[] = {
        {"3.5", 3.5},
        {"  -0.25kg", -0.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1.5E-2x", 0.015},
        {"2e", 2.0},  // an exponent without digits is not read
        {"2e+", 2.0},
        {"3,5", 3.0},  // a comma is not a decimal point
        {"abc", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"1e-400", 0.0},
        {"0.0000e999999999", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(doubleValue(c.text), c.value);
    }
    // Values too large for a double become infinity with their sign kept, even when the exponent
    // itself has twenty digits.
    EXPECT_EQ(doubleValue("1e400"), HUGE_VAL);
    EXPECT_EQ(doubleValue("-1e99999999999999999999"), -HUGE_VAL);
    EXPECT_FLOAT_EQ(floatValue("7.25 min"), 7.25f);
    // 1e300 fits in a double but not in a float, so the narrowing must give infinity.
    EXPECT_TRUE(std::isinf(floatValue("1e300")));
}

TEST(TextNumbers, BoolValue) {
    // After white space, a first letter "y" or "t" in either case means true. Otherwise a sign and
    // leading zeros are skipped and a digit from 1 to 9 must follow: "+0009" reaches the 9, while
    // "0.5" stops at the dot and is false.
    const std::pair<std::string, bool> cases[] = {
        {"YES", true},    {"yes", true},  {"true", true}, {"T", true},     {"  y", true},
        {"1", true},      {"0001", true}, {"-5", true},   {"+0009", true}, {"NO", false},
        {"false", false}, {"0", false},   {"000", false}, {"", false},     {"  ", false},
        {"-0", false},    {"x1", false},  {"0.5", false},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(boolValue(text), value);
    }
}

TEST(TextHelpers, TrimRemovesUnicodeWhitespaceAndNewlines) {
    EXPECT_EQ(trim("  hello \n"), "hello");
    // Mixes spaces of two bytes (U+00A0) and three bytes (U+2003, U+3000), so trimming has to step
    // over whole sequences from both ends. The space between the words stays.
    EXPECT_EQ(trim("\xC2\xA0\xE2\x80\x83привет мир\xE3\x80\x80\r\n"), "привет мир");
    EXPECT_EQ(trim(" \t\n "), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("a"), "a");
    EXPECT_EQ(trim(" \xFF "), "\xFF");  // bad bytes are content, kept as they are
    EXPECT_EQ(trim("\t a b \r"), "a b");
    EXPECT_EQ(trim(" a\xC2\xA0"), "a");  // no-break space at one end only
    EXPECT_EQ(trim("\xE3\x80\x80"
                   "a "),
              "a");
    EXPECT_EQ(trim(" \xC3"
                   "a "),
              "\xC3"
              "a");  // a cut sequence before an ASCII end
    // Nothing but multi-byte spaces: the two ends must meet without crossing.
    EXPECT_EQ(trim("\xC2\xA0\xC2\xA0"), "");
}

TEST(TextHelpers, WhitespaceIsUnicodesOwnSetInsideAndOutsideAscii) {
    // Compares each code point below 0x3100 with ICU's own property. The range reaches past
    // U+3000, the highest character with the White_Space property.
    for (char32_t c = 0; c < 0x3100; ++c) {
        SCOPED_TRACE(std::to_string(std::uint32_t(c)));
        EXPECT_EQ(isWhitespace(c), bool(u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE)));
    }
    // One past the last Unicode code point, 0x10FFFF, must simply be no white space.
    EXPECT_FALSE(isWhitespace(0x110000));
}

TEST(TextHelpers, SplitJoinReplace) {
    // Empty pieces are kept, so the number of pieces is the number of separators plus one. That is
    // what lets join rebuild the original text.
    EXPECT_EQ(split("a,b,,c", ","), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(split("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(split(",a,", ","), (std::vector<std::string>{"", "a", ""}));
    EXPECT_EQ(split("a::b", "::"), (std::vector<std::string>{"a", "b"}));
    // An empty separator matches nowhere and returns the text as a single piece.
    EXPECT_EQ(split("abc", ""), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join({}, ","), "");
    EXPECT_EQ(join(split("x|y|z", "|"), "|"), "x|y|z");
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");  // replacements are not rescanned
    EXPECT_EQ(replaceAll("мир мир", "мир", "world"), "world world");
    // An empty search text leaves the input alone; matching it at every position would never make
    // progress.
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(replaceAll("abcabc", "bc", ""), "aa");
}

TEST(TextHelpers, AffixesAndSearchWithOptionalCaseFolding) {
    EXPECT_TRUE(startsWith("Hello", "He"));
    EXPECT_FALSE(startsWith("Hello", "he"));
    EXPECT_TRUE(startsWith("Hello", "he", true));
    EXPECT_TRUE(startsWith("ПРИВЕТ мир", "привет", true));
    EXPECT_FALSE(startsWith("He", "Hello"));
    EXPECT_TRUE(endsWith("photo.JPG", ".jpg", true));
    EXPECT_FALSE(endsWith("photo.JPG", ".jpg"));
    EXPECT_FALSE(endsWith("g", ".jpg"));
    // The third argument turns on case folding. "ß" folds to "ss", so a match can differ in length
    // from the text searched for, and comparing letter by letter would miss it.
    EXPECT_TRUE(contains("Straße", "STRASSE", true));
    EXPECT_TRUE(contains("Crème Brûlée", "BRÛL", true));
    EXPECT_FALSE(contains("Crème Brûlée", "BRÛL"));
    EXPECT_TRUE(contains("anything", ""));
}

TEST(TextHelpers, CompareCaseInsensitive) {
    EXPECT_EQ(compareCaseInsensitive("HELLO", "hello"), 0);
    EXPECT_EQ(compareCaseInsensitive("Привет", "пРИВЕТ"), 0);
    // Folding changes the order here: as raw bytes "B" (0x42) sorts before "a" (0x61), which would
    // give the opposite sign. The results are compared as exactly -1, 0 or 1.
    EXPECT_EQ(compareCaseInsensitive("apple", "Banana"), -1);
    EXPECT_EQ(compareCaseInsensitive("Zebra", "apple"), 1);
    EXPECT_EQ(compareCaseInsensitive("ab", "abc"), -1);
    EXPECT_EQ(compareCaseInsensitive("", ""), 0);
}

}  // namespace
}  // namespace base::text

// Sits outside the namespace above, hence the full names in the calls. The same 1200 is grouped
// with a comma in English and a dot in German, and the sign stays in front of the grouped digits.
TEST(TextNumbers, WholeNumbersAreWrittenAsTheLocaleWritesThem) {
    struct Case {
        std::int64_t value;
        const char* locale;
        const char* written;
    };
    const Case cases[] = {
        {3, "en", "3"},
        {1200, "en", "1,200"},
        {1200, "de", "1.200"},
        {-45000, "en", "-45,000"},
        {1234567, "it", "1.234.567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(base::text::localizedInteger(c.value, c.locale), c.written);
    }
}

TEST(TextNumbers, DecimalsTakeTheLocalesSeparatorWithoutGrouping) {
    struct Case {
        double value;
        int digits;
        const char* locale;
        const char* written;
    };
    // The digits argument is a maximum, so 3.0 with 2 digits is written "3", and a negative count
    // acts as zero. Ties go to the even digit: -0.125 lies exactly halfway and gives -0,12, while
    // 1.5 gives 2.
    const Case cases[] = {
        {3.5, 1, "en", "3.5"},      {3.5, 1, "de", "3,5"}, {1234.25, 2, "de", "1234,25"},
        {2.46, 1, "fr", "2,5"},     {3.0, 2, "en", "3"},   {2.4, 0, "en", "2"},
        {-0.125, 2, "it", "-0,12"}, {1.5, -3, "en", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.written);
        EXPECT_EQ(base::text::localizedDecimal(c.value, c.digits, c.locale), c.written);
    }
}

/*
 * Runs format() over printf-like strings, with "%@" for a value of any kind, and compares the text
 * it gives. Most tests pass a table of rows to one shared helper, which formats each row and
 * checks the whole result. The others call format() directly, where a bound on the size is enough
 * or the variadic form is meant. Well-formed specifiers come first; then formats that do not fit
 * their arguments, for which the expected outcome is still text: nothing, a converted value, or
 * the specifier copied as it stands.
 */
#include "platform/base/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace base::text {
namespace {

struct FormatCase {
    const char* fmt;
    std::vector<Value> args;
    std::string expected;
};

// The trace names the format string, so a failed row can be told from its neighbours, and EXPECT
// lets the later rows run.
void expectAll(const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(format(c.fmt, c.args), c.expected);
    }
}

// Width is not counted in bytes: "é" takes more than one byte in UTF-8, yet "%-4@" adds three
// spaces to it.
TEST(Format, ObjectSpecifierDescribesEveryValue) {
    expectAll({
        {"%@", {"plain"}, "plain"},
        {"%@", {"привет 😀"}, "привет 😀"},
        {"%@", {42}, "42"},
        {"%@", {-7LL}, "-7"},
        {"%@", {3.0}, "3"},
        {"%@", {0.1}, "0.1"},
        {"%@", {2.5}, "2.5"},
        {"%@", {1e20}, "1e+20"},
        {"%@", {true}, "1"},
        {"%@", {Value()}, "(null)"},
        {"%@ и %@", {"кот", 2}, "кот и 2"},
        {"[%8@]", {"ab"}, "[      ab]"},
        {"[%-4@]", {"é"}, "[é   ]"},
        {"[%.3@]", {"a😀bc"}, "[a😀]"},  // precision counts UTF-16 units and never halves a pair
    });
    // Containers print something readable rather than nothing.
    EXPECT_FALSE(format("%@", Value::array({1, 2})).empty());
}

// "%d" keeps all 64 bits without a length modifier, but for a negative argument to an unsigned
// specifier the modifier matters: -1 gives 2^32-1 with "%u" and 2^64-1 with "%lu". A negative "*"
// width means left-aligned, so -4 pads 7 to four columns on the right.
TEST(Format, IntegerSpecifiers) {
    expectAll({
        {"%d", {5}, "5"},
        {"%i", {-12}, "-12"},
        {"%ld|%lld|%li|%qd", {1, 2, 3, 4}, "1|2|3|4"},
        {"%d", {std::int64_t(5000000000)}, "5000000000"},
        {"%lu", {std::uint64_t(18000000000000000000ULL)}, "18000000000000000000"},
        {"%u", {7}, "7"},
        {"%u", {-1}, "4294967295"},
        {"%lu", {-1}, "18446744073709551615"},
        {"%x %X %#x %o", {255, 255, 255, 8}, "ff FF 0xff 10"},
        {"%05d|%-5d|%+d|% d", {42, 42, 42, 42}, "00042|42   |+42| 42"},
        {"%.3d", {7}, "007"},
        {"%*d", {4, 7}, "   7"},
        {"%-*d|", {-4, 7}, "7   |"},
        {"%.*f", {2, 3.14159}, "3.14"},
        {"%zu %hhd %hd", {3, 4, 5}, "3 4 5"},
    });
}

// 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 2.2.
TEST(Format, FloatingSpecifiers) {
    expectAll({
        {"%f", {1.5}, "1.500000"},
        {"%.1f", {2.25}, "2.2"},
        {"%.2f", {3.14159}, "3.14"},
        {"%.0f", {2.6}, "3"},
        {"%8.2f|", {3.14159}, "    3.14|"},
        {"%e", {12345.678}, "1.234568e+04"},
        {"%E", {0.5}, "5.000000E-01"},
        {"%g", {0.0001}, "0.0001"},
        {"%G", {1e-10}, "1E-10"},
        {"%Lf", {1.0}, "1.000000"},
        {"%f", {5}, "5.000000"},  // an integer argument widens
        {"%.1f", {std::numeric_limits<double>::infinity()}, "inf"},
    });
}

// Precision of "%s" counts characters, so two Cyrillic letters are four bytes. "%c" takes a number
// as a code point, or a string's first character; 0x110000, one past the last code point, becomes
// U+FFFD, and 0 prints nothing.
TEST(Format, StringsAndCharacters) {
    expectAll({
        {"%s", {"abc"}, "abc"},
        {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
        {"%.2s", {"привет"}, "пр"},
        {"%c%c", {72, "i!"}, "Hi"},
        {"%C", {0x416}, "Ж"},
        {"%c", {0x1F600}, "😀"},
        {"%c", {0x110000}, "\xEF\xBF\xBD"},
        {"%c|", {0}, "|"},
    });
}

// Positions count from 1. In "%*2$d" the width comes from argument 2, which is 3, and the value is
// the first argument, 7.
TEST(Format, PositionalArgumentsReorder) {
    expectAll({
        {"%2$@ %1$@", {"world", "hello"}, "hello world"},
        {"%1$@ %1$@", {"echo"}, "echo echo"},
        {"%2$d из %1$d", {10, 3}, "3 из 10"},
        {"%1$.1f km in %2$@", {5.25, "30:00"}, "5.2 km in 30:00"},
        {"%3$@", {"a", "b"}, ""},
        {"%*2$d|", {7, 3}, "  7|"},
    });
}

TEST(Format, PercentSign) {
    expectAll({
        {"%d%%", {5}, "5%"},
        {"100%%", {}, "100%"},
        {"%%d", {5}, "%d"},
    });
}

// Translated formats are untrusted: nothing they say may misbehave.
TEST(Format, MissingArgumentsPrintNothing) {
    // A missing value drops its padding too. In "%*d|" the only argument, 5, is used up as the
    // width and leaves no value.
    expectAll({
        {"%@ has %d", {"x"}, "x has "},
        {"%d and %f and %s and %c", {}, " and  and  and "},
        {"%5d|", {}, "|"},
        {"%*d|", {5}, "|"},
        {"%2$@", {"only"}, ""},
    });
}

// Text is read as far as it forms a number, fractions are cut towards zero, and 1e300 stops at the
// int64 maximum, since casting such a double directly is undefined in C++.
TEST(Format, WrongTypesAreConverted) {
    expectAll({
        {"%d", {"42 apples"}, "42"},
        {"%d", {"none"}, "0"},
        {"%d", {3.99}, "3"},
        {"%d", {-3.99}, "-3"},
        {"%d", {std::nan("")}, "0"},
        {"%d", {1e300}, "9223372036854775807"},
        {"%d", {true}, "1"},
        {"%d", {Value()}, "0"},
        {"%.1f", {"2.75km"}, "2.8"},
        {"%f", {Value::array({1})}, "0.000000"},
        {"%@", {12}, "12"},
        {"%s", {1.5}, "1.5"},
    });
}

TEST(Format, ExtraArgumentsAreIgnored) {
    expectAll({
        {"%@", {"a", "b", "c"}, "a"},
        {"plain text", {1, 2}, "plain text"},
    });
}

// A copied specifier uses up no argument: after "%k" the 9 is still there for "%d".
TEST(Format, UnknownOrUnfinishedSpecifiersAreCopied) {
    expectAll({
        {"%k", {1}, "%k"},
        {"%n", {1}, "%n"},
        {"%p", {1}, "%p"},
        {"50%", {1}, "50%"},
        {"%", {}, "%"},
        {"%5", {1}, "%5"},
        {"%1$", {1}, "%1$"},
        {"%.", {1}, "%."},
        {"%ll", {1}, "%ll"},
        {"%lllld", {1}, "%lllld"},
        {"%0$d", {1}, "%0$d"},
        {"%*5d", {1}, "%*5d"},
        {"%k then %d", {9}, "%k then 9"},
    });
}

TEST(Format, HostileSizesAreBounded) {
    const std::string wide = format("%999999999d", {1});
    EXPECT_LE(wide.size(), 4096u);
    // The digit at the end shows that the limit cuts the padding and not the value.
    EXPECT_EQ(wide.back(), '1');
    EXPECT_LE(format("%.99999999f", {1.0}).size(), 1100u);
    // The smallest int64 has no positive counterpart, so a width taken by plain negation would
    // overflow.
    EXPECT_LE(format("%*d", {std::numeric_limits<std::int64_t>::min(), 1}).size(), 4096u);
    // This position does not fit in 64 bits; it counts as a missing argument, not as a wrapped
    // index.
    EXPECT_EQ(format("%99999999999999999999$d", {1}), "");
}

TEST(Format, InvalidUtf8InTheFormatOrArgumentsIsHarmless) {
    EXPECT_EQ(format("\xFF%@\xFE", {"ok"}),
              "\xFF"
              "ok\xFE");
    // A lone lead byte counts as one character, so four spaces fill the width of 5.
    EXPECT_EQ(format("%5@|", {"\xC3"}), "    \xC3|");
}

TEST(Format, VariadicFormConvertsEachArgument) {
    const std::string name = "Анна";
    EXPECT_EQ(format("%@ ran %.1f km in %d min", name, 5.04, 31), "Анна ran 5.0 km in 31 min");
    EXPECT_EQ(format("%@ has %d", "x"), "x has ");
    EXPECT_EQ(format("%d%%", 5), "5%");
    EXPECT_EQ(format("no arguments"), "no arguments");
    // A single vector is the argument list, not one array argument.
    std::vector<Value> args{"a", "b"};
    EXPECT_EQ(format("%@-%@", args), "a-b");
}

}  // namespace
}  // namespace base::text

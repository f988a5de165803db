/*
 * Pins down how Value behaves as a loosely typed holder: what its lenient getters convert, what
 * the strict accessors refuse, and how arrays, dictionaries and object handles copy, compare and
 * print. Two tables carry the number rules, and the second sends each text through both the text
 * helpers and Value so that the two cannot drift apart. The last cases cover Error and Result,
 * including the early return through BASE_TRY.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/base/Value.h"

namespace base {
namespace {

// One row gives a value and the three answers expected of it together. The name also becomes part
// of the test's name, so it has to be unique and free of spaces and punctuation.
struct LenientCase {
    const char* name;
    Value value;
    std::int64_t intValue;
    double doubleValue;
    bool boolValue;
};

// GoogleTest finds this by argument lookup and uses it in its messages; without it a failing row
// would be shown as raw bytes.
void PrintTo(const LenientCase& c, std::ostream* os) {
    *os << c.name;
}

class ValueLenientTest : public ::testing::TestWithParam<LenientCase> {};

TEST_P(ValueLenientTest, ConvertsAsNumbersAndStringsAnswer) {
    const LenientCase& c = GetParam();
    EXPECT_EQ(c.value.intValue(), c.intValue);
    EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.doubleValue);
    EXPECT_EQ(c.value.boolValue(), c.boolValue);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The three answers follow separate rules. "1e3" is 1 as an integer, which stops at the 'e', but
// 1000 as a double; ".5" is 0.5 as a double, yet 0 and false otherwise; "YES" is true though both
// numbers are 0. Numbers too large for 64 bits stop at kMax or kMin and do not wrap round.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueLenientTest,
    ::testing::Values(
        LenientCase{"true", Value(true), 1, 1, true},
        LenientCase{"false", Value(false), 0, 0, false},
        LenientCase{"integer", Value(-42), -42, -42, true},
        LenientCase{"zero", Value(0), 0, 0, false},
        LenientCase{"doubleTruncates", Value(-3.9), -3, -3.9, true},
        LenientCase{"hugeDoubleSaturates", Value(1e300), kMax, 1e300, true},
        LenientCase{"negHugeDoubleSaturates", Value(-1e300), kMin, -1e300, true},
        LenientCase{"plainString", Value("17"), 17, 17, true},
        LenientCase{"spacesAndSign", Value("  -12abc"), -12, -12, true},
        LenientCase{"plusSign", Value("+7"), 7, 7, true},
        LenientCase{"decimalString", Value("3.75kg"), 3, 3.75, true},
        LenientCase{"leadingDot", Value(".5"), 0, 0.5, false},
        LenientCase{"exponent", Value("1e3"), 1, 1000, true},
        LenientCase{"noNumber", Value("abc"), 0, 0, false},
        LenientCase{"emptyString", Value(""), 0, 0, false},
        LenientCase{"signOnly", Value("-"), 0, 0, false},
        LenientCase{"overflowSaturates", Value("99999999999999999999"), kMax, 1e20, true},
        LenientCase{"underflowSaturates", Value("-99999999999999999999"), kMin, -1e20, true},
        LenientCase{"int64Min", Value("-9223372036854775808"), kMin, -9223372036854775808.0, true},
        LenientCase{"yes", Value("YES"), 0, 0, true},
        LenientCase{"trueWord", Value("true"), 0, 0, true},
        LenientCase{"no", Value("NO"), 0, 0, false},
        LenientCase{"zeros", Value("000"), 0, 0, false},
        LenientCase{"zerosThenDigit", Value("-007"), -7, -7, true},
        LenientCase{"null", Value(), 0, 0, false},
        LenientCase{"array", Value::array({1}), 0, 0, false},
        LenientCase{"date", Value(Time::fromSeconds(5)), 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The text helpers and Value's lenient getters read a leading number the same way: white space
// is Unicode white space (no-break and em spaces too), then a sign and digits.
TEST(LeadingNumbers, TextHelpersAndValueReadTheSameNumber) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::int64_t> integer;
        std::optional<double> real;
    };
    // The integer reading ends at the first character that is not a digit, while the double goes
    // on through fraction and exponent: "  25E-1kg" gives 25 and 2.5. An exponent without digits
    // is ignored, so "2e+" is 2. "0.001e400" overflows because the exponent outweighs the small
    // digits. The byte \xFF and the "5" are separate literals because a hex escape would otherwise
    // swallow the 5.
    const Case cases[] = {
        {"ascii spaces", " \t 42", 42, 42},
        {"no-break space", "\u00A042", 42, 42},
        {"em space", "\u2003-7.5", -7, -7.5},
        {"ideographic space", "\u3000 3", 3, 3},
        {"newlines", "\n\r\n12", 12, 12},
        {"line separator", "\u2028 5", 5, 5},
        {"zero-width space is not white space", "\u200B7", std::nullopt, std::nullopt},
        {"bad byte first",
         "\xFF"
         "5",
         std::nullopt, std::nullopt},
        {"plus sign", "+8", 8, 8},
        {"minus sign and zeros", "-0012abc", -12, -12},
        {"sign alone", "-", std::nullopt, std::nullopt},
        {"space after the sign", "- 5", std::nullopt, std::nullopt},
        {"exponent", "1.5e3", 1, 1500},
        {"negative exponent", "  25E-1kg", 25, 2.5},
        {"exponent without digits", "2e+", 2, 2},
        {"leading dot", ".5", std::nullopt, 0.5},
        {"integer overflow", "99999999999999999999", kMax, 1e20},
        {"integer underflow", "-99999999999999999999", kMin, -1e20},
        {"double overflow", "1e400", 1, HUGE_VAL},
        {"double overflow with small digits", "0.001e400", 0, HUGE_VAL},
        {"double underflow", "-1e-400", -1, 0},
        {"garbage", "abc12", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"white space only", "\u00A0 ", std::nullopt, std::nullopt},
    };
    // No row expects -99, so this result can only mean that the fallback was used.
    constexpr double kFallback = -99;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::leadingInteger(c.text), c.integer);
        // The helper folds "no number" into 0, whereas leadingInteger keeps the two apart.
        EXPECT_EQ(text::integerValue(c.text), c.integer.value_or(0));
        EXPECT_EQ(Value(c.text).intValue(-99), c.integer.value_or(-99));
        // Asserted, not merely expected, because the comparison below dereferences the result.
        ASSERT_EQ(text::leadingDouble(c.text).has_value(), c.real.has_value());
        if (c.real) {
            EXPECT_DOUBLE_EQ(*text::leadingDouble(c.text), *c.real);
        }
        EXPECT_DOUBLE_EQ(text::doubleValue(c.text), c.real.value_or(0));
        EXPECT_DOUBLE_EQ(Value(c.text).doubleValue(kFallback), c.real.value_or(kFallback));
    }
}

TEST(ValueTest, NanStringIsNotANumber) {
    // "nan" and "inf" are words, not leading numbers.
    EXPECT_EQ(Value("nan").doubleValue(-1), -1);
    EXPECT_EQ(Value("inf").doubleValue(-1), -1);
    // Out of range is still a number: too large gives infinity and too small gives 0, and the
    // fallback 7 is not used.
    EXPECT_EQ(Value("1e999").doubleValue(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Value("1e-999").doubleValue(7), 0);
    // A plain cast of NaN to an integer is undefined behaviour in C++, so the conversion has to
    // handle it and answers 0.
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).intValue(), 0);
}

// The fallback stands for "nothing to read", not for a zero or false result: "0" gives 0 and "NO"
// gives false, while "abc", null and bytes asked for as text take the fallback.
TEST(ValueTest, FallbackOnlyWhenNothingConverts) {
    EXPECT_EQ(Value("abc").intValue(5), 5);
    EXPECT_EQ(Value("0").intValue(5), 0);
    EXPECT_TRUE(Value().boolValue(true));
    EXPECT_FALSE(Value("NO").boolValue(true));
    EXPECT_EQ(Value(Data{1}).stringValue("x"), "x");
    EXPECT_EQ(Value().stringValue(), "");
}

// The strict accessors return the value only when the stored type matches, with one exception: an
// integer may be read as a double. A boolean is not an integer here.
TEST(ValueTest, StrictAccessorsRejectOtherTypes) {
    Value s("12");
    EXPECT_FALSE(s.getInteger());
    EXPECT_FALSE(s.getBool());
    EXPECT_EQ(*s.getString(), "12");
    EXPECT_FALSE(Value(true).getInteger());
    EXPECT_EQ(Value(3).getDouble(), 3.0);  // integers widen
    EXPECT_FALSE(Value(3.5).getInteger());
    EXPECT_EQ(Value(Time::fromSeconds(9)).getDate()->seconds(), 9);
    EXPECT_EQ(Value(3).getDate(), std::nullopt);
}

TEST(ValueTest, StringValueOfNumbers) {
    EXPECT_EQ(Value(12).stringValue(), "12");
    // A whole double loses its fraction, and 0.1 is printed in its short form, not with all the
    // digits of its binary value. A boolean reads as "1" here, while description prints it as
    // true.
    EXPECT_EQ(Value(3.0).stringValue(), "3");
    EXPECT_EQ(Value(0.1).stringValue(), "0.1");
    EXPECT_EQ(Value(true).stringValue(), "1");
    EXPECT_EQ(Value(Time::fromSeconds(0)).stringValue(), "1970-01-01 00:00:00 +0000");
}

TEST(ValueTest, DictionaryAccess) {
    // Starts as null and becomes a dictionary with the first write by key; v["b"]["c"] creates the
    // inner one in the same way.
    Value v;
    v["a"] = 1;
    v["b"]["c"] = "deep";
    EXPECT_TRUE(v.isDictionary());
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v["b"]["c"], Value("deep"));
    // The const reference selects the reading operator, which must answer null without adding the
    // key, as the contains check confirms.
    const Value& cv = v;
    EXPECT_TRUE(cv["missing"].isNull());
    EXPECT_FALSE(cv.contains("missing"));
    EXPECT_EQ(cv.find("missing"), nullptr);
    EXPECT_TRUE(v.erase("a"));
    // The second erase finds nothing and says so.
    EXPECT_FALSE(v.erase("a"));
    EXPECT_EQ(v.size(), 1u);
}

// A dictionary's map lives outside the value: copies are deep, and a value without a map
// (empty, emptied or moved from) is still an empty dictionary.
TEST(ValueTest, DictionariesCopyDeeplyAndEmptyOnesAgree) {
    Value original = Value::dictionary({{"k", Value::dictionary({{"inner", 1}})}});
    Value copy = original;
    // A write two levels down shows that the inner dictionary was copied too and is not shared
    // with the original.
    copy["k"]["inner"] = 2;
    copy["added"] = true;
    EXPECT_EQ(original, Value::dictionary({{"k", Value::dictionary({{"inner", 1}})}}));
    EXPECT_EQ(copy.size(), 2u);

    Value emptied = Value::dictionary({{"gone", 1}});
    EXPECT_TRUE(emptied.erase("gone"));
    Value movedFrom = Value::dictionary({{"k", 1}});
    Value taken = std::move(movedFrom);
    EXPECT_EQ(taken, Value::dictionary({{"k", 1}}));
    for (const Value& empty : {Value::dictionary(), emptied, Value(base::Dictionary{})}) {
        EXPECT_TRUE(empty.isDictionary());
        EXPECT_EQ(empty.size(), 0u);
        EXPECT_EQ(empty, Value::dictionary());
        // Empty containers of different types are not equal.
        EXPECT_NE(empty, Value::array());
        EXPECT_EQ(empty.find("k"), nullptr);
        // Writing to a copy has to give that copy a map of its own; the source must still be empty
        // afterwards.
        Value written = empty;
        written["k"] = 1;
        EXPECT_EQ(written, Value::dictionary({{"k", 1}}));
        EXPECT_EQ(empty.size(), 0u);
    }
}

TEST(ValueTest, WritingIntoAWrongTypeKeepsTheValue) {
    Value s("text");
    // Unlike null, a string does not turn into a dictionary or an array: the assignment compiles
    // and runs, but its effect is dropped.
    s["key"] = 5;
    EXPECT_EQ(s, Value("text"));
    s.append(1);
    EXPECT_EQ(s, Value("text"));
    EXPECT_TRUE(Value(4).find("x") == nullptr);
    EXPECT_TRUE(Value(4)["x"].isNull());
}

TEST(ValueTest, ArrayAccess) {
    // A null value becomes an array with the first append.
    Value v;
    v.append(1);
    v.append("two");
    EXPECT_TRUE(v.isArray());
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v.at(1), Value("two"));
    // An index past the end, or at on something that is not an array, gives null.
    EXPECT_TRUE(v.at(2).isNull());
    EXPECT_TRUE(Value(1).at(0).isNull());
}

TEST(ValueTest, EqualityIsByTypeAndContent) {
    EXPECT_EQ(Value::array({1, "x", Value::dictionary({{"k", 2.5}})}),
              Value::array({1, "x", Value::dictionary({{"k", 2.5}})}));
    // The type is part of equality, so 1, 1.0 and true are different values although they convert
    // to one another.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value::dictionary({{"k", 1}}), Value::dictionary({{"k", 2}}));
    auto object = std::make_shared<int>(3);
    EXPECT_EQ(Value::object(object), Value::object(object));
    // Handles compare by the object they point to, not by its content: two separate ints holding 3
    // differ.
    EXPECT_NE(Value::object(object), Value::object(std::make_shared<int>(3)));
}

TEST(ValueTest, ObjectHandleKeepsItsType) {
    auto object = std::make_shared<std::string>("live");
    Value v = Value::object(object);
    EXPECT_TRUE(v.isObject());
    EXPECT_EQ(v.getObject<std::string>(), object);
    // Asking for a type other than the stored one gives a null pointer; the object is not
    // reinterpreted.
    EXPECT_EQ(v.getObject<int>(), nullptr);
    EXPECT_EQ(Value(1).getObject<std::string>(), nullptr);
}

TEST(ValueTest, DescriptionIsCompactAndEscaped) {
    Value v = Value::dictionary({
        {"list", Value::array({1, 2.5, true, Value()})},
        {"text", "say \"hi\"\n"},
        {"data", Data{0x0a, 0xff}},
        {"date", Time::fromSeconds(86400)},
    });
    // Keys come out in sorted order, not in the order written above. Bytes are printed as hex
    // between angle brackets, and 86400 seconds are one day after the epoch, hence 1970-01-02.
    EXPECT_EQ(v.description(),
              R"({"data":<0aff>,"date":"1970-01-02 00:00:00 +0000","list":[1,2.5,true,null],)"
              R"("text":"say \"hi\"\n"})");
    EXPECT_EQ(Value::array().description(), "[]");
    EXPECT_EQ(Value(std::string("\x01", 1)).description(), "\"\\u0001\"");
    EXPECT_NE(Value::object(std::make_shared<int>(1)).description().find("<object"),
              std::string::npos);
}

TEST(ErrorTest, DescriptionFallsBackToDomainAndCode) {
    Error plain("SomeDomain", 7);
    EXPECT_EQ(plain.localizedDescription(),
              "The operation couldn't be completed. (SomeDomain error 7.)");
    Error described = Error::withDescription("SomeDomain", 7, "Disk full");
    EXPECT_EQ(described.localizedDescription(), "Disk full");
    EXPECT_NE(described.description().find("Code=7"), std::string::npos);
    EXPECT_NE(described.description().find("Disk full"), std::string::npos);
    // The description takes no part in the comparison.
    EXPECT_EQ(plain, described);  // same domain and code
}

TEST(ErrorTest, ResultCarriesValueOrError) {
    Result<int> good(4);
    Result<int> bad(Error("D", 1));
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(*good, 4);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code(), 1);
    EXPECT_EQ(bad.valueOr(9), 9);
    // BASE_TRY leaves the lambda with the error of bad, turning a failed Result<int> into a failed
    // Status; the return below is reached only on success.
    auto chain = [&]() -> Status {
        BASE_TRY(bad);
        return {};
    };
    EXPECT_EQ(chain().error().domain(), "D");
}

}  // namespace
}  // namespace base

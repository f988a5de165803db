/*
 * Reads JSON text into Value with parseJson(), writes it back with toJson(), and converts to and
 * from nlohmann::json. Reading has two paths, a fast reader and a careful one for texts with
 * integers beyond 64 bits, so numbers, nesting limits and malformed input are tried on both.
 * Refused input must give an error of one domain and code. A log sink set up for one test checks
 * what the parser logs about such input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/JsonBridge.h"
#include "platform/base/Log.h"
#include "support/HostileNumbers.h"

namespace base {
namespace {

TEST(JsonTest, ParsesNestedDocumentKeepingNumberKinds) {
    auto parsed = parseJson(R"({"n": 3, "f": 3.0, "neg": -7, "big": 9007199254740993,
        "list": [true, null, "x\u00e9\ud83d\ude00"], "nested": {"empty": {}}})");
    ASSERT_TRUE(parsed.ok()) << parsed.error().description();
    const Value& v = *parsed;
    EXPECT_EQ(v["n"], Value(3));
    EXPECT_EQ(v["f"], Value(3.0));
    EXPECT_EQ(v["neg"], Value(-7));
    EXPECT_EQ(v["big"], Value(9007199254740993LL));  // beyond a double's exact range
    EXPECT_EQ(v["list"], Value::array({true, Value(), "x\u00e9\U0001F600"}));
    EXPECT_EQ(v["nested"]["empty"], Value(Dictionary{}));
}

TEST(JsonTest, IntegerLimits) {
    EXPECT_EQ(*parseJson("9223372036854775807"), Value(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(*parseJson("-9223372036854775808"), Value(std::numeric_limits<std::int64_t>::min()));
    // Unsigned beyond int64 and integers beyond uint64 become doubles, never wrap.
    EXPECT_EQ(*parseJson("18446744073709551615"), Value(18446744073709551615.0));
    // Thirty digits are beyond uint64 as well; the expected value is the nearest double, written
    // with 17 significant digits.
    EXPECT_EQ(*parseJson("123456789012345678901234567890"), Value(1.2345678901234568e29));
}

// Each number is read bare, inside a list and a dictionary, after a byte-order mark, and beside
// an integer beyond 64 bits (which the fast reader refuses, so the careful one reads the text).
TEST(JsonTest, EveryNumberReadsToItsValueOrIsRefused) {
    const std::string big = "123456789012345678901234567890";
    // A case without a value is a number that must be refused; otherwise the value is the exact
    // double expected.
    for (const auto& c : testing_support::hostileNumbers()) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const std::string number = c.text;
        struct Shape {
            std::string text;
            // Finds the number again inside the parsed shape. The pointer leads into that Value,
            // so it is good only while the parse result lives.
            std::function<const Value*(const Value&)> pick;
        };
        const Shape shapes[] = {
            {number, [](const Value& v) { return &v; }},
            {"[" + number + "]", [](const Value& v) { return &v.getArray()->at(0); }},
            {R"({"n": )" + number + "}", [](const Value& v) { return v.find("n"); }},
            {"[" + number + ", " + big + "]", [](const Value& v) { return &v.getArray()->at(0); }},
            {"\xEF\xBB\xBF" + number, [](const Value& v) { return &v; }},
        };
        for (const auto& shape : shapes) {
            // Cut short because a hostile number, and so the shape around it, can be very long.
            SCOPED_TRACE(shape.text.substr(0, 60));
            auto parsed = parseJson(shape.text);
            if (!c.value) {
                ASSERT_FALSE(parsed.ok());
                // The kind of error matters too: a syntax error here would mean that the number
                // was not recognised as one.
                EXPECT_NE(parsed.error().description().find("number out of range"),
                          std::string::npos)
                    << parsed.error().description();
                // The result holds an error, so there is no value to pick from below.
                continue;
            }
            ASSERT_TRUE(parsed.ok()) << parsed.error().description();
            const Value* read = shape.pick(*parsed);
            ASSERT_TRUE(read && read->getDouble()) << parsed->description();
            EXPECT_EQ(*read->getDouble(), *c.value);
            // -0.0 equals 0.0, so a lost sign shows only here.
            EXPECT_EQ(std::signbit(*read->getDouble()), std::signbit(*c.value));
        }
    }
}

// One oversized integer must not change how its neighbours are read: every other JSON type stands
// beside it in the same text. -9223372036854775809 is one below the int64 minimum and rounds to
// -2^63 as a double.
TEST(JsonTest, BigIntegersInsideDocuments) {
    auto parsed = parseJson(R"({"a": [123456789012345678901234567890, -9223372036854775809,
        18446744073709551615, 7, 2.5, "x", true, null, {"b": {}}]})");
    ASSERT_TRUE(parsed.ok()) << parsed.error().description();
    EXPECT_EQ((*parsed)["a"],
              Value::array({1.2345678901234568e29, -9223372036854775808.0, 18446744073709551615.0,
                            7, 2.5, "x", true, Value(), Value::dictionary({{"b", Dictionary{}}})}));
}

TEST(JsonTest, FragmentsAtTheTop) {
    EXPECT_EQ(*parseJson("\"text\""), Value("text"));
    EXPECT_EQ(*parseJson(" 1.5 "), Value(1.5));
    EXPECT_EQ(*parseJson("null"), Value());
}

// The four data bytes become base64: the first three fill "aGkh" and the last gives "/w==". A date
// is written as its seconds, and 2.0 keeps its fraction so that it differs from the integer 2. NaN
// and objects have no JSON form and become null.
TEST(JsonTest, WritesEachTypeInItsJsonForm) {
    Value v = Value::dictionary({
        {"data", Data{'h', 'i', '!', 0xff}},
        {"date", Time::fromSeconds(1500000000.5)},
        {"double", 2.0},
        {"int", 2},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"object", Value::object(std::make_shared<int>(1))},
        {"text", "a\"b\n"},
    });
    EXPECT_EQ(toJson(v),
              R"({"data":"aGkh/w==","date":1500000000.5,"double":2.0,"int":2,"nan":null,)"
              R"("object":null,"text":"a\"b\n"})");
}

// Zero to three bytes cover each remainder of a division by three: one byte left over needs two
// "=", two bytes need one, and none needs no padding.
TEST(JsonTest, Base64PaddingForEveryRemainder) {
    struct Case {
        Data data;
        const char* json;
    };
    for (const Case& c : {Case{{}, R"("")"}, Case{{'f'}, R"("Zg==")"},
                          Case{{'f', 'o'}, R"("Zm8=")"}, Case{{'f', 'o', 'o'}, R"("Zm9v")"}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(toJson(Value(c.data)), c.json);
    }
}

TEST(JsonTest, PrettyOutputParsesBack) {
    Value v = Value::dictionary({{"a", Value::array({1, 2})}, {"b", "c"}});
    std::string pretty = toJson(v, true);
    // Without this check compact output would pass as well, since it also parses back; the search
    // proves a line break and an indent of two spaces.
    EXPECT_NE(pretty.find("\n  \"a\""), std::string::npos);
    EXPECT_EQ(*parseJson(pretty), v);
}

TEST(JsonTest, InvalidUtf8IsReplacedWhenWriting) {
    std::string out = toJson(Value(std::string("ok\xff")));
    // The byte 0xff never occurs in UTF-8; it is written as U+FFFD, which is EF BF BD.
    EXPECT_EQ(out, "\"ok\xEF\xBF\xBD\"");
}

// The text is a std::string because some inputs hold a NUL byte, which would end a C string early.
// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Malformed {
    const char* name;
    std::string text;
};

// GoogleTest finds this function by its name and signature, and prints the short name instead of
// the bytes of the struct.
void PrintTo(const Malformed& c, std::ostream* os) {
    *os << c.name;
}

class MalformedJsonTest : public ::testing::TestWithParam<Malformed> {};

// Syntax, range, encoding and depth failures share one code, so a caller tells them apart only by
// the description.
TEST_P(MalformedJsonTest, GivesAnError) {
    auto parsed = parseJson(GetParam().text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().domain(), kBaseErrorDomain);
    EXPECT_EQ(parsed.error().code(), kMalformedJsonError);
}

// Inputs with a NUL give their length explicitly: "[1,\0]" is 5 bytes, and a shorter count would
// drop the bracket. The nested input that goes past the limit is closed properly, so depth alone
// is its fault, while the unclosed one is both too deep and unfinished.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedJsonTest,
    ::testing::Values(
        Malformed{"empty", ""}, Malformed{"spaces", "   "}, Malformed{"unclosed", "{"},
        Malformed{"trailingComma", "[1,]"}, Malformed{"missingColon", "{\"a\" 1}"},
        Malformed{"singleQuotes", "{'a': 1}"}, Malformed{"trailingText", "[1] trailing"},
        Malformed{"unterminatedString", "\"unterminated"}, Malformed{"badLiteral", "nul"},
        Malformed{"numberOverflow", "1e400"}, Malformed{"loneSurrogate", "\"\\ud800\""},
        Malformed{"invalidUtf8", "\"\xff\""}, Malformed{"embeddedNul", std::string("[1,\0]", 5)},
        Malformed{"nanLiteral", "NaN"}, Malformed{"loneLowSurrogate", "\"\\udc00\""},
        Malformed{"controlInString", "\"a\x01\""}, Malformed{"leadingZero", "01"},
        Malformed{"bareMinus", "-"}, Malformed{"noFractionDigits", "1."},
        Malformed{"noExponentDigits", "[1e]"}, Malformed{"plusSign", "+1"},
        Malformed{"hexNumber", "0x10"}, Malformed{"nulAfterNumber", std::string("1\0", 2)},
        Malformed{"badNumberBesideBigInteger", "[1.e5, 123456789012345678901234567890]"},
        Malformed{"unclosedDeep", std::string(100000, '[')},
        Malformed{"tooDeep",
                  std::string(kMaxJsonDepth + 2, '[') + std::string(kMaxJsonDepth + 2, ']')}),
    [](const auto& info) { return std::string(info.param.name); });

// Depth counts the outermost bracket as one: nested(3, "") is "[[[]]]". The limit itself is
// allowed and one more level is refused.
TEST(JsonTest, NestingUpToTheLimitParses) {
    auto nested = [](int depth, const std::string& inner) {
        return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
    };
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, "")).ok());
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1, "")).ok());
    // The same limit where the careful reader reads the text (an integer beyond 64 bits).
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, "123456789012345678901234567890")).ok());
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1, "123456789012345678901234567890")).ok());
}

class LineSink : public log::Sink {
  public:
    // The lock keeps the list whole should several threads log at once.
    void write(const log::Record& record) override {
        std::lock_guard lock(mutex);
        lines.push_back(record.message);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A hostile body: its error and its log lines name the place and the kind, never the text, and
// no line grows with the body.
TEST(JsonTest, ErrorsNameThePlaceAndKindButNeverTheText) {
    auto sink = std::make_shared<LineSink>();
    log::addSink(sink);
    const std::string token = "planted-s3cret-token";
    struct Case {
        const char* name;
        std::string text;
        const char* kind;
    };
    // The megabyte tails make a log line that quotes the input break the size limit below, and the
    // planted token shows even a short quotation.
    const Case cases[] = {
        {"bad literal", "{\"a\": " + token + std::string(1 << 20, 'x') + "}", "syntax error"},
        {"unterminated", "[\"" + token + std::string(1 << 20, 'y'), "syntax error"},
        {"overflow", "[1e400" + token + "]", "number out of range"},
        {"deep", std::string(1000000, '[') + token, "nests too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parseJson(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().description().find(c.kind), std::string::npos)
            << parsed.error().description();
        EXPECT_EQ(parsed.error().description().find(token), std::string::npos);
    }
    // The sink comes off before its lines are read, as the reads below take no lock.
    log::removeSink(sink);
    // With no lines the loop would pass without checking anything, and lines[0] would not exist.
    ASSERT_FALSE(sink->lines.empty());
    for (const auto& line : sink->lines) {
        EXPECT_LE(line.size(), 2048u);
        EXPECT_EQ(line.find(token), std::string::npos) << line.substr(0, 200);
    }
    // Bytes count from 1: {"a": and the space take six, so the bad literal of the first case
    // starts at byte 7.
    EXPECT_NE(sink->lines[0].find("at byte 7"), std::string::npos) << sink->lines[0];
}

// The later value wins even when its type differs: "a" is first 1, then a list. Empty containers
// must come back as [] and {}, not as null or as each other.
TEST(JsonTest, DuplicateKeysKeepTheLastAndEmptyContainersStay) {
    auto parsed = parseJson(R"({"a": 1, "a": [], "b": {}, "c": [[], {}]})");
    ASSERT_TRUE(parsed.ok());
    EXPECT_TRUE((*parsed)["a"].isArray());
    EXPECT_TRUE((*parsed)["b"].isDictionary());
    EXPECT_EQ(toJson(*parsed), R"({"a":[],"b":{},"c":[[],{}]})");
}

TEST(JsonBridgeTest, ConvertsBothWays) {
    // nlohmann reads the outer braces as an object, because their one element is a pair that
    // starts with a string; the five inner values form an array.
    nlohmann::json j = {{"k", {1, 2.5, "s", nullptr, false}}};
    Value v = fromNlohmann(j);
    EXPECT_EQ(v, Value::dictionary({{"k", Value::array({1, 2.5, "s", Value(), false})}}));
    // Converting back and comparing with the source catches a loss in either direction.
    EXPECT_EQ(toNlohmann(v), j);
}

}  // namespace
}  // namespace base

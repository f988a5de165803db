/*
 * Checks that values survive being written as JSON, XML plist and binary plist and read back, and
 * that whatever falls outside these formats ends in an error with a known code. A table pairs each
 * value with what it should read back as, and feeds one parameterised test per format. parsePlist
 * reads both plist forms and is never told which one it gets. Further tables hold values the
 * writers must refuse, with the key path of the culprit, and bytes the parser must refuse. Two
 * small generators write nested plists by hand, so that depth can be tested without the writers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/base/Json.h"
#include "platform/base/Plist.h"

namespace base {
namespace {

// One value of each kind and what it reads back as through each format. JSON has no data or
// date: those come back as the base64 string and the seconds.
struct RoundTrip {
    const char* name;
    // Also the expected result of the binary round trip, which has to be exact and so needs no
    // field of its own.
    Value value;
    Value afterJson;
    Value afterXml;  // XML plist dates keep whole seconds only
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RoundTrip> roundTrips() {
    Time pastFraction = Time::fromSeconds(1700000000.25);
    Time before2001 = Time::fromSeconds(900000000.0);
    // Before 2001 the seconds since the plist epoch (978307200) are negative, here -78307199.5.
    // XML must give 900000000, which means rounding down; cutting the negative number toward zero
    // would give 900000001.
    Time before2001Fraction = Time::fromSeconds(900000000.5);
    Value nested = Value::dictionary(
        {{"list", Value::array({1, "two", Value::array({}), Value::dictionary({})})},
         {"map", Value::dictionary({{"inner", true}})}});
    // int64Max has no exact double, so it would come back changed if integers passed through one.
    // In the data row the bytes 00 01 fe make AAH+ and the lone ff makes /w==.
    return {
        {"true", true, true, true},
        {"false", false, false, false},
        {"zero", 0, 0, 0},
        {"negative", -42, -42, -42},
        {"int64Max", std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
        {"int64Min", std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
        {"double", 0.1, 0.1, 0.1},
        {"wholeDouble", 3.0, 3.0, 3.0},
        {"tinyDouble", -1.5e-300, -1.5e-300, -1.5e-300},
        {"string", "Привет, 😀 \"<&>\"", "Привет, 😀 \"<&>\"", "Привет, 😀 \"<&>\""},
        {"emptyString", "", "", ""},
        {"data", Data{0, 1, 0xfe, 0xff}, "AAH+/w==", Data{0, 1, 0xfe, 0xff}},
        {"emptyData", Data{}, "", Data{}},
        {"date", pastFraction, 1700000000.25, Time::fromSeconds(1700000000)},
        {"dateBefore2001", before2001, 900000000.0, before2001},
        {"dateBefore2001Fraction", before2001Fraction, 900000000.5, Time::fromSeconds(900000000.0)},
        {"nested", nested, nested, nested},
    };
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, Json) {
    const RoundTrip& c = GetParam();
    auto back = parseJson(toJson(c.value));
    // ASSERT leaves the test body, so that *back is not read after a failed parse.
    ASSERT_TRUE(back.ok()) << back.error().description();
    EXPECT_EQ(*back, c.afterJson) << back->description();
}

TEST_P(RoundTripTest, XmlPlist) {
    const RoundTrip& c = GetParam();
    auto xml = toXmlPlist(c.value);
    ASSERT_TRUE(xml.ok()) << xml.error().description();
    auto back = parsePlist(*xml);
    ASSERT_TRUE(back.ok()) << back.error().description();
    // The XML is printed as well, to tell a writing mistake from a reading one.
    EXPECT_EQ(*back, c.afterXml) << back->description() << "\n" << *xml;
}

TEST_P(RoundTripTest, BinaryPlist) {
    const RoundTrip& c = GetParam();
    auto bin = toBinaryPlist(c.value);
    ASSERT_TRUE(bin.ok()) << bin.error().description();
    auto back = parsePlist(*bin);
    ASSERT_TRUE(back.ok()) << back.error().description();
    EXPECT_EQ(*back, c.value) << back->description();
}

// Sizes that change the binary layout: counts of 15 and more, references and offsets wider
// than one byte, shared strings.
TEST(PlistTest, BinaryLayoutsOfEverySizeReadBack) {
    Array many;
    // The 300 dictionaries alone are more than 255 objects, too many for one-byte references. Two
    // names repeat 150 times each, while the numbers all differ; the largest, 299 * 1000003 =
    // 299000897, still fits an int.
    for (int i = 0; i < 300; ++i)
        many.push_back(Value::dictionary({{"name", i % 2 ? "runs" : "схема"}, {"n", i * 1000003}}));
    // A binary plist marker has four bits for a count: up to 14 is stored there, and 15 means that
    // the count follows as an integer. Fifteen items is thus the first size to take the long form.
    // 70,000 is over 65535, so two bytes no longer hold such a count, nor the offsets behind that
    // much data.
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"fifteen items", Value(Array(15, Value("x")))},
        {"long strings", Value::array({std::string(20, 'a'), "Привет, мир, очень длинная строка"})},
        {"300 records", Value::dictionary({{"items", Value(many)}})},
        {"70,000 bytes of data", Value(Data(70000, 0x5a))},
        {"a large count", Value(Array(70000, Value(true)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bin = toBinaryPlist(c.value);
        ASSERT_TRUE(bin.ok()) << bin.error().description();
        auto back = parsePlist(*bin);
        ASSERT_TRUE(back.ok()) << back.error().description();
        EXPECT_EQ(*back, c.value);
    }
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Values, RoundTripTest, ::testing::ValuesIn(roundTrips()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlistTest, ReadsAHandWrittenXmlPlist) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
  <dict>
    <key>sectionId</key><integer>2</integer>
    <key>title</key><string>ACH_TITLE &amp; more</string>
    <key>ratio</key><real>0.5</real>
    <key>on</key><true/>
    <key>when</key><date>2001-01-02T00:00:00Z</date>
    <key>blob</key><data>aGk=</data>
  </dict>
</array>
</plist>)";
    auto parsed = parsePlist(std::string_view(xml));
    ASSERT_TRUE(parsed.ok()) << parsed.error().description();
    const Value& section = parsed->at(0);
    EXPECT_EQ(section["sectionId"], Value(2));
    EXPECT_EQ(section["title"], Value("ACH_TITLE & more"));
    EXPECT_EQ(section["ratio"], Value(0.5));
    EXPECT_EQ(section["on"], Value(true));
    // 2001-01-02 is one day, 86400 seconds, after the plist epoch.
    EXPECT_EQ(section["when"], Value(Time::fromSeconds(kPlistEpochSince1970 + 86400)));
    EXPECT_EQ(section["blob"], Value(Data{'h', 'i'}));
}

TEST(PlistTest, UnsupportedValuesNameTheirKeyPath) {
    struct Case {
        const char* name;
        Value value;
        const char* path;
    };
    // A path joins keys with dots and writes array positions in brackets, counted from 0; a bad
    // root has the empty path. The explicit length 3 keeps the zero byte, at which a plain literal
    // would end. 1e12 seconds is more than 31,000 years after 1970.
    const Case cases[] = {
        {"rootNull", Value(), ""},
        {"nestedNull", Value::dictionary({{"a", Value::dictionary({{"b", Value()}})}}), "a.b"},
        {"objectInArray",
         Value::dictionary({{"items", Value::array({1, Value::object(std::make_shared<int>(1))})}}),
         "items[1]"},
        {"nulInString", Value::dictionary({{"s", std::string("a\0b", 3)}}), "s"},
        {"dateTooFar", Value::array({Time::fromSeconds(1e12)}), "[0]"},
        {"nullInListInRecord",
         Value::array({Value::dictionary({{"list", Value::array({1, Value()})}})}), "[0].list[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both writers are held to the same refusals, even for the far date, which the binary form
        // could store as a double.
        for (bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "binary" : "XML");
            Error error = binary ? toBinaryPlist(c.value).error() : toXmlPlist(c.value).error();
            EXPECT_EQ(error.code(), kUnsupportedValueError);
            EXPECT_EQ(error.userInfo()["keyPath"], Value(c.path));
            // An empty path would be found in any message, so that check would prove nothing.
            if (*c.path) {
                EXPECT_NE(error.localizedDescription().find(c.path), std::string::npos)
                    << error.localizedDescription();
            }
        }
    }
}

struct MalformedPlist {
    const char* name;
    // A string rather than a C pointer, as some inputs hold zero bytes.
    std::string bytes;
};

void PrintTo(const MalformedPlist& c, std::ostream* os) {
    *os << c.name;
}

class MalformedPlistTest : public ::testing::TestWithParam<MalformedPlist> {};

TEST_P(MalformedPlistTest, GivesAnError) {
    auto parsed = parsePlist(GetParam().bytes);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code(), kMalformedPlistError);
}

std::string truncatedBinary() {
    Data bin = *toBinaryPlist(Value::dictionary({{"key", "value"}, {"n", 5}}));
    // A binary plist is read from its 32-byte trailer at the end, and the cut takes away at least
    // part of that.
    return std::string(bin.begin(), bin.begin() + bin.size() / 2);
}

std::string corruptedTrailer() {
    Data bin = *toBinaryPlist(Value::array({1, 2, 3}));
    // The last 16 bytes are two eight-byte numbers, the index of the root object and the position
    // of the offset table. Filled with ff, both point far past the data while the objects stay
    // intact.
    for (std::size_t i = bin.size() - 16; i < bin.size(); ++i) bin[i] = 0xff;
    return std::string(bin.begin(), bin.end());
}

// zeroedBinary has room for a header and a trailer, unlike headerOnly, so it has to be refused for
// its contents: a trailer that states no objects and an offset size of 0.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedPlistTest,
    ::testing::Values(MalformedPlist{"empty", ""}, MalformedPlist{"text", "not a plist"},
                      MalformedPlist{"unclosedXml", "<plist><dict>"},
                      MalformedPlist{"headerOnly", "bplist00"},
                      MalformedPlist{"zeroedBinary", "bplist00" + std::string(40, '\0')},
                      MalformedPlist{"truncatedBinary", truncatedBinary()},
                      MalformedPlist{"corruptedTrailer", corruptedTrailer()},
                      MalformedPlist{"json", "{\"a\": 1}"}),
    [](const auto& info) { return std::string(info.param.name); });

// A binary plist of `levels` arrays, each holding the next; `cycle` points the last back at the
// first.
std::string nestedBinary(int levels, bool cycle = false) {
    // Numbers in a binary plist are stored with the most significant byte first, whatever the
    // host's order.
    auto be32 = [](std::string& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
    };
    std::string out = "bplist00";
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(std::uint32_t(out.size()));
        bool last = i == levels - 1;
        if (last && !cycle) {
            // A0 marks an array of no items, and A1 below an array of one, followed by its
            // reference.
            out += char(0xA0);
        } else {
            out += char(0xA1);
            // Object i refers to object i + 1. With 3 levels and a cycle the references are 1, 2
            // and 0.
            be32(out, last ? 0 : std::uint32_t(i + 1));
        }
    }
    // The offset table comes right after the objects. The header takes 8 bytes and an array with a
    // reference 5, so the offsets run 8, 13, 18 and so on.
    auto table = std::uint32_t(out.size());
    for (auto offset : offsets) be32(out, offset);
    out += std::string(6, '\0');
    out += char(4);  // offset size
    out += char(4);  // reference size
    // Object count, root index and table position, eight bytes each; with the 8 bytes before them
    // they fill the 32-byte trailer.
    for (std::uint64_t v : {std::uint64_t(levels), std::uint64_t(0), std::uint64_t(table)})
        for (int shift = 56; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
    return out;
}

std::string nestedXml(int levels, const std::string& inside = "") {
    std::string xml = "<plist>";
    for (int i = 0; i < levels; ++i) xml += "<array>";
    // Lands in the innermost array, so its own tags come on top of `levels`.
    xml += inside;
    for (int i = 0; i < levels; ++i) xml += "</array>";
    return xml + "</plist>";
}

// libplist builds and frees trees recursively: over-deep input must be refused before it.
TEST(PlistTest, OverDeepNestingIsRefusedBeforeTheTreeIsBuilt) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cycle has only three objects, so neither its size nor its object count gives it away; a
    // reader that just followed the references would never end.
    const Case cases[] = {
        {"xml 5,000", nestedXml(5000)},
        {"xml 200,000", nestedXml(200000)},
        {"binary 200,000", nestedBinary(200000)},
        {"binary cycle", nestedBinary(3, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parsePlist(c.bytes);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().code(), kMalformedPlistError);
    }
}

TEST(PlistTest, NestingWithinTheLimitStillParses) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The 1000 levels in the comment and in the CDATA section are text, so the real nesting is
    // three arrays and a string; counting every tag would refuse it. A self-closing tag must leave
    // the depth unchanged. Together with the test above, these rows place the XML limit between
    // 100 and 5,000 levels.
    const Case cases[] = {
        {"xml 100", nestedXml(100)},
        {"xml with deep tags in a comment and CDATA",
         nestedXml(3, "<!--" + nestedXml(1000) + "--><string><![CDATA[" + nestedXml(1000) +
                          "]]></string>")},
        {"xml self-closing",
         "<plist><array>" + std::string(600, ' ') + "<array/><dict/></array></plist>"},
        {"binary 100", nestedBinary(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parsePlist(c.bytes);
        ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
    }
}

}  // namespace
}  // namespace base

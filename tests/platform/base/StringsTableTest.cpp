/*
 * Checks the strings table parser against good and bad text, UTF-16 bytes and files on disk. A
 * good row gives the whole expected table; a bad row gives the line that the error must name both
 * in its userInfo and in its message. parseStrings gets bytes with no word on their encoding, so
 * the UTF-16 test builds its input by hand in both byte orders.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/Files.h"
#include "platform/base/StringsTable.h"

using namespace base;

namespace {

struct GoodCase {
    const char* name;
    std::string text;
    // Compared as a whole, so a surplus entry fails as well as a missing one.
    StringsTable expected;
};

struct BadCase {
    const char* name;
    std::string text;
    int line;
};

std::string utf16(const std::u16string& s, bool bigEndian, bool bom) {
    std::string out;
    auto put = [&](char16_t u) {
        // Splitting by shifts gives the same bytes on any host, whatever its own byte order.
        char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    // The mark comes out as FF FE in little endian and FE FF in big endian, which tells the two
    // apart.
    if (bom) put(0xFEFF);
    // Characters beyond U+FFFF are already two units in a u16string, so each unit can be written
    // by itself.
    for (char16_t u : s) put(u);
    return out;
}

}  // namespace

TEST(StringsTableTest, ParsesWellFormedTables) {
    // The raw literals hand their backslashes to the parser, which has to resolve them. In the
    // surrogate row D83D and DE00 join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const GoodCase cases[] = {
        {"empty", "", {}},
        {"only comments", "/* header */\n// line\n  \n", {}},
        {"plain", "\"txt_start\" = \"Start\";", {{"txt_start", "Start"}}},
        {"spacing and comments everywhere",
         "/* a */ \"a\" /* b */ = // c\n \"1\" /* d */ ;\n\"b\"=\"2\";// tail",
         {{"a", "1"}, {"b", "2"}}},
        {"escapes", R"("k" = "q\"b\\n\nt\tr\r";)", {{"k", "q\"b\\n\nt\tr\r"}}},
        {"unicode escapes", R"("k" = "\U0041\u00e9\U041F";)", {{"k", "A\u00e9\u041f"}}},
        {"surrogate pair escape", R"("k" = "\UD83D\UDE00";)", {{"k", "\U0001F600"}}},
        {"unquoted key and value",
         "txt_loading = Loading;\nkey.with-dots_1 = \"v\";",
         {{"txt_loading", "Loading"}, {"key.with-dots_1", "v"}}},
        {"key alone stands for itself",
         "\"Share on Facebook\";",
         {{"Share on Facebook", "Share on Facebook"}}},
        {"later entry wins", "\"k\" = \"1\";\n\"k\" = \"2\";", {{"k", "2"}}},
        {"formats and UTF-8 kept",
         "\"_loc:%@ min\" = \"%@ мин\";\n\"emoji\" = \"💪\";",
         {{"_loc:%@ min", "%@ мин"}, {"emoji", "💪"}}},
        {"multi-line value", "\"k\" = \"one\ntwo\";", {{"k", "one\ntwo"}}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF\"k\" = \"v\";", {{"k", "v"}}},
        {"empty value", "\"k\" = \"\";", {{"k", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = parseStrings(c.text);
        ASSERT_TRUE(table) << table.error().description();
        EXPECT_EQ(*table, c.expected);
    }
}

TEST(StringsTableTest, RejectsMalformedTablesWithTheLine) {
    const BadCase cases[] = {
        {"missing semicolon", "\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", 3},
        {"missing final semicolon", "\"a\" = \"1\"", 1},
        {"unterminated string", "\"a\" = \"1\";\n\n\"b\" = \"never ends;\n", 3},
        {"unterminated comment", "\"a\" = \"1\";\n/* open\n\n", 2},
        {"missing value", "\"a\" = ;", 1},
        {"double equals", "\"a\" = = \"1\";", 1},
        {"stray text", "\"a\" = \"1\";\n\n@", 3},
        {"bad unicode escape", "\n\"a\" = \"\\U12G4\";", 2},
        {"short unicode escape", "\"a\" = \"\\U12", 1},
        {"lone high surrogate", "\"a\" = \"\\UD83D x\";", 1},
        {"lone low surrogate", "\"a\" = \"\\UDE00\";", 1},
        {"not UTF-8", "\"a\" = \"1\";\n\"b\" = \"\xC3\x28\";", 2},
        {"backslash at the end", "\"a\" = \"\\", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = parseStrings(c.text);
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().domain(), kStringsErrorDomain);
        // Checked in userInfo as a number and below in the message, so the two cannot drift apart.
        EXPECT_EQ(table.error().userInfo()["line"].intValue(), c.line)
            << table.error().description();
        EXPECT_NE(table.error().localizedDescription().find("line " + std::to_string(c.line)),
                  std::string::npos);
    }
}

TEST(StringsTableTest, ReadsUtf16WithEitherByteOrder) {
    const std::u16string text = u"/* ru */\n\"txt_start\" = \"Старт\";\n\"emoji\" = \"😀\";";
    const StringsTable expected{{"txt_start", "Старт"}, {"emoji", "😀"}};
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        auto table = parseStrings(utf16(text, bigEndian, true));
        ASSERT_TRUE(table);
        EXPECT_EQ(*table, expected);
    }
    auto broken = parseStrings(utf16(u"\"a\" = \"1\";\n\"b\" \"2\";", false, true));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().userInfo()["line"].intValue(), 2);
}

TEST(StringsTableTest, LoadsFilesAndReportsMissingOnes) {
    auto path = files::join(files::tmpPath(), "Localizable.strings");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(path) << "\"txt_metric\" = \"Metric\";\n";
    auto table = loadStringsFile(path);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("txt_metric"), "Metric");

    // A missing file has to be an error, not an empty table.
    EXPECT_FALSE(loadStringsFile(files::join(files::tmpPath(), "Missing.strings")));
}

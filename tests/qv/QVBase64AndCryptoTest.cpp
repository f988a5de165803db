/*
 * Fixes the exact output of the Base64 and AES helpers, so that stored or exchanged data stays
 * readable. The Base64 tables cover padding, line breaks and tolerant decoding, and a round trip
 * over binary data joins both directions. The cipher tests compare with known texts in both
 * directions, then cover key filling, empty input, a wrong key and input of a bad length. Small
 * converters at the top move between text and byte buffers.
 */
#include <gtest/gtest.h>

#include <string>

#include "qv/QVBase64.h"
#include "qv/QVLegacyCrypto.h"

namespace {

// A literal passed here ends at its first zero byte; a std::string keeps its full length.
base::Data bytes(std::string_view s) {
    return base::Data(s.begin(), s.end());
}

std::string repeated(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

std::string text(const base::Data& d) {
    return std::string(d.begin(), d.end());
}

TEST(QVBase64Test, Encoding) {
    struct Case {
        const char* what;
        std::string input;
        std::uint32_t lineLength;
        std::string expected;
    };
    // A line length is rounded up to whole groups of four, so 5 acts as 8. A break follows every
    // full line, even the last, but not a shorter final one.
    const Case cases[] = {
        {"empty", "", 0, ""},
        {"one byte pads with two", "M", 0, "TQ=="},
        {"two bytes pad with one", "Ma", 0, "TWE="},
        {"three bytes, no padding", "Man", 0, "TWFu"},
        {"a line of one group ends with a break", "Man", 4, "TWFu\n"},
        {"line length rounds up to a group", "ManMan", 5, "TWFuTWFu\n"},
        {"breaks only between groups", "ManManMa", 8, "TWFuTWFu\nTWE="},
        {"no break with line length 0", std::string(60, 'x'), 0, repeated("eHh4", 20)},
        {"high bytes use + and /", "\xfb\xff\xbf", 0, "+/+/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QVBase64::base64EncodingWithLineLength(bytes(c.input), c.lineLength), c.expected);
    }
}

TEST(QVBase64Test, Decoding) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // Characters outside the alphabet are skipped and the rest is collected in fours. Three left
    // over without = are dropped, so "TWFuTWF" yields only "Man". Any non-ASCII character voids
    // the whole result, even the valid group before it.
    const Case cases[] = {
        {"empty", "", ""},
        {"padded one byte", "TQ==", "M"},
        {"padded two bytes", "TWE=", "Ma"},
        {"line breaks and spaces are skipped", "TW\nFu T\r\nWFu", "ManMan"},
        {"stops at the first =", "TWE=TWFu", "Ma"},
        {"an incomplete group without = gives nothing", "TWFuTWF", "Man"},
        {"one character before = gives nothing", "TWFuT=", "Man"},
        {"non-ASCII text gives nothing", "TWFu\xc3\xa9", ""},
        {"other signs are skipped", "T-W*F!u", "Man"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(QVBase64::dataWithBase64EncodedString(c.input)), c.expected);
    }
}

TEST(QVBase64Test, WrappedTextDecodesLikeOneLine) {
    base::Data data;
    // 37 is odd, so the products modulo 256 pass through every byte value.
    for (int i = 0; i < 1000; ++i) data.push_back(std::uint8_t(i * 37));
    std::string wrapped = QVBase64::base64EncodingWithLineLength(data, 76);
    EXPECT_NE(wrapped.find('\n'), std::string::npos);
    // 76 is already a multiple of four, so the first line is exactly 19 groups, or 57 bytes.
    EXPECT_EQ(wrapped.find('\n'), 76u);
    EXPECT_EQ(QVBase64::dataWithBase64EncodedString(wrapped), data);
    EXPECT_EQ(QVBase64::dataWithBase64EncodedString(QVBase64::base64EncodingWithLineLength(data)),
              data);
}

TEST(QVLegacyCryptoTest, KnownCipherTexts) {
    // Byte compatibility with data written before: CBC, zero IV, key zero-filled to 32 bytes.
    struct Case {
        const char* what;
        std::string plain;
        std::string base64;
    };
    // Padding is always added: 12 bytes fill up to one block of 16, while 16 bytes grow to 32.
    const Case cases[] = {
        {"empty text is one block of padding", "", "fuaje53u29wV29jSs8jiOQ=="},
        {"short text", "Hello, world", "WxNlcwncjfuq11X5c5ta5w=="},
        {"a full block gets a block of padding", "0123456789abcdef",
         "BNxDDkhFvUqd3t5zJI2rFY6grKAshpmfscLO64MliDs="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QVLegacyCrypto::encryptedStringWithKey(c.plain, "secret"), c.base64);
        EXPECT_EQ(QVLegacyCrypto::decryptedStringWithKey(c.base64, "secret"), c.plain);
    }
}

TEST(QVLegacyCryptoTest, KeysAndFailures) {
    auto empty = QVLegacyCrypto::AES256EncryptWithKey({}, "k");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 16u);
    // Compares with an empty buffer, not with no value: decrypting to nothing is still a success.
    EXPECT_EQ(QVLegacyCrypto::AES256DecryptWithKey(*empty, "k"), base::Data());

    // A short key acts as itself filled up with zero bytes.
    std::string padded("secret");
    // 6 letters and 26 zero bytes make the full 32-byte key.
    padded.append(26, '\0');
    EXPECT_EQ(QVLegacyCrypto::encryptWithKey("abc", padded),
              QVLegacyCrypto::encryptWithKey("abc", "secret"));

    auto cipher = QVLegacyCrypto::encryptWithKey("a text to hide", "secret");
    ASSERT_TRUE(cipher);
    auto wrong = QVLegacyCrypto::decryptData(*cipher, "other");
    // A wrong key may fail at the padding or happen to yield garbage, so only the original text is
    // ruled out.
    EXPECT_NE(wrong, std::optional<std::string>("a text to hide"));

    // Not a whole number of blocks: the cipher refuses.
    EXPECT_FALSE(QVLegacyCrypto::AES256DecryptWithKey(bytes("short"), "secret"));
}

}  // namespace

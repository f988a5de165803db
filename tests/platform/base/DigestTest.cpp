/*
 * Compares hashes, a keyed hash and base64 text with fixed expected values, and checks that random
 * bytes fill the buffer they are given. Digests come back as raw bytes and are turned into hex for
 * comparison. One test calls the hash from several threads at once, since the library behind it is
 * loaded on demand.
 */
#include "platform/base/Digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Text.h"

namespace base {
namespace {

// The input is a std::string rather than a C string so that it carries its length; "a\0b" would
// otherwise end after the first byte.
struct DigestCase {
    std::string name;
    std::string input;
    std::string sha256;
    std::string md5;
};

TEST(Digest, KnownAnswers) {
    const DigestCase cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
        // The whole view is hashed, NUL bytes included.
        {"inner NUL", std::string("a\0b", 3),
         "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138",
         "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::hexEncode(sha256(c.input)), c.sha256);
        EXPECT_EQ(text::hexEncode(md5(c.input)), c.md5);
    }
    // A million bytes spans many hash blocks, unlike the short inputs above, which fit in one.
    EXPECT_EQ(text::hexEncode(sha256(std::string(1000000, 'x'))),
              "1b977e9f84f1b26b6ed7f68b0498faee2385ea4125bd29adce4a7d9106ba3134");
}

TEST(Digest, HmacSha1AndBase64KnownAnswers) {
    struct HmacCase {
        const char* name;
        std::string key;
        std::string input;
        const char* hex;
    };
    // SHA-1 works in 64-byte blocks, so the 80-byte key takes the path for overlong keys and the
    // 20-byte and 4-byte keys don't.
    const HmacCase hmacs[] = {
        {"short data", std::string(20, '\x0b'), "Hi There",
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"short key", "Jefe", "what do ya want for nothing?",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        // A key longer than the block is hashed first.
        {"long key", std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    for (const auto& c : hmacs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::hexEncode(hmacSha1(c.key, c.input)), c.hex);
    }
    // Base64 turns 3 bytes into 4 characters and pads the remainder: one byte left over gives
    // "==", two give "=". The bytes ff fe show that the alphabet with '/' is used.
    const std::pair<std::string, std::string> texts[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe", 2), "//4="},
    };
    for (const auto& [input, expected] : texts) {
        SCOPED_TRACE(input);
        EXPECT_EQ(base64Encode({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}),
                  expected);
    }
}

// The library loads on first use, which may come from several threads at once.
TEST(Digest, FirstUseFromManyThreads) {
    // Sized before the threads start, because each holds a reference to its own element and a
    // reallocation would leave it dangling.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result] { result = text::hexEncode(sha256("abc")); });
    for (auto& t : threads) t.join();
    for (const auto& result : results)
        EXPECT_EQ(result, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digest, RandomBytesFillTheWholeSpan) {
    std::vector<std::uint8_t> first(4096), second(4096);
    ASSERT_TRUE(randomBytes(first));
    ASSERT_TRUE(randomBytes(second));
    EXPECT_NE(first, second);
    // Every byte is written: no long run of zeros is left at either end.
    auto zeros = [](auto begin, auto end) {
        return std::find_if(begin, end, [](std::uint8_t b) { return b != 0; }) - begin;
    };
    // Eight zero bytes in a row at a given end has a chance of 1 in 2^64, so a longer run means
    // the fill stopped short or started late.
    EXPECT_LT(zeros(first.begin(), first.end()), 8);
    EXPECT_LT(zeros(first.rbegin(), first.rend()), 8);
    // An empty span has nothing to fill and still counts as success.
    std::vector<std::uint8_t> none;
    EXPECT_TRUE(randomBytes(none));
}

}  // namespace
}  // namespace base

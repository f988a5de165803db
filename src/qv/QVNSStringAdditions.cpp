/*
 * Builds folder paths and image-name variants, hashes and escapes text, makes UUIDs and tests the
 * shape of an e-mail address. The path helpers only join text and do not check that the result
 * exists. An absent caches folder is passed on as an empty optional from cachesPath through
 * contentBundlePath to addcontentBundlePath, so callers must test the result.
 */
#include "qv/QVNSStringAdditions.h"

#include <array>
#include <cstdio>
#include <random>

#include "platform/base/Bundle.h"
#include "platform/base/Digest.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"

namespace {

std::string variant(std::string_view path, std::string_view marker) {
    auto extension = base::files::pathExtension(path);
    return base::files::deletingPathExtension(path) + std::string(marker) + "." + extension;
}

// Plain range tests do not depend on the C locale and accept negative char values, for which
// std::isalpha is undefined.
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string QVNSStringAdditions::documentsPath() {
    return base::files::documentsPath();
}
std::string QVNSStringAdditions::libraryPath() {
    return base::files::libraryPath();
}
std::string QVNSStringAdditions::tmpPath() {
    return base::files::tmpPath();
}

std::optional<std::string> QVNSStringAdditions::cachesPath() {
    auto path = base::files::cachesPath();
    // Turns an empty path into no path, so that the helpers built on this one do not produce
    // "/name" at the root.
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<std::string> QVNSStringAdditions::contentBundlePath() {
    auto caches = cachesPath();
    if (!caches) return std::nullopt;
    return *caches + "/Content.bundle";
}

std::string QVNSStringAdditions::addDocumentsPath(std::string_view name) {
    return documentsPath() + "/" + std::string(name);
}

std::string QVNSStringAdditions::addLibraryPath(std::string_view name) {
    return libraryPath() + "/" + std::string(name);
}

std::string QVNSStringAdditions::addTmpPath(std::string_view name) {
    return tmpPath() + "/" + std::string(name);
}

std::optional<std::string> QVNSStringAdditions::addCachesPath(std::string_view name) {
    auto caches = cachesPath();
    if (!caches) return std::nullopt;
    return *caches + "/" + std::string(name);
}

std::optional<std::string> QVNSStringAdditions::addcontentBundlePath(std::string_view name) {
    auto content = contentBundlePath();
    if (!content) return std::nullopt;
    return *content + "/" + std::string(name);
}

std::string QVNSStringAdditions::addBundlePath(std::string_view name) {
    auto bundle = base::Bundle::main();
    return (bundle ? bundle->bundlePath() : std::string()) + "/" + std::string(name);
}

// Without a NUL, find returns npos and substr keeps the whole text; "ab", NUL, "cd" is hashed as
// "ab".
std::string QVNSStringAdditions::md5(std::string_view text) {
    // Like a C string, the text ends at its first NUL.
    text = text.substr(0, text.find('\0'));
    return base::text::hexEncode(base::md5(text), true);
}

std::string QVNSStringAdditions::generateUUID() {
    std::array<std::uint8_t, 16> bytes{};
    // When the platform source fails, each byte is the low eight bits of one std::random_device
    // draw.
    if (!base::randomBytes(bytes)) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    // The mask clears the upper half of the byte before the version is set, so 0xAB becomes 0x4B.
    // In byte 8 only the top two bits are fixed, so 0xFF becomes 0xBF and that group starts with
    // 8, 9, A or B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant
    std::string text;
    char buffer[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
        text += buffer;
    }
    return text;
}

std::string QVNSStringAdditions::path2x(std::string_view path) {
    return variant(path, "@2x");
}

std::string QVNSStringAdditions::path568h(std::string_view path) {
    return variant(path, "-568h");
}

// Matched by hand rather than with std::regex, whose backtracking recurses per character and
// can exhaust the stack on a long input.
bool QVNSStringAdditions::isContainsEmail(std::string_view text) {
    // The text is split at the first "@"; a second one lands in the domain and fails the character
    // test there.
    auto at = text.find('@');
    if (at == std::string_view::npos || at == 0) return false;
    auto local = text.substr(0, at);
    auto domain = text.substr(at + 1);
    for (char c : local) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) &&
            std::string_view("._%+-").find(c) == std::string_view::npos)
            return false;
    }
    for (char c : domain) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '.' && c != '-') return false;
    }
    // The domain ends in "." and two to four letters, with at least one character before.
    for (std::size_t letters = 2; letters <= 4; ++letters) {
        // The shortest domain for this ending is one character, the dot and the letters. For
        // "mail.info" the dot would be at index 6, then 5, then 4, where it is found with four
        // letters after it.
        if (domain.size() < letters + 2) break;
        auto dot = domain.size() - letters - 1;
        if (domain[dot] != '.') continue;
        bool allLetters = true;
        for (auto i = dot + 1; i < domain.size(); ++i)
            allLetters = allLetters && isAsciiLetter(domain[i]);
        if (allLetters) return true;
    }
    return false;
}

std::string QVNSStringAdditions::stringWithFormat(std::string_view format,
                                                  const base::Array& arguments) {
    return base::text::format(format, arguments);
}

// These characters separate the parts of a URL, so pass a single part such as a query value, not a
// whole address, whose own separators would be escaped too. "a&b" becomes "a%26b".
std::string URLEscaping::stringByAddingAdditionalPercentEscapesUsingEncoding(
    std::string_view text) {
    return base::text::percentEscape(text, ":/?=,!$&'()*+;[]@#");
}

// An empty optional means the text could not be decoded, which differs from an empty string, the
// result of decoding empty text.
std::optional<std::string> URLEscaping::stringByDecodingAdditionalPercentEscapesUsingEncoding(
    std::string_view text) {
    return base::text::percentDecode(text);
}

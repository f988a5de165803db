#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// The utility library's string helpers: the application's folders, MD5, UUIDs, image-name
// variants, the e-mail test and formatting from an array. Stateless and thread-safe.
class QVNSStringAdditions {
  public:
    static std::string documentsPath();
    static std::string libraryPath();
    static std::string tmpPath();
    static std::optional<std::string> cachesPath();
    static std::optional<std::string> contentBundlePath();  // <caches>/Content.bundle

    // "<folder>/<name>".
    static std::string addDocumentsPath(std::string_view name);
    static std::string addLibraryPath(std::string_view name);
    static std::string addTmpPath(std::string_view name);
    static std::optional<std::string> addCachesPath(std::string_view name);
    static std::optional<std::string> addcontentBundlePath(std::string_view name);
    static std::string addBundlePath(std::string_view name);  // in the application package

    // MD5 of the UTF-8 bytes (up to the first NUL) as 32 upper-case hexadecimal digits.
    static std::string md5(std::string_view text);
    // A new random (version 4) UUID, upper case: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    static std::string generateUUID();
    // "a/b.png" -> "a/b@2x.png" / "a/b-568h.png".
    static std::string path2x(std::string_view path);
    static std::string path568h(std::string_view path);
    // The whole text is one address: [A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}
    static bool isContainsEmail(std::string_view text);
    // The format filled with the array's elements in order.
    static std::string stringWithFormat(std::string_view format, const base::Array& arguments);
};

// Percent escaping for URL parts.
class URLEscaping {
  public:
    // Characters never legal in a URL, and also each of ":/?=,!$&'()*+;[]@#", become %XX
    // (UTF-8 bytes).
    static std::string stringByAddingAdditionalPercentEscapesUsingEncoding(std::string_view text);
    // Every %XX replaced; none when an escape is malformed or the bytes are not UTF-8.
    static std::optional<std::string> stringByDecodingAdditionalPercentEscapesUsingEncoding(
        std::string_view text);
};

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Error.h"

// The files of the ads marketplace (offer pictures, message pages) in the Caches folder. A file
// is written under a temporary name and moved into place only after a 2xx reply that arrived
// whole, so a file at a resource's path is always complete.
class QVSAdsResource {
  public:
    // ok: a file was downloaded and moved into place.
    using Completion = std::function<void(bool ok, const std::optional<base::Error>& error)>;

    static std::string resourceDirectory();  // Library/Caches
    // Caches/<name>; none for a name that is not a plain file name.
    static std::optional<std::string> contentPath(const std::optional<std::string>& name);
    // Letters, digits, "_", "-" and dots, not starting with a dot, at most 128 bytes: a name
    // that can only ever be a file of the Caches folder itself.
    static bool isValidName(std::string_view name);

    // The last path component of a URL's path (no query or fragment); "" when it has none.
    static std::string urlLastPathComponent(std::string_view url);
    // The extension of that component; none when it is not letters and digits only (at most 10).
    static std::optional<std::string> urlPathExtension(std::string_view url);
    // The host of an http(s) URL (without port), lower case; "" for anything else.
    static std::string urlHost(std::string_view url);
    static bool isHttpsURL(std::string_view url);

    // Downloads `url` into Caches/<name> over the social HTTP client.
    static void download(const std::string& url, const std::string& name, Completion completion);
    // Removes Caches/<name> when it exists; a failure is logged with `what`.
    static void remove(const std::optional<std::string>& name, const char* what);
};

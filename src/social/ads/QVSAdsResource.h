#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "social/core/QVSHTTPClient.h"

// The files of the ads marketplace (offer pictures, message pages) in the Caches folder. A file
// is written under a temporary name and moved into place only after a 2xx reply that arrived
// whole, so a file at a resource's path is always complete. Downloads wait in one queue and run
// at most kMaxRunningDownloads at a time; each kind has its size cap.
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

    static constexpr std::uint64_t kMaxPictureBytes = QVSHTTPClient::kMaxPictureBytes;
    static constexpr std::uint64_t kMaxPageBytes = 2 << 20;
    static constexpr std::size_t kMaxRunningDownloads = 4;
    // The cap for a file of this name: pictures (by extension) kMaxPictureBytes, pages and
    // anything else kMaxPageBytes.
    static std::uint64_t maxBytesForName(std::string_view name);

    // Downloads `url` into Caches/<name> over the social HTTP client, through the queue; a reply
    // over `maxBytes` fails. The temporary file goes on every failure.
    static void download(const std::string& url, const std::string& name, std::uint64_t maxBytes,
                         Completion completion);
    // Downloads waiting and running (for tests and the busy flags).
    static std::size_t pendingDownloads();
    static std::size_t runningDownloads();
    // Removes the temporary files an ended process left behind; at launch.
    static void removePartialDownloads();
    // Removes Caches/<name> when it exists; a failure is logged with `what`.
    static void remove(const std::optional<std::string>& name, const char* what);
};

/*
 * Maps setting ids and URLs to file names in the cache folder and fills those files from the
 * network or from a local path. A transfer goes to a temporary file beside its target, is checked
 * for completeness, then moved into place, and finish reports the result to everyone waiting on
 * that path. The table of running downloads has no lock: finish uses it on the main loop, so
 * downloadFile has to be called on the main thread as well. Names built here are checked with
 * isSafeName or are plain hex digits.
 */
#include "crm/client/QVCSettingFiles.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/net/HttpClient.h"

namespace QVCSettingFiles {

namespace {

// Shared by downloadFile, which writes under this suffix, and removePartialDownloads, which finds
// leftovers by it; the two must agree.
constexpr std::string_view kPartSuffix = ".download";

// Mixes in one byte at a time, xor first and multiply second. Cached file names come from the
// result, so a change to a constant or to the order makes files already stored under hashed names
// unreachable.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hexHash(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::uint64_t h = fnv1a(text);
    std::string out(16, '0');
    // Fills from the right, lowest four bits first, so the text has 16 digits with leading zeros
    // kept: a hash of 0x2f ends in "2f" after fourteen zeros.
    for (int i = 15; i >= 0; --i, h >>= 4) out[std::size_t(i)] = digits[h & 0xF];
    return out;
}

// Replaces `path` with `temporary` through the gateway (never over another user's entry); the old
// file stays until the new one is in place, and a temporary not moved goes.
bool moveIntoPlace(const std::string& temporary, const std::string& path) {
    if (base::files::moveIntoPlace(temporary, path)) return true;
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    return false;
}

// Downloads under way, by the path they fill: a second ask for the same file waits for the first
// instead of writing the same temporary file beside it.
using DownloadsUnderWay = std::map<std::string, std::vector<Completion>>;
DownloadsUnderWay& downloadsUnderWay() {
    static base::SharedSlot<DownloadsUnderWay> slot;
    return *slot.get();
}

// Ends the download of a path, with the stored path or none. The table entry stays until the
// posted block runs, so an ask arriving in between still joins and hears this result.
void finish(const std::string& path, std::optional<std::string> stored) {
    base::RunLoop::main().post([path, stored] {
        auto& underWay = downloadsUnderWay();
        auto it = underWay.find(path);
        if (it == underWay.end()) return;
        // The list is taken out and the entry erased before any completion runs, so a completion
        // may call downloadFile for the same path again and start afresh without disturbing this
        // loop.
        auto waiting = std::move(it->second);
        underWay.erase(it);
        for (const auto& completion : waiting)
            if (completion) completion(stored);
    });
}

// Expects a transfer already found incomplete. The tests run from the broadest cause to the
// narrowest, so the last line is reached only on a length mismatch, for example "600 of 1000 bytes
// arrived".
std::string notStoredReason(const net::HttpResponse& response,
                            const std::optional<base::Error>& error,
                            const std::optional<std::uint64_t>& size) {
    if (error) return error->localizedDescription();
    if (!response.isSuccess()) return "status " + std::to_string(response.statusCode);
    if (!size) return "nothing was written";
    return std::to_string(*size) + " of " + std::to_string(response.expectedContentLength) +
           " bytes arrived";
}

}  // namespace

// Has to run before downloads start, since it cannot tell a leftover from the temporary file of a
// running transfer.
void removePartialDownloads() {
    std::error_code ec;
    const std::filesystem::path root = base::files::join(base::files::cachesPath(), "QVCRM");
    if (!std::filesystem::is_directory(root, ec)) return;
    // Paths are gathered first and removed afterwards, so the tree does not change under the
    // iterator. If the walk stops on an error, the files found so far are still removed.
    std::vector<std::filesystem::path> partial;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().string().ends_with(kPartSuffix))
            partial.push_back(it->path());
    for (const auto& file : partial)
        if (!std::filesystem::remove(file, ec))
            LOG_WARNING("crm: partial download not removed: {}", file.filename().string());
}

// With no slash allowed and no leading dot, a name stays one path component and can be neither "."
// nor "..". Bytes outside ASCII are refused.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> baseDirectoryForSettingId(const std::string& settingId) {
    if (!isSafeName(settingId)) return std::nullopt;
    return base::files::join(base::files::join(base::files::cachesPath(), "QVCRM"), settingId);
}

std::string fileNameForURL(const std::string& url) {
    // Query and fragment go first, because a slash inside them would be taken for a path
    // separator.
    std::string path = url.substr(0, url.find_first_of("?#"));
    // Drops scheme and host, or a URL without a path would give its host as the file name. Such a
    // URL leaves an empty path here and ends up with the hash.
    if (auto scheme = path.find("://"); scheme != std::string::npos) {
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    std::string name = base::files::lastPathComponent(path);
    return isSafeName(name) ? name : hexHash(url);
}

// The name is at most 25 characters: 16 hex digits, a dot and an extension of up to 8. When
// fileNameForURL had to fall back to the hash there is no extension to keep.
std::string hashedFileNameForURL(const std::string& url) {
    const std::string name = fileNameForURL(url);
    const std::string extension = base::files::pathExtension(name);
    const bool keep = !extension.empty() && extension.size() <= 8 && isSafeName(extension);
    return hexHash(url) + (keep ? "." + extension : std::string());
}

std::optional<std::string> packageResourcePath(const std::string& name) {
    if (!isSafeName(name)) return std::nullopt;
    auto bundle = base::Bundle::main();
    if (!bundle) return std::nullopt;
    return base::files::join(base::files::join(bundle->resourcePath(), "QVCRM"), name);
}

void downloadFile(const std::string& url, const std::string& path, std::uint64_t maxBytes,
                  Completion completion) {
    auto& underWay = downloadsUnderWay();
    if (auto it = underWay.find(path); it != underWay.end()) {
        // Only the completion joins; the URL and maxBytes of the first ask stay in force.
        it->second.push_back(std::move(completion));
        return;
    }
    underWay[path].push_back(std::move(completion));
    const std::string temporary = path + std::string(kPartSuffix);
    // Without a scheme the URL is a file path, read and written before this call returns; the
    // result still goes through finish, so waiters are served the same way.
    if (url.find("://") == std::string::npos) {
        // A package resource, within the same bound as a download, written in place atomically.
        auto bytes = base::readFile(url, base::FileLock::None, base::FileLinks::Follow, maxBytes);
        const bool stored = bytes && base::writeFileAtomically(path, *bytes);
        finish(path, stored ? std::optional(path) : std::nullopt);
        return;
    }
    net::HttpRequest request(url);
    request.setDownloadPath(temporary);
    request.setMaxReplyBytes(maxBytes);
    net::HttpClient::shared()->send(
        std::move(request), [temporary, path](const net::HttpResponse& response,
                                              const std::optional<base::Error>& error) {
            // Measured before the temporary file is removed, since the log line below needs the
            // size.
            const auto size = base::files::fileSize(temporary);
            // A negative expected length means the reply announced none; then an existing file is
            // enough. Otherwise 600 bytes on disk against 1000 announced counts as cut off.
            const bool whole = !error && response.isSuccess() && size &&
                               (response.expectedContentLength < 0 ||
                                std::int64_t(*size) == response.expectedContentLength);
            if (!whole) {
                std::error_code ec;
                std::filesystem::remove(temporary, ec);
                LOG_WARNING("crm: setting file {} not stored: {}",
                            base::files::lastPathComponent(path),
                            notStoredReason(response, error, size));
                finish(path, std::nullopt);
                return;
            }
            finish(path, moveIntoPlace(temporary, path) ? std::optional(path) : std::nullopt);
        });
}

}  // namespace QVCSettingFiles

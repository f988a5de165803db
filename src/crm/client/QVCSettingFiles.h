#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where setting files are cached, and their downloads. Server-given ids and names only ever
// name a file inside Caches/QVCRM/<setting id>.
namespace QVCSettingFiles {

// Ids and file names of [A-Za-z0-9._-] that do not start with a dot.
bool isSafeName(const std::string& name);
// Caches/QVCRM/<setting id>; none for an id that is not a safe name.
std::optional<std::string> baseDirectoryForSettingId(const std::string& settingId);
// The last path component of the URL (query and fragment left out) when it is a safe name, else
// a name made from the URL's hash.
std::string fileNameForURL(const std::string& url);
// A name made from the whole URL's hash, with the URL's extension when it is a safe one: two
// URLs never share it.
std::string hashedFileNameForURL(const std::string& url);
// The package resource QVCRM/<name>; none when the name would leave that folder.
std::optional<std::string> packageResourcePath(const std::string& name);

// The size caps of the kinds of setting files.
constexpr std::uint64_t kMaxScriptBytes = 1 << 20;
constexpr std::uint64_t kMaxPictureBytes = 10 << 20;

using Completion = std::function<void(const std::optional<std::string>& path)>;
// Fetches the URL (http, https, or a local file path) into `path`: into a temporary file
// ("<path>.download") first, moved into place only after a 2xx reply of its full length and at
// most `maxBytes`. The completion gets the path, or none on any failure (the temporary file
// removed), on the main thread. A second ask for the same path while one runs waits for it and
// hears the same result; a failure is logged with its reason.
void downloadFile(const std::string& url, const std::string& path, std::uint64_t maxBytes,
                  Completion completion);
// Removes the temporary files of downloads that an ended process left in Caches/QVCRM.
void removePartialDownloads();

}  // namespace QVCSettingFiles

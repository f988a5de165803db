/*
 * Builds paths into the app's folders and does small file jobs on them. The path helpers join
 * strings without checking that anything exists, while the hidden folder is created when first
 * asked for. resourceOrDocumentPath looks in the package first, then in Documents. The existence
 * and removal calls expand a leading tilde; the other helpers take the path as given. Failures
 * come back as a false, an empty optional or, for the hidden folder, a described error.
 */
#include "app/core/CRFileUtils.h"

#include <cstdlib>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"

namespace files = base::files;

namespace {
// Replaces the leading character alone: with HOME set to /home/u, "~/a.txt" becomes
// "/home/u/a.txt". Without HOME the tilde is simply dropped, giving "/a.txt".
std::string expandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + path.substr(1);
}

// Stores the reason on its own as well as in the joined description, so a caller can read either
// from the error's info.
base::Error hiddenFolderError(const char* name, std::string reason) {
    base::Dictionary info;
    info["name"] = base::Value(name);
    info["reason"] = base::Value(reason);
    info[base::kLocalizedDescriptionKey] = base::Value(std::string(name) + ": " + reason);
    return base::Error(CRFileUtils::kErrorDomain, 1, base::Value(std::move(info)));
}
}  // namespace

base::Result<std::string> CRFileUtils::applicationHiddenDocumentsDirectory() {
    std::string path = files::libraryPath() + "/" + kHiddenFolderName;
    // The user's own pipe, file or link to one in the folder's place is set aside.
    if (auto room = files::makeRoomForFolder(path); !room)
        return hiddenFolderError(kFailedCreatingDirectory,
                                 "[" + path + "], " + room.error().localizedDescription());
    // Checked after room has been made: a folder already there is returned as it is, and anything
    // else left in its place is an error.
    if (files::exists(path)) {
        if (files::isDirectory(path)) return path;
        return hiddenFolderError(kDataExistsIsFile, "Path: " + path);
    }
    auto made = files::createDirectories(path);
    // A failed creation still counts as success when the folder now exists, for instance because
    // another thread made it after the check above.
    if (!made && !files::isDirectory(path))
        return hiddenFolderError(kFailedCreatingDirectory,
                                 "[" + path + "], " + made.error().localizedDescription());
    return path;
}

// Yields a path even when the folder could not be made, so opening a file there can still fail;
// call applicationHiddenDocumentsDirectory to learn the reason.
std::string CRFileUtils::applicationHiddenDocumentsPath(const std::string& name) {
    auto dir = applicationHiddenDocumentsDirectory();
    return (dir ? dir.value() : files::libraryPath() + "/" + kHiddenFolderName) + "/" + name;
}

bool CRFileUtils::addSkipBackupAttributeToItemAtURL(const std::string& path) {
    return files::setExcludedFromBackup(path, true).ok();
}

std::string CRFileUtils::cachesDirectory() {
    return files::cachesPath();
}
std::string CRFileUtils::cachesPath(const std::string& name) {
    return cachesDirectory() + "/" + name;
}
std::string CRFileUtils::documentsDirectory() {
    return files::documentsPath();
}
std::string CRFileUtils::documentPath(const std::string& name) {
    return documentsDirectory() + "/" + name;
}

// Without a main bundle this is an empty string, which trimResourcePath tests for, because
// searching for an empty string would match at position 0.
std::string CRFileUtils::resourcesDirectory() {
    auto bundle = base::Bundle::main();
    return bundle ? bundle->bundlePath() : std::string();
}

std::string CRFileUtils::resourcePath(const std::string& name) {
    return resourcesDirectory() + "/" + name;
}

std::optional<std::string> CRFileUtils::resourceOrDocumentPath(const std::string& name) {
    std::string p = resourcePath(name);
    if (files::exists(p)) return p;
    p = documentPath(name);
    if (files::exists(p)) return p;
    return std::nullopt;
}

std::string CRFileUtils::trimResourcePath(const std::string& path) {
    std::string package = resourcesDirectory();
    auto at = package.empty() ? std::string::npos : path.find(package);
    if (at == std::string::npos) return path;
    std::string out = path;
    // Removes the folder and one separator: for package "/pkg" and path "/pkg/img/a.png" five
    // characters go, leaving "img/a.png". The minimum covers a path that ends with the folder
    // itself, where no separator follows.
    out.erase(at, std::min(package.size() + 1, out.size() - at));
    return out;
}

std::string CRFileUtils::generateFilenameInDirectory(const std::string& folder,
                                                     const std::string& extension) {
    // Fills gaps: with 0.jpg, 1.jpg and 3.jpg present the result is "2.jpg". No file is created,
    // so a second call before the caller writes one returns the same name.
    for (unsigned long n = 0;; ++n) {
        std::string name = std::to_string(n) + "." + extension;
        if (!files::exists(folder + "/" + name)) return name;
    }
}

bool CRFileUtils::fileExistsAtPath(const std::string& path) {
    return files::exists(expandTilde(path));
}

// Returns false when nothing is there, so false does not by itself mean a failed deletion. A
// folder goes with all its contents.
bool CRFileUtils::removeFileAtPath(const std::string& path) {
    std::string p = expandTilde(path);
    if (!files::exists(p)) return false;
    return files::removeAll(p).ok();
}

bool CRFileUtils::createDirectoryInDocumentsDirectory(const std::string& name) {
    return files::createDirectories(documentPath(name)).ok();
}

std::string CRFileUtils::pathShortName(const std::string& path) {
    auto parts = base::text::split(path, "/");
    // Fewer than two parts means there is no parent to show, so "a.png" comes back unchanged,
    // while "x/y/a.png" gives "y/a.png".
    if (parts.size() < 2) return path;
    return parts[parts.size() - 2] + "/" + parts.back();
}

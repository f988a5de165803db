#include "platform/base/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace base::files {
namespace {

constexpr const char* kLockFileName = ".lock";

Error homeError(int code, const std::string& description) {
    return Error::withDescription(kErrorDomain, code, description);
}

// The lock file, through the checked open. The user's own link or pipe in its place is replaced;
// a folder or another user's entry is left as it is, and the home folder itself is locked
// instead (-1), with a log line. An error only when the file cannot be made.
Result<int> openLockFile(const std::string& lockPath) {
    auto opened = openFileForWriting(lockPath, FileWrite::Append);
    if (opened) return opened;
    struct stat info;
    if (::lstat(lockPath.c_str(), &info) != 0) return opened.error();
    if (!files::isOtherUsersEntry(info) && !S_ISDIR(info.st_mode) &&
        ::unlink(lockPath.c_str()) == 0)
        if (auto again = openFileForWriting(lockPath, FileWrite::Append)) return again;
    LOG_WARNING("{} is not a file of this user's own; the home folder itself is locked instead",
                lockPath);
    return -1;
}

// A home that is there but cannot be written to as a whole: a read-only file system, or a folder
// whose mode keeps its owner from writing.
bool isReadOnlyHome(const std::string& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
    const int code = errno;
    struct stat info;
    return (code == EROFS || code == EACCES) && ::stat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode) && !files::isOtherUsersEntry(info);
}

}  // namespace

HomeLock::HomeLock(HomeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HomeLock& HomeLock::operator=(HomeLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HomeLock::~HomeLock() {
    if (fd_ >= 0) ::close(fd_);
}

Result<HomeLock> lockHome() {
    std::string path = home();
    std::string lockPath = join(path, kLockFileName);
    // Said alone: nothing about the lock file, which cannot be made there either.
    if (isReadOnlyHome(path))
        return homeError(EROFS, "The home folder " + path +
                                    " is read-only, and corvana keeps its workouts, settings and "
                                    "sign-in there: make it writable, or give this one its own "
                                    "CORVANA_HOME");
    auto opened = openLockFile(lockPath);
    if (!opened) {
        int code = errno ? errno : EACCES;
        return homeError(code, "Cannot write to the home folder " + path + ": " +
                                   opened.error().localizedDescription());
    }
    int fd = *opened;
    // A second copy is refused all the same: both lock the folder.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        int code = errno;
        return homeError(code, "Cannot lock the home folder " + path + ": " + std::strerror(code));
    }
    HomeLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        if (code == EWOULDBLOCK)
            return homeError(code, "Another corvana is using the home folder " + path +
                                       "; quit it first, or give this one its own CORVANA_HOME");
        return homeError(code, "Cannot lock the home folder " + path + ": " + std::strerror(code));
    }
    for (const auto& folder : {path, documentsPath(), preferencesPath(), cachesPath(), tmpPath()}) {
        // "/." asks that it be a folder (or a link to one) in the same call.
        if (::access((folder + "/.").c_str(), W_OK | X_OK) == 0) continue;
        int code = errno;
        struct stat info;
        if (code == ENOTDIR && ::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            // Another user's entry, left in place by home(): gone on without that folder.
            if (folder == path)
                return homeError(
                    ENOTDIR, "Cannot use the home folder " + path + ": " + std::strerror(ENOTDIR));
            LOG_WARNING("the folder {} cannot be used: {}", folder, std::strerror(ENOTDIR));
            continue;
        }
        return homeError(code, "Cannot write to the folder " + folder + ": " + std::strerror(code));
    }
    return lock;
}

}  // namespace base::files

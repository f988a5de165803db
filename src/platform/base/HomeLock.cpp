#include "platform/base/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"

namespace base::files {
namespace {

constexpr const char* kLockFileName = ".lock";

Error homeError(int code, const std::string& description) {
    return Error::withDescription(kErrorDomain, code, description);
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
    // Through the checked open: a link, a pipe or another user's file there is not used.
    auto opened = openFileForWriting(lockPath, FileWrite::Append);
    if (!opened) {
        int code = errno ? errno : EACCES;
        return homeError(code, "Cannot write to the home folder " + path + ": " +
                                   opened.error().localizedDescription());
    }
    HomeLock lock(*opened);
    if (::flock(*opened, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        if (code == EWOULDBLOCK)
            return homeError(code, "Another corvana is using the home folder " + path +
                                       "; quit it first, or give this one its own CORVANA_HOME");
        return homeError(code, "Cannot lock the home folder " + path + ": " + std::strerror(code));
    }
    for (const auto& folder : {path, documentsPath(), preferencesPath(), cachesPath(), tmpPath()}) {
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            int code = errno;
            return homeError(code,
                             "Cannot write to the folder " + folder + ": " + std::strerror(code));
        }
    }
    return lock;
}

}  // namespace base::files

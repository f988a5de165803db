#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/base/Log.h"

namespace base {

namespace {

Error fileError(std::int64_t code, const std::string& what, const std::string& path, int err) {
    Error error = Error::withDescription(kBaseErrorDomain, code,
                                         what + " " + path + ": " + std::strerror(err));
    error.userInfo()[kFilePathErrorKey] = path;
    return error;
}

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

// Closes and unlinks the temporary unless it was handed over by rename.
class TemporaryFile {
  public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void markRenamed() { renamed_ = true; }

  private:
    int fd_;
    std::string path_;
    bool renamed_ = false;
};

Error fail(std::int64_t code, const std::string& what, const std::string& path) {
    int err = errno;
    Error error = fileError(code, what, path, err);
    LOG_ERROR("{}", error.localizedDescription());
    return error;
}

// A temporary holding the new bytes, not yet synced nor renamed.
Result<std::unique_ptr<TemporaryFile>> prepare(const std::string& path, std::string_view bytes,
                                               int mode) {
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        return fail(kFileWriteError, "Cannot write", path);
    }
    std::string folder = folderOf(path);
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string pattern = folder + "/." + name + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail(kFileWriteError, "Cannot create a temporary file for", path);
    auto temp = std::make_unique<TemporaryFile>(fd, pattern);

    mode_t permissions = 0600;
    struct stat existing;
    if (mode >= 0) {
        permissions = mode_t(mode) & 07777;
    } else if (::stat(path.c_str(), &existing) == 0) {
        permissions = existing.st_mode & 07777;
    }
    if (::fchmod(temp->fd(), permissions) != 0)
        return fail(kFileWriteError, "Cannot set mode of", path);
    if (!writeAll(temp->fd(), bytes.data(), bytes.size()))
        return fail(kFileWriteError, "Cannot write", path);
    return temp;
}

Status syncTemporary(TemporaryFile& temp, const std::string& path) {
    if (::fsync(temp.fd()) != 0) return fail(kFileWriteError, "Cannot sync", path);
    return {};
}

// The folder is not synced: until the system writes it back, a crash leaves the old content,
// never a mix or an empty file.
Status replaceWith(TemporaryFile& temp, const std::string& path) {
    if (!temp.close()) return fail(kFileWriteError, "Cannot close", path);
    if (::rename(temp.path().c_str(), path.c_str()) != 0)
        return fail(kFileWriteError, "Cannot replace", path);
    temp.markRenamed();
    return {};
}

bool holds(const std::string& path, std::string_view bytes, int mode) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (std::size_t(info.st_size) != bytes.size()) return false;
    if (mode >= 0 && (info.st_mode & 07777) != (mode_t(mode) & 07777)) return false;
    auto current = readTextFile(path);
    return current && *current == bytes;
}

}  // namespace

Status writeFileAtomically(const std::string& path, std::string_view bytes, int mode,
                           FileSync sync) {
    auto temp = BASE_TRY(prepare(path, bytes, mode));
    if (sync == FileSync::Synced) BASE_TRY(syncTemporary(*temp, path));
    return replaceWith(*temp, path);
}

Status writeFileAtomically(const std::string& path, const Data& bytes, int mode, FileSync sync) {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode,
        sync);
}

Status updateFileAtomically(const std::string& path, std::string_view bytes, int mode,
                            FileSync sync) {
    if (holds(path, bytes, mode)) return {};
    return writeFileAtomically(path, bytes, mode, sync);
}

Status updateFileAtomically(const std::string& path, const Data& bytes, int mode, FileSync sync) {
    return updateFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode,
        sync);
}

std::vector<Status> updateFilesAtomically(const std::vector<FileUpdate>& files) {
    std::vector<Status> outcomes(files.size());
    std::vector<std::unique_ptr<TemporaryFile>> temps(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (holds(files[i].path, files[i].bytes, files[i].mode)) continue;
        auto temp = prepare(files[i].path, files[i].bytes, files[i].mode);
        if (temp)
            temps[i] = std::move(*temp);
        else
            outcomes[i] = temp.error();
    }
    auto synced = [&](std::size_t i) { return temps[i] && files[i].sync == FileSync::Synced; };
    // Writing every file back first lets the first sync commit them all: the others then find
    // their data on disk already.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (synced(i)) ::sync_file_range(temps[i]->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!synced(i)) continue;
        if (auto status = syncTemporary(*temps[i], files[i].path); !status) {
            outcomes[i] = status;
            temps[i].reset();
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (temps[i]) outcomes[i] = replaceWith(*temps[i], files[i].path);
    return outcomes;
}

namespace {

template <class Buffer>
Result<Buffer> readInto(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            LOG_DEBUG("No file at {}", path);
            return fileError(kFileNotFoundError, "No such file", path, err);
        }
        LOG_ERROR("Cannot open {}: {}", path, std::strerror(err));
        return fileError(kFileReadError, "Cannot open", path, err);
    }
    Buffer buffer;
    struct stat info;
    // A regular file is read to the size it had when opened (one read for most), without the
    // further read that would find its end.
    std::size_t expected = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        expected = std::size_t(info.st_size);
        buffer.reserve(expected);
    }
    char chunk[65536];
    while (expected == 0 || buffer.size() < expected) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            LOG_ERROR("Cannot read {}: {}", path, std::strerror(err));
            return fileError(kFileReadError, "Cannot read", path, err);
        }
        if (n == 0) break;
        buffer.insert(buffer.end(), chunk, chunk + n);
    }
    ::close(fd);
    return buffer;
}

}  // namespace

Result<Data> readFile(const std::string& path) {
    return readInto<Data>(path);
}

Result<std::string> readTextFile(const std::string& path) {
    return readInto<std::string>(path);
}

}  // namespace base

#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace base {

namespace {

// Why a read was refused, where no error of the system says it.
constexpr const char* kRefusalKey = "CorvanaReadRefusal";
constexpr const char* kRefusedEntry = "entry";
constexpr const char* kRefusedNoFile = "no regular file";
constexpr const char* kRefusedOtherUsersEntry = "another user's entry";

Error fileError(std::int64_t code, const std::string& what, const std::string& path, int err) {
    Error error = Error::withDescription(kBaseErrorDomain, code,
                                         what + " " + path + ": " + std::strerror(err));
    error.userInfo()[kFilePathErrorKey] = path;
    error.userInfo()[kSystemErrorKey] = err;
    return error;
}

int systemError(const Error& error) {
    const Value* err = error.userInfo().find(kSystemErrorKey);
    if (err) return int(err->intValue());
    // The file functions' errors carry it as their code.
    return error.domain() == files::kErrorDomain ? int(error.code()) : 0;
}

std::string refusal(const Error& error) {
    const Value* why = error.userInfo().find(kRefusalKey);
    return why ? why->stringValue() : std::string();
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

// The file holding the new bytes until it takes the target's place: a new temporary, or the
// target's spare (locked while this one is open). Closed and unlinked unless it was handed over.
class StagedFile {
  public:
    // `held`: what a reused spare held when locked (its mode and size); none for a new file.
    StagedFile(int fd, std::string path, FileSlot slot,
               std::optional<struct stat> held = std::nullopt)
        : fd_(fd), path_(std::move(path)), slot_(slot), held_(held) {}
    ~StagedFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    FileSlot slot() const { return slot_; }
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void markRenamed() { renamed_ = true; }
    const std::optional<struct stat>& held() const { return held_; }

  private:
    int fd_;
    std::string path_;
    FileSlot slot_;
    std::optional<struct stat> held_;
    bool renamed_ = false;
};

Error fail(std::int64_t code, const std::string& what, const std::string& path) {
    int err = errno;
    Error error = fileError(code, what, path, err);
    LOG_ERROR("{}", error.localizedDescription());
    if (err == ENOSPC || err == EDQUOT)
        postToMain([] { NotificationCenter::defaultCenter().post(kStorageFullNotification); });
    return error;
}

// The name a staged file takes beside `path`: ".<name>" and the suffix.
std::string besideName(const std::string& path, const char* suffix) {
    return folderOf(path) + "/." + path.substr(path.find_last_of('/') + 1) + suffix;
}

// Whether an open file is a regular file of the user's own with no other name.
bool ownSingleFile(const struct stat& held) {
    return S_ISREG(held.st_mode) && held.st_nlink == 1 && !files::isOtherUsersEntry(held);
}

bool ownSingleFile(int fd) {
    struct stat held;
    return ::fstat(fd, &held) == 0 && ownSingleFile(held);
}

// Whether `fd` is still the regular file named `name` (and its only name), as `held` tells.
bool stillNamed(int fd, const std::string& name, struct stat& held) {
    struct stat named;
    return ::fstat(fd, &held) == 0 && ownSingleFile(held) && ::lstat(name.c_str(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// The files whose lock another program kept past the wait: waited for again, not as long.
struct HeldFiles {
    std::mutex mutex;
    std::set<std::string> paths;
};

HeldFiles& heldFiles() {
    static SharedSlot<HeldFiles> slot;
    return *slot.get();
}

bool knownHeld(const std::string& path) {
    auto& held = heldFiles();
    std::lock_guard lock(held.mutex);
    return held.paths.count(path) > 0;
}

void noLongerHeld(const std::string& path) {
    auto& held = heldFiles();
    std::lock_guard lock(held.mutex);
    held.paths.erase(path);
}

// Takes the lock (`LOCK_SH` or `LOCK_EX`) on `fd`, waiting for it at most kFileLockWaitSeconds
// (kHeldFileLockWaitSeconds for a file held past the wait before); false, and `path` remembered
// as held, when another holder kept it that long. A file system without locks gives true.
bool lockWithin(int fd, int how, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const bool heldBefore = knownHeld(path);
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                           heldBefore ? kHeldFileLockWaitSeconds : kFileLockWaitSeconds));
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0) {
            if (heldBefore) noLongerHeld(path);
            return true;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    auto& held = heldFiles();
    std::lock_guard lock(held.mutex);
    held.paths.insert(path);
    return false;
}

// The spare beside `path`, opened and locked for writing (made when there is none); -1 when it
// cannot be used: not a file of the user's own with one name, or locked by another program past
// the wait. A writer that swapped it in while this one waited for the lock has left another file
// under the name: the wait starts again on that one. `held` tells what the locked spare holds.
int lockSpare(const std::string& spare, struct stat& held) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd =
            ::open(spare.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (!ownSingleFile(fd)) {
            ::close(fd);
            return -1;
        }
        if (!lockWithin(fd, LOCK_EX, spare)) {
            ::close(fd);
            LOG_WARNING("{} is locked by another program; written through a temporary file", spare);
            return -1;
        }
        if (stillNamed(fd, spare, held)) return fd;
        ::close(fd);
    }
    return -1;
}

Error refuseWrite(const std::string& path, const std::string& why) {
    LOG_WARNING("Not writing {}: {}; it is left as it is", path, why);
    Error error = Error::withDescription(kBaseErrorDomain, kFileWriteError,
                                         "Not writing " + path + ": " + why);
    error.userInfo()[kFilePathErrorKey] = path;
    return error;
}

// The entry at a path a write replaces, looked at once (a link itself, never what it names).
struct Entry {
    explicit Entry(const std::string& path)
        : error(::lstat(path.c_str(), &info) == 0 ? 0 : errno) {}
    struct stat info {};
    int error;  // 0 when there is an entry
};

// Whether the entry at `path` may be replaced: a missing one, or one of the user's own that is
// no folder, in a folder of the user's own.
Status checkReplaceable(const std::string& path, const Entry& entry) {
    struct stat info;
    if (::stat(folderOf(path).c_str(), &info) == 0 && files::isOtherUsersEntry(info))
        return refuseWrite(path, "its folder belongs to another user");
    if (entry.error != 0) return {};
    if (S_ISDIR(entry.info.st_mode)) return refuseWrite(path, "a folder stands in its place");
    if (files::isOtherUsersEntry(entry.info))
        return refuseWrite(path, "it belongs to another user");
    return {};
}

Status checkReplaceable(const std::string& path) {
    return checkReplaceable(path, Entry(path));
}

// Whether the entry is a regular file, or none: what a spare may be swapped with. A pipe or a link
// there is replaced by a new file, and the spare stays as it is.
bool swappable(const Entry& entry) {
    return entry.error == 0 ? S_ISREG(entry.info.st_mode) : entry.error == ENOENT;
}

// A file for the new bytes: the spare when asked for and usable, else a new temporary.
Result<std::unique_ptr<StagedFile>> stage(const std::string& path, const Entry& entry,
                                          FileSlot slot) {
    if (slot == FileSlot::Spare && swappable(entry)) {
        std::string spare = besideName(path, ".spare");
        struct stat held {};
        if (int fd = lockSpare(spare, held); fd >= 0)
            return std::make_unique<StagedFile>(fd, std::move(spare), FileSlot::Spare, held);
    }
    std::string pattern = besideName(path, ".tmp-XXXXXX");
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail(kFileWriteError, "Cannot create a temporary file for", path);
    return std::make_unique<StagedFile>(fd, std::move(pattern), FileSlot::Temporary);
}

// A staged file holding the new bytes, not yet synced nor in place.
Result<std::unique_ptr<StagedFile>> prepare(const std::string& path, const Entry& entry,
                                            std::string_view bytes, int mode, FileSlot slot) {
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        return fail(kFileWriteError, "Cannot write", path);
    }
    BASE_TRY(checkReplaceable(path, entry));
    auto staged = BASE_TRY(stage(path, entry, slot));
    // The application's own mode, never the replaced entry's (nor, through a link, another's).
    const mode_t permissions = mode >= 0 ? mode_t(mode) & 07777 : 0600;
    const auto& held = staged->held();
    if ((!held || (held->st_mode & 07777) != permissions) &&
        ::fchmod(staged->fd(), permissions) != 0)
        return fail(kFileWriteError, "Cannot set mode of", path);
    if (!writeAll(staged->fd(), bytes.data(), bytes.size()))
        return fail(kFileWriteError, "Cannot write", path);
    // A spare may still hold older content past the new end.
    if (staged->slot() == FileSlot::Spare && (!held || held->st_size > off_t(bytes.size())) &&
        ::ftruncate(staged->fd(), off_t(bytes.size())) != 0)
        return fail(kFileWriteError, "Cannot write", path);
    return staged;
}

Status syncStaged(StagedFile& staged, const std::string& path) {
    if (::fsync(staged.fd()) != 0) return fail(kFileWriteError, "Cannot sync", path);
    return {};
}

// A spare is swapped with the target, or with no target yet (or a file system that cannot swap)
// renamed to it, and is closed (its lock let go) only then.
Status swapIn(StagedFile& staged, const std::string& path) {
    const char* spare = staged.path().c_str();
    if (::renameat2(AT_FDCWD, spare, AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != ENOENT && errno != EINVAL && errno != ENOSYS)
            return fail(kFileWriteError, "Cannot replace", path);
        if (::rename(spare, path.c_str()) != 0)
            return fail(kFileWriteError, "Cannot replace", path);
    }
    staged.markRenamed();
    if (!staged.close()) return fail(kFileWriteError, "Cannot close", path);
    return {};
}

// The folder is not synced: until the system writes it back, a crash leaves the old content,
// never a mix or an empty file.
Status replaceWith(StagedFile& staged, const std::string& path) {
    if (staged.slot() == FileSlot::Spare) return swapIn(staged, path);
    if (!staged.close()) return fail(kFileWriteError, "Cannot close", path);
    if (::rename(staged.path().c_str(), path.c_str()) != 0)
        return fail(kFileWriteError, "Cannot replace", path);
    staged.markRenamed();
    return {};
}

Status writeFile(const std::string& path, const Entry& entry, std::string_view bytes, int mode,
                 FileSync sync, FileSlot slot) {
    auto staged = BASE_TRY(prepare(path, entry, bytes, mode, slot));
    if (sync == FileSync::Synced) BASE_TRY(syncStaged(*staged, path));
    return replaceWith(*staged, path);
}

// A link is replaced, never taken for the file it names.
bool holds(const std::string& path, const Entry& entry, std::string_view bytes, int mode) {
    const struct stat& info = entry.info;
    if (entry.error != 0 || !S_ISREG(info.st_mode)) return false;
    if (std::size_t(info.st_size) != bytes.size()) return false;
    if (mode >= 0 && (info.st_mode & 07777) != (mode_t(mode) & 07777)) return false;
    auto current = readTextFile(path, FileLock::None, FileLinks::Refuse);
    return current && *current == bytes;
}

}  // namespace

Status writeFileAtomically(const std::string& path, std::string_view bytes, int mode, FileSync sync,
                           FileSlot slot) {
    return writeFile(path, Entry(path), bytes, mode, sync, slot);
}

Status writeFileAtomically(const std::string& path, const Data& bytes, int mode, FileSync sync,
                           FileSlot slot) {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode,
        sync, slot);
}

Status updateFileAtomically(const std::string& path, std::string_view bytes, int mode,
                            FileSync sync, FileSlot slot) {
    const Entry entry(path);
    if (holds(path, entry, bytes, mode)) return {};
    return writeFile(path, entry, bytes, mode, sync, slot);
}

Status updateFileAtomically(const std::string& path, const Data& bytes, int mode, FileSync sync,
                            FileSlot slot) {
    return updateFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode,
        sync, slot);
}

std::vector<Status> updateFilesAtomically(const std::vector<FileUpdate>& files) {
    std::vector<Status> outcomes(files.size());
    std::vector<std::unique_ptr<StagedFile>> staged(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& file = files[i];
        const Entry entry(file.path);
        if (holds(file.path, entry, file.bytes, file.mode)) continue;
        auto prepared = prepare(file.path, entry, file.bytes, file.mode, file.slot);
        if (prepared)
            staged[i] = std::move(*prepared);
        else
            outcomes[i] = prepared.error();
    }
    auto synced = [&](std::size_t i) { return staged[i] && files[i].sync == FileSync::Synced; };
    // Writing every file back first lets the first sync commit them all: the others then find
    // their data on disk already.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (synced(i)) ::sync_file_range(staged[i]->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!synced(i)) continue;
        if (auto status = syncStaged(*staged[i], files[i].path); !status) {
            outcomes[i] = status;
            staged[i].reset();
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (staged[i]) outcomes[i] = replaceWith(*staged[i], files[i].path);
    return outcomes;
}

Result<int> openFileForWriting(const std::string& path, FileWrite how, int mode) {
    BASE_TRY(checkReplaceable(path));
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                      (how == FileWrite::Append ? O_APPEND : 0);
    int fd = ::open(path.c_str(), flags, mode_t(mode) & 07777);
    if (fd < 0) return fail(kFileWriteError, "Cannot open", path);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || files::isOtherUsersEntry(info)) {
        ::close(fd);
        return refuseWrite(path, "it is not a regular file of the user's own");
    }
    // Another name of the same file would be written through this one.
    if (info.st_nlink > 1) {
        ::close(fd);
        return refuseWrite(path, "it has another name (a hard link)");
    }
    // Its kind's mode, whatever an earlier build or another program left on it.
    const mode_t permissions = mode_t(mode) & 07777;
    if ((info.st_mode & 07777) != permissions && ::fchmod(fd, permissions) != 0) {
        Error error = fail(kFileWriteError, "Cannot set mode of", path);
        ::close(fd);
        return error;
    }
    if (how == FileWrite::Truncate && ::ftruncate(fd, 0) != 0) {
        Error error = fail(kFileWriteError, "Cannot write", path);
        ::close(fd);
        return error;
    }
    return fd;
}

Status appendToFile(const std::string& path, std::string_view bytes, int mode) {
    int fd = BASE_TRY(openFileForWriting(path, FileWrite::Append, mode));
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0 || !written) return fail(kFileWriteError, "Cannot write", path);
    return {};
}

Status syncFolderOf(const std::string& path) {
    const std::string folder = folderOf(path);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(kFileWriteError, "Cannot open the folder", folder);
    const bool synced = ::fsync(fd) == 0;
    Status outcome = synced ? Status{} : Status(fail(kFileWriteError, "Cannot sync", folder));
    ::close(fd);
    return outcome;
}

Status removeFileAndSpare(const std::string& path) {
    const std::string spare = besideName(path, ".spare");
    if (checkReplaceable(spare)) ::unlink(spare.c_str());
    BASE_TRY(checkReplaceable(path));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return fail(kFileWriteError, "Cannot remove", path);
    return {};
}

namespace {

Error openError(const std::string& path, int err, FileLinks links) {
    if (err == ENOENT || err == ENOTDIR) {
        LOG_DEBUG("No file at {}", path);
        return fileError(kFileNotFoundError, "No such file", path, err);
    }
    if (err == ELOOP && links == FileLinks::Refuse) {
        LOG_ERROR("Not reading {}: it is a link, where a file was expected", path);
        return fileError(kFileReadError, "A link stands at", path, err);
    }
    LOG_ERROR("Cannot open {}: {}", path, std::strerror(err));
    return fileError(kFileReadError, "Cannot open", path, err);
}

Error refuseRead(const std::string& path, std::int64_t code, const std::string& why,
                 const char* refused = kRefusedEntry) {
    LOG_ERROR("Not reading {}: {}", path, why);
    Error error =
        Error::withDescription(kBaseErrorDomain, code, "Not reading " + path + ": " + why);
    error.userInfo()[kFilePathErrorKey] = path;
    error.userInfo()[kRefusalKey] = refused;
    return error;
}

// The file, opened without blocking (a named pipe's open waits for a writer) and kept only when
// it is a regular file (of the user's own, when links are refused).
Result<int> openRegular(const std::string& path, FileLinks links, struct stat& info) {
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == FileLinks::Refuse ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return openError(path, errno, links);
    if (::fstat(fd, &info) != 0) {
        int err = errno;
        ::close(fd);
        LOG_ERROR("Cannot read {}: {}", path, std::strerror(err));
        return fileError(kFileReadError, "Cannot read", path, err);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuseRead(path, kFileReadError, "it is not a regular file", kRefusedNoFile);
    }
    if (links == FileLinks::Refuse && files::isOtherUsersEntry(info)) {
        ::close(fd);
        return refuseRead(path, kFileReadError, "it belongs to another user",
                          kRefusedOtherUsersEntry);
    }
    return fd;
}

Error tooLarge(const std::string& path, std::uint64_t maxBytes) {
    return refuseRead(
        path, kFileTooLargeError,
        "it is larger than such a file holds (" + std::to_string(maxBytes) + " bytes)");
}

template <class Buffer>
Result<Buffer> readInto(const std::string& path, FileLock lock, FileLinks links,
                        std::uint64_t maxBytes) {
    struct stat info {};
    int fd = BASE_TRY(openRegular(path, links, info));
    if (std::uint64_t(info.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge(path, maxBytes);
    }
    if (lock == FileLock::Shared && !lockWithin(fd, LOCK_SH, path))
        LOG_WARNING("{} is locked by another program; read without its lock", path);
    Buffer buffer;
    // Read to the size it had when opened (one read for most), without the further read that
    // would find its end; one that reports no size (in /proc) is read to its end.
    std::size_t expected = std::size_t(info.st_size);
    buffer.reserve(expected);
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
        if (buffer.size() + std::size_t(n) > maxBytes) {  // one that reports no size
            ::close(fd);
            return tooLarge(path, maxBytes);
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
    }
    ::close(fd);
    return buffer;
}

}  // namespace

Result<Data> readFile(const std::string& path, FileLock lock, FileLinks links,
                      std::uint64_t maxBytes) {
    return readInto<Data>(path, lock, links, maxBytes);
}

Result<std::string> readTextFile(const std::string& path, FileLock lock, FileLinks links,
                                 std::uint64_t maxBytes) {
    return readInto<std::string>(path, lock, links, maxBytes);
}

bool isStorageFull(const Error& error) {
    const int err = systemError(error);
    return err == ENOSPC || err == EDQUOT;
}

bool isRefusedByTheEntry(const Error& error) {
    if (error.domain() == kBaseErrorDomain && error.code() == kFileTooLargeError) return true;
    if (isNoRegularFile(error) || refusal(error) == kRefusedEntry) return true;
    switch (systemError(error)) {
        case EACCES:
        case EPERM:
        case ELOOP:
        case EISDIR:
        case ENXIO:
        case ENODEV:
        case ETXTBSY:
            return true;
        default:
            return false;
    }
}

bool isNoRegularFile(const Error& error) {
    return refusal(error) == kRefusedNoFile || systemError(error) == ELOOP ||
           systemError(error) == EISDIR;
}

bool isOtherUsersEntryError(const Error& error) {
    return refusal(error) == kRefusedOtherUsersEntry;
}

}  // namespace base

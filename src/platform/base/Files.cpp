#include "platform/base/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Environment.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace fs = std::filesystem;

namespace base::files {
namespace {

constexpr const char* kExclusionRecordName = ".excluded-from-backup";

// Runs of slashes become one, and a trailing slash goes (except for "/"). Copied a component at
// a time: every join comes here.
std::string standardized(std::string_view path) {
    // Most paths are standard already (joins of standard parts): one scan, one copy.
    if (path.find("//") == std::string_view::npos && (path.size() <= 1 || path.back() != '/'))
        return std::string(path);
    std::string out;
    out.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        const auto slash = path.find('/', i);
        if (slash == std::string_view::npos) {
            out.append(path.substr(i));
            break;
        }
        out.append(path.substr(i, slash - i));
        if (out.empty() || out.back() != '/') out += '/';
        i = slash + 1;
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The position of the extension's dot in the last component, if any.
std::optional<std::size_t> extensionDot(const std::string& path) {
    if (path == "/") return std::nullopt;
    auto slash = path.rfind('/');
    auto start = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start) return std::nullopt;  // ".profile" has none
    return dot;
}

SharedValue<bool> xattrsEnabled{true};
std::mutex exclusionRecordMutex;

Error fileError(const std::error_code& ec, std::string_view what, const std::string& path) {
    auto description = std::string(what) + " " + path + ": " + ec.message();
    LOG_WARNING("{}", description);
    return Error::withDescription(kErrorDomain, ec.value(), description);
}

Error fileError(int code, std::string_view what, const std::string& path) {
    return fileError(std::error_code(code, std::generic_category()), what, path);
}

std::string envOrEmpty(const char* name) {
    return environmentValue(name, "");
}

std::string userHomeFolder() {
    if (auto h = envOrEmpty("HOME"); !h.empty()) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path().string();
}

std::string resolveHome() {
    if (auto h = envOrEmpty("CORVANA_HOME"); !h.empty()) return standardized(h);
    // XDG asks that a relative value be ignored.
    if (auto x = envOrEmpty("XDG_DATA_HOME"); !x.empty() && x.front() == '/')
        return join(x, "corvana");
    return join(userHomeFolder(), ".local/share/corvana");
}

// Straight to the system: a path object per look-up costs more than the look-up (launch makes
// hundreds).
bool pathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Before a copy or a move: the item must be there and the target must not; the target's folder
// is made. `verb` names the operation in the error.
Status prepareTransfer(const std::string& from, const std::string& to, const std::string& verb) {
    if (!pathExists(from)) return fileError(ENOENT, "cannot " + verb, from);
    if (pathExists(to)) return fileError(EEXIST, "cannot " + verb + " over", to);
    std::error_code ec;
    auto parent = fs::path(to).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) return fileError(ec, "cannot " + verb + " " + from + " to", to);
    return {};
}

// Copies in one pass over the source: each folder is read once (entry kinds from the listing),
// each file opened once and its mode and time taken from that descriptor. A copy keeps only
// the owner's permission bits, and its files keep their modification times.
class TreeCopier {
  public:
    Status copy(const std::string& from, const std::string& to) {
        struct stat info;
        if (::lstat(from.c_str(), &info) != 0) return fileError(errno, "cannot copy", from);
        return copyEntry(from, to, info.st_mode & S_IFMT);
    }

  private:
    Status copyEntry(const std::string& from, const std::string& to, mode_t kind) {
        switch (kind) {
            case S_IFREG:
                return copyFile(from, to);
            case S_IFDIR:
                return copyFolder(from, to);
            case S_IFLNK:
                return copyLink(from, to);
            default:
                return fileError(ENOTSUP, "cannot copy", from);
        }
    }

    static Status copyFile(const std::string& from, const std::string& to) {
        FileHandle in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in) return fileError(errno, "cannot copy", from);
        struct stat info;
        if (::fstat(in.fd, &info) != 0) return fileError(errno, "cannot copy", from);
        FileHandle out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out) return fileError(errno, "cannot copy " + from + " to", to);
        if (!copyBytes(in.fd, out.fd, std::uint64_t(info.st_size)))
            return fileError(errno, "cannot copy " + from + " to", to);
        const timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
        if (::fchmod(out.fd, info.st_mode & S_IRWXU) != 0 || ::futimens(out.fd, times) != 0)
            return fileError(errno, "cannot copy " + from + " to", to);
        return {};
    }

    static bool copyBytes(int in, int out, std::uint64_t size) {
        while (size > 0) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                return copyByReading(in, out);
            if (n < 0) return false;
            if (n == 0) return true;  // the file was cut short meanwhile
            size -= std::uint64_t(n);
        }
        return true;
    }

    static bool copyByReading(int in, int out) {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n == 0;
            for (ssize_t done = 0; done < n;) {
                ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return false;
                done += w;
            }
        }
    }

    Status copyFolder(const std::string& from, const std::string& to) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(from.c_str()), ::closedir);
        if (!dir) return fileError(errno, "cannot copy", from);
        struct stat info;
        if (::fstat(::dirfd(dir.get()), &info) != 0) return fileError(errno, "cannot copy", from);
        if (::mkdir(to.c_str(), 0700) != 0)
            return fileError(errno, "cannot copy " + from + " to", to);
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string source = from + "/" + entry->d_name;
            mode_t kind = kindOf(entry->d_type);
            if (kind == 0) {
                struct stat entryInfo;
                if (::lstat(source.c_str(), &entryInfo) != 0)
                    return fileError(errno, "cannot copy", source);
                kind = entryInfo.st_mode & S_IFMT;
            }
            BASE_TRY(copyEntry(source, to + "/" + entry->d_name, kind));
            errno = 0;
        }
        if (errno != 0) return fileError(errno, "cannot copy", from);
        if (::chmod(to.c_str(), info.st_mode & S_IRWXU) != 0)
            return fileError(errno, "cannot copy " + from + " to", to);
        return {};
    }

    static Status copyLink(const std::string& from, const std::string& to) {
        std::error_code ec;
        fs::copy_symlink(from, to, ec);
        if (ec) return fileError(ec, "cannot copy " + from + " to", to);
        return {};
    }

    // The kind a listing gives; 0 when the file system does not say.
    static mode_t kindOf(unsigned char type) {
        switch (type) {
            case DT_REG:
                return S_IFREG;
            case DT_DIR:
                return S_IFDIR;
            case DT_LNK:
                return S_IFLNK;
            case DT_UNKNOWN:
                return 0;
            default:
                return S_IFIFO;  // any other kind: refused by copyEntry
        }
    }

    struct FileHandle {
        explicit FileHandle(int f) : fd(f) {}
        ~FileHandle() {
            if (fd >= 0) ::close(fd);
        }
        FileHandle(const FileHandle&) = delete;
        FileHandle& operator=(const FileHandle&) = delete;
        explicit operator bool() const { return fd >= 0; }
        int fd;
    };
};

// The record of marks for file systems without extended attributes: one absolute path a line.
std::string exclusionRecordPath() {
    return join(libraryPath(), kExclusionRecordName);
}

std::string recordKey(const std::string& path) {
    std::error_code ec;
    auto p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::path(path).lexically_normal().string() : p.string();
}

std::set<std::string> readExclusionRecord() {
    std::set<std::string> paths;
    if (!pathExists(exclusionRecordPath())) return paths;
    auto text = readTextFile(exclusionRecordPath(), FileLock::None, FileLinks::Refuse, 4 << 20);
    if (!text) return paths;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.insert(line);
    return paths;
}

Status updateExclusionRecord(const std::string& path, bool excluded) {
    auto key = recordKey(path);
    if (key.find('\n') != std::string::npos)
        return fileError(EINVAL, "cannot record the backup mark of", path);
    std::lock_guard lock(exclusionRecordMutex);
    auto paths = readExclusionRecord();
    bool changed = excluded ? paths.insert(key).second : paths.erase(key) > 0;
    if (!changed) return {};
    std::string text;
    for (const auto& p : paths) text += p + "\n";
    return writeFileAtomically(exclusionRecordPath(), text);
}

bool inExclusionRecord(const std::string& path) {
    std::lock_guard lock(exclusionRecordMutex);
    return readExclusionRecord().count(recordKey(path)) > 0;
}

bool xattrUnsupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM;
}

// ---- the application home

// A folder of the home as home() leaves it: the user's own folder (not a link), for its owner
// alone.
bool keptAsHomeFolder(const std::string& folder) {
    struct stat info;
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           !isOtherUsersEntry(info) && (info.st_mode & 0777) == 0700;
}

// The homes whose folders are made. Dropped on a reset of the shared objects: a test's home may
// be removed and made again at the same path.
struct PreparedHomes {
    std::mutex mutex;
    std::set<std::string> paths;
    std::map<std::string, std::string, std::less<>> resolved;  // by the setting's spelling
};

// The home one spelling names: links, "." and ".." above and at the home resolved (they are the
// person's own), what does not exist yet kept as written. The spelling itself when the system
// cannot say.
std::string resolvedHome(const std::string& spelled) {
    std::error_code ec;
    auto absolute = fs::absolute(spelled, ec);
    if (ec) return spelled;
    auto resolved = fs::weakly_canonical(absolute, ec);
    if (ec || resolved.empty()) return spelled;
    return standardized(resolved.string());
}

SharedSlot<PreparedHomes>& preparedHomes() {
    static SharedSlot<PreparedHomes> slot;
    return slot;
}

}  // namespace

std::string home() {
    auto homes = preparedHomes().get();
    auto& prepared = homes->paths;
    const auto spelled = resolveHome();
    std::lock_guard lock(homes->mutex);
    // One home however its path is written: resolved once, so every name made from it (the
    // stores' paths, the keychain's key) is the same for each spelling.
    auto known = homes->resolved.find(spelled);
    if (known == homes->resolved.end())
        known = homes->resolved.emplace(spelled, resolvedHome(spelled)).first;
    const std::string path = known->second;
    if (prepared.count(path)) return path;
    // The home is the user's alone: its folders are closed to others, whatever made them before
    // (a link or another user's folder in their place is left as it is, and said). The user's own
    // entry of another kind in a folder's place is set aside; another user's is left.
    for (const char* sub :
         {"", "Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"}) {
        std::error_code ec;
        const std::string folder = join(path, sub);  // no trailing slash, which follows a link
        if (keptAsHomeFolder(folder)) continue;      // the usual case: one call to the system
        if (!makeRoomForFolder(folder)) continue;    // another user's entry: gone on without
        fs::create_directories(folder, ec);
        if (ec) {
            LOG_ERROR("cannot create the application folder {}: {}", folder, ec.message());
            return path;  // try again on the next call
        }
        (void)restrictToOwner(folder, 0700, EntryKind::Folder);
    }
    prepared.insert(path);
    return path;
}

std::string homeAsSpelled() {
    return resolveHome();
}

std::string documentsPath() {
    return join(home(), "Documents");
}
std::string libraryPath() {
    return join(home(), "Library");
}
std::string cachesPath() {
    return join(home(), "Library/Caches");
}
std::string preferencesPath() {
    return join(home(), "Library/Preferences");
}
std::string tmpPath() {
    return join(home(), "tmp");
}

// ---- queries

unsigned ownUserId() {
    static const uid_t id = ::geteuid();  // a process never changes it
    return id;
}

bool exists(const std::string& path) {
    return pathExists(path);
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isOtherUsersEntry(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && isOtherUsersEntry(info);
}

bool isOtherUsersEntry(const struct stat& info) {
    return info.st_uid != ownUserId();
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) {
        LOG_DEBUG("no size for {}: {}", path, ec.message());
        return std::nullopt;
    }
    return size;
}

std::uint64_t folderSize(const std::string& path) {
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    if (fs::is_regular_file(status)) return fileSize(path).value_or(0);
    if (!fs::is_directory(status)) return 0;
    std::uint64_t total = 0;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
        end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entryEc;
        if (it->is_regular_file(entryEc) && !it->is_symlink(entryEc)) {
            auto size = it->file_size(entryEc);
            if (!entryEc) total += size;
        }
    }
    if (ec) LOG_WARNING("size of {} is partial: {}", path, ec.message());
    return total;
}

namespace {

// readdir, not a directory_iterator: launch lists the package folder, and a path object per
// entry costs several times the listing itself. `visit` has each entry's name and kind (the
// listing's d_type); false, with a log line, when the folder cannot be read.
bool forEachEntry(const std::string& folder,
                  const std::function<void(std::string_view, unsigned char)>& visit) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        LOG_WARNING("cannot list {}: {}", folder, std::strerror(errno));
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") visit(name, entry->d_type);
        errno = 0;  // what `visit` looked at is not the listing's error
    }
    if (errno != 0) {
        LOG_WARNING("cannot list {}: {}", folder, std::strerror(errno));
        return false;
    }
    return true;
}

std::vector<std::string> listMatching(
    const std::string& folder, const std::function<bool(std::string_view, unsigned char)>& wanted) {
    std::vector<std::string> names;
    if (!forEachEntry(folder, [&](std::string_view name, unsigned char type) {
            if (wanted(name, type)) names.emplace_back(name);
        }))
        return {};
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a listed entry is a folder: what a link names, or an entry of a file system whose listing
// does not say, is looked at.
bool listedFolder(const std::string& folder, std::string_view name, unsigned char type) {
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat info;
    return ::stat(join(folder, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> list(const std::string& folder) {
    return listMatching(folder, [](std::string_view, unsigned char) { return true; });
}

std::vector<std::string> listFiles(const std::string& folder) {
    return listMatching(folder, [&folder](std::string_view name, unsigned char) {
        struct stat info;
        return ::stat(join(folder, name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    });
}

bool visitEntries(const std::string& folder,
                  const std::function<void(std::string_view name, bool isFolder)>& visit) {
    return forEachEntry(folder, [&](std::string_view name, unsigned char type) {
        visit(name, listedFolder(folder, name, type));
    });
}

std::vector<std::string> listFoldersEndingWith(const std::string& folder, std::string_view suffix) {
    return listMatching(folder, [&folder, suffix](std::string_view name, unsigned char type) {
        return name.size() > suffix.size() && name.ends_with(suffix) &&
               listedFolder(folder, name, type);
    });
}

// ---- changes

namespace {

// Each missing folder of the path, made the owner's alone.
Status makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return fileError(errno, "cannot create", folder);
        if (slash == std::string::npos) return {};
    }
}

}  // namespace

Result<std::string> setAside(const std::string& path) {
    return setAside(path, {""});
}

Result<std::string> setAside(const std::string& path, const std::vector<std::string>& suffixes) {
    std::vector<std::string> present;
    for (const auto& suffix : suffixes) {
        struct stat info;
        if (::lstat((path + suffix).c_str(), &info) != 0) continue;
        if (isOtherUsersEntry(info))
            return fileError(EPERM, "not setting aside another user's entry", path + suffix);
        present.push_back(suffix);
    }
    if (present.empty()) return fileError(ENOENT, "cannot set aside", path);
    const std::string first =
        path + ".unreadable-" +
        std::to_string(static_cast<long long>(Clock::current()->now().seconds()));
    std::string stem = first;
    auto taken = [&suffixes](const std::string& candidate) {
        return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& suffix) {
            return pathExists(candidate + suffix);
        });
    };
    for (int n = 2; taken(stem); ++n) stem = first + "-" + std::to_string(n);
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (::rename((path + present[i]).c_str(), (stem + present[i]).c_str()) == 0) continue;
        const Error error = fileError(errno, "cannot set aside", path + present[i]);
        while (i-- > 0) ::rename((stem + present[i]).c_str(), (path + present[i]).c_str());
        return error;
    }
    LOG_WARNING("set {} aside as {}", path, stem);
    return stem;
}

namespace {

// The user's own folder that its owner cannot list, enter or write in gets 0700, changed on the
// entry checked (held by an O_PATH descriptor, never through a link).
Status openFolderToOwner(const std::string& path, const struct stat& named) {
    int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fileError(errno, "cannot check", path);
    struct stat held {};
    int changed = -1, err = ESTALE;
    if (::fstat(fd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        changed = ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), 0700);
        err = errno;
    }
    ::close(fd);
    if (changed != 0) return fileError(err, "cannot open to its owner the folder", path);
    LOG_WARNING("the folder {} was closed to its owner; it is the owner's again (0700)", path);
    return {};
}

}  // namespace

Status makeRoomForFolder(const std::string& path) {
    struct stat named, target;
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT ? Status{} : fileError(errno, "cannot check", path);
    if (S_ISDIR(named.st_mode) && !isOtherUsersEntry(named) && (named.st_mode & 0700) != 0700)
        return openFolderToOwner(path, named);
    if (S_ISDIR(named.st_mode)) return {};
    // A link to a folder is the folder's user's choice; whether it serves is for the caller.
    if (S_ISLNK(named.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        return {};
    if (isOtherUsersEntry(named))
        return fileError(EPERM, "not using the folder, as another user's entry is in its place,",
                         path);
    LOG_WARNING("no folder at {}, where the application keeps one", path);
    BASE_TRY(setAside(path));
    return {};
}

Status createDirectories(const std::string& path) {
    struct stat info;
    // The usual case, a folder already there, is answered by one call to the system.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return fileError(errno, "cannot create", path);
        BASE_TRY(makeFolders(path));
        if (::lstat(path.c_str(), &info) != 0) return fileError(errno, "cannot create", path);
    }
    if (S_ISLNK(info.st_mode))
        return fileError(ELOOP, "not using the folder, as it is a link,", path);
    if (!S_ISDIR(info.st_mode)) return fileError(ENOTDIR, "cannot create", path);
    if (isOtherUsersEntry(info))
        return fileError(EPERM, "not using the folder, as it belongs to another user,", path);
    return {};
}

namespace {

Error refusal(const std::string& path, std::string_view why) {
    auto description = "not changing the mode of " + path + ": " + std::string(why);
    LOG_WARNING("{}", description);
    return Error::withDescription(kErrorDomain, EPERM, description);
}

// The entry `named` describes, opened without following a link; refused when it changed
// meanwhile.
Result<int> openChecked(const std::string& path, const struct stat& named) {
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (S_ISDIR(named.st_mode)) flags |= O_DIRECTORY;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return fileError(errno, "cannot open", path);
    struct stat held {};
    if (::fstat(fd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return fd;
    ::close(fd);
    return refusal(path, "it was replaced while checked");
}

}  // namespace

Result<bool> restrictToOwner(const std::string& path, unsigned mode, EntryKind kind) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return fileError(errno, "cannot check", path);
    if (S_ISLNK(named.st_mode)) return refusal(path, "it is a link");
    if (kind == EntryKind::File && !S_ISREG(named.st_mode))
        return refusal(path, "it is not a regular file");
    if (kind == EntryKind::Folder && !S_ISDIR(named.st_mode))
        return refusal(path, "it is not a folder");
    if (isOtherUsersEntry(named)) return refusal(path, "it belongs to another user");
    if ((named.st_mode & 077) == 0) return false;
    int fd = BASE_TRY(openChecked(path, named));
    int changed = ::fchmod(fd, mode_t(mode) & 07777);
    int err = errno;
    ::close(fd);
    if (changed != 0) return fileError(err, "cannot change the mode of", path);
    return true;
}

bool sameContents(const std::string& a, const std::string& b) {
    std::error_code ec;
    auto kind = fs::symlink_status(a, ec).type();
    if (ec || kind != fs::symlink_status(b, ec).type() || ec) return false;
    if (kind == fs::file_type::symlink) return fs::read_symlink(a, ec) == fs::read_symlink(b, ec);
    if (kind == fs::file_type::regular) {
        auto left = readFile(a), right = readFile(b);
        return left && right && *left == *right;
    }
    if (kind != fs::file_type::directory) return false;
    auto names = list(a);
    if (names != list(b)) return false;
    for (const auto& name : names)
        if (!sameContents(join(a, name), join(b, name))) return false;
    return true;
}

bool sameListing(const std::string& a, const std::string& b) {
    struct stat left {
    }, right{};
    if (::lstat(a.c_str(), &left) != 0 || ::lstat(b.c_str(), &right) != 0) return false;
    if ((left.st_mode & S_IFMT) != (right.st_mode & S_IFMT)) return false;
    if (S_ISLNK(left.st_mode)) return sameContents(a, b);
    if (S_ISREG(left.st_mode))
        return left.st_size == right.st_size && left.st_mtim.tv_sec == right.st_mtim.tv_sec &&
               left.st_mtim.tv_nsec == right.st_mtim.tv_nsec;
    if (!S_ISDIR(left.st_mode)) return false;
    auto names = list(a);
    if (names != list(b)) return false;
    for (const auto& name : names)
        if (!sameListing(join(a, name), join(b, name))) return false;
    return true;
}

Status copyTree(const std::string& from, const std::string& to) {
    BASE_TRY(prepareTransfer(from, to, "copy"));
    if (auto copied = TreeCopier().copy(from, to); !copied) {
        std::error_code ignored;
        fs::remove_all(to, ignored);  // no half-copied tree
        return copied;
    }
    return {};
}

namespace {

Status refuseOtherUsersEntry(const std::string& path, std::string_view verb) {
    return fileError(EPERM, "not " + std::string(verb) + " another user's entry", path);
}

// Removes what is below `path` and then it, leaving another user's entries and the folders that
// hold them. The first failure is given once the rest is removed.
Status removeTree(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Status{} : fileError(errno, "cannot remove", path);
    if (isOtherUsersEntry(info)) return refuseOtherUsersEntry(path, "removing");
    Status outcome;
    if (S_ISDIR(info.st_mode)) {
        std::vector<std::string> names;
        if (!forEachEntry(
                path, [&names](std::string_view name, unsigned char) { names.emplace_back(name); }))
            return fileError(errno ? errno : EACCES, "cannot remove", path);
        for (const auto& name : names)
            if (auto removed = removeTree(join(path, name)); !removed && outcome) outcome = removed;
        if (!outcome) return outcome;
        if (::rmdir(path.c_str()) != 0) return fileError(errno, "cannot remove", path);
        return {};
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return fileError(errno, "cannot remove", path);
    return {};
}

}  // namespace

Status remove(const std::string& path) {
    if (isOtherUsersEntry(path)) return refuseOtherUsersEntry(path, "removing");
    std::error_code ec;
    if (!fs::remove(path, ec))
        return fileError(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory),
                         "cannot remove", path);
    return {};
}

Status removeAll(const std::string& path) {
    return removeTree(path);
}

Status moveItem(const std::string& from, const std::string& to) {
    if (isOtherUsersEntry(from)) return refuseOtherUsersEntry(from, "moving");
    BASE_TRY(prepareTransfer(from, to, "move"));
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        BASE_TRY(copyTree(from, to));
        return removeAll(from);
    }
    if (ec) return fileError(ec, "cannot move " + from + " to", to);
    return {};
}

Status moveIntoPlace(const std::string& from, const std::string& to) {
    const std::string folder = deletingLastPathComponent(to);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return fileError(errno, "cannot move into", folder);
    if (isOtherUsersEntry(info))
        return fileError(EACCES, "not moved into another user's folder", folder);
    if (::lstat(to.c_str(), &info) == 0 && isOtherUsersEntry(info))
        return fileError(EACCES, "not moved over another user's entry", to);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fileError(errno, "cannot move " + from + " to", to);
    return {};
}

// ---- the backup mark

Status setExcludedFromBackup(const std::string& path, bool excluded) {
    if (xattrsEnabled) {
        int rc = excluded ? setxattr(path.c_str(), kExcludeFromBackupAttribute, "1", 1, 0)
                          : removexattr(path.c_str(), kExcludeFromBackupAttribute);
        int err = rc == 0 ? 0 : errno;
        if (err == ENOENT) return fileError(ENOENT, "cannot mark", path);
        if (err == 0 || (!excluded && err == ENODATA)) {
            // A stale record from an earlier fallback must not contradict the attribute.
            if (!excluded || pathExists(exclusionRecordPath()))
                return updateExclusionRecord(path, false);
            return {};
        }
        if (!xattrUnsupported(err)) return fileError(err, "cannot mark", path);
        LOG_DEBUG("no extended attributes on {}; keeping the backup mark in a record", path);
    }
    if (!pathExists(path)) return fileError(ENOENT, "cannot mark", path);
    return updateExclusionRecord(path, excluded);
}

bool isExcludedFromBackup(const std::string& path) {
    if (!pathExists(path)) return false;
    if (xattrsEnabled) {
        char value[8];
        if (getxattr(path.c_str(), kExcludeFromBackupAttribute, value, sizeof value) > 0)
            return true;
    }
    return inExclusionRecord(path);
}

void setExtendedAttributesEnabledForTesting(bool enabled) {
    xattrsEnabled = enabled;
}

// ---- path strings

std::string join(std::string_view a, std::string_view b) {
    if (a.empty()) return standardized(b);
    if (b.empty()) return standardized(a);
    std::string s;
    s.reserve(a.size() + 1 + b.size());
    s.append(a).append(1, '/').append(b);
    return standardized(s);
}

std::string lastPathComponent(std::string_view path) {
    auto s = standardized(path);
    if (s == "/") return s;
    auto slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string deletingLastPathComponent(std::string_view path) {
    auto s = standardized(path);
    if (s == "/") return s;
    auto slash = s.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return s.substr(0, slash);
}

std::string pathExtension(std::string_view path) {
    auto s = standardized(path);
    auto dot = extensionDot(s);
    return dot ? s.substr(*dot + 1) : "";
}

std::string deletingPathExtension(std::string_view path) {
    auto s = standardized(path);
    auto dot = extensionDot(s);
    return dot ? s.substr(0, *dot) : s;
}

}  // namespace base::files

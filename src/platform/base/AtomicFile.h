#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace base {

// Posted on the main thread when a write through these functions fails for room (a full disk, a
// spent quota), so that the application can tell the person; the writer keeps what it could not
// write, and says why in the log.
constexpr const char* kStorageFullNotification = "CorvanaStorageFull";

// Whether new content reaches the disk before it replaces the old. Unsynced suits a file whose
// loss to a system crash or power cut is harmless and whose reader takes an unreadable file as
// none: the process being killed still leaves the old or the new content, never a mix.
enum class FileSync { Synced, Unsynced };

// Where the new content is written before it takes the file's place: a new temporary file, or
// the file that held the content before, kept beside it as ".<name>.spare" and swapped with it.
// A swap makes and deletes no file, so it allocates and frees no disk blocks: suited to a file
// rewritten at every launch (deleting a replaced file waits for the device on a file system that
// discards freed blocks at once). Writers take turns on the spare's lock; a reader in another
// process that may overlap a write reads with `FileLock::Shared`.
enum class FileSlot { Temporary, Spare };

// How long a file's lock (a shared read's, a spare's) is waited for at most. A lock another
// program keeps longer is done without, with a log line: a read reads without it, a write goes
// through a new temporary file. A file found held that long is waited for again with the shorter
// `kHeldFileLockWaitSeconds`, until its lock is had once more.
constexpr double kFileLockWaitSeconds = 1.0;
constexpr double kHeldFileLockWaitSeconds = 0.25;

// Writes a whole file so that readers (and a crash) see either the old or the new content:
// the bytes go to a temporary file in the same folder, are synced, and the temporary is renamed
// over the target (the folder is not synced: a crash soon after may leave the old content).
// On failure the old file is left alone and the temporary removed.
// `mode` is the permission bits the file takes, new or replacing: 0600 (the owner's alone) by
// default, never those of the entry it replaces. An entry of another user, a folder in the file's
// place, or a folder that is not the user's own is neither replaced nor written in: an error,
// with a log line (a link in the file's place is replaced, never followed).
Status writeFileAtomically(const std::string& path, std::string_view bytes, int mode = -1,
                           FileSync sync = FileSync::Synced, FileSlot slot = FileSlot::Temporary);
Status writeFileAtomically(const std::string& path, const Data& bytes, int mode = -1,
                           FileSync sync = FileSync::Synced, FileSlot slot = FileSlot::Temporary);
// The same, except that a file already holding exactly these bytes (and `mode`, when one is
// given) is left untouched: saving unchanged state costs a read, not a write and a sync.
Status updateFileAtomically(const std::string& path, std::string_view bytes, int mode = -1,
                            FileSync sync = FileSync::Synced, FileSlot slot = FileSlot::Temporary);
Status updateFileAtomically(const std::string& path, const Data& bytes, int mode = -1,
                            FileSync sync = FileSync::Synced, FileSlot slot = FileSlot::Temporary);

// One file of a group written together.
struct FileUpdate {
    std::string path;
    std::string_view bytes;
    int mode = -1;
    FileSync sync = FileSync::Synced;
    FileSlot slot = FileSlot::Temporary;
};
// Updates several files as `updateFileAtomically` does each, but syncs the new contents together
// before replacing any: a group costs about one sync, not one a file. Each file succeeds or fails
// on its own (the outcomes are in the order given); a failed one keeps its old content.
std::vector<Status> updateFilesAtomically(const std::vector<FileUpdate>& files);

// Syncs the folder that holds `path`: a file just written there keeps its name after a system
// crash (the writes above leave the folder unsynced). For a file something else depends on, such
// as a key that seals another file.
Status syncFolderOf(const std::string& path);

// Removes a file the functions above wrote, and its spare. A missing file is no error; an entry of
// another user, or in another user's folder, is left as it is (an error, with a log line).
Status removeFileAndSpare(const std::string& path);

// Whether a file opened for writing keeps what it holds (new bytes go after it) or is emptied.
enum class FileWrite { Append, Truncate };

// A file the application keeps, opened for writing: without following a link in its place and
// without blocking, and kept only when it is a regular file of the user's own with no other name
// (a hard link), in a folder of the user's own; anything else is refused (kFileWriteError, with
// a log line) and left as it is. It takes `mode`, made with it or given it when it had another.
// The caller owns and closes the descriptor.
Result<int> openFileForWriting(const std::string& path, FileWrite how, int mode = 0600);
// Adds the bytes at the end of such a file.
Status appendToFile(const std::string& path, std::string_view bytes, int mode = 0600);

// Whether a read holds the file's shared lock: a spare being rewritten (see `FileSlot`) is then
// never read half-way. It is waited for at most `kFileLockWaitSeconds`.
enum class FileLock { None, Shared };

// Whether a read follows a link that is the path's last part. A file the application keeps
// itself (settings, the keychain and its key, pasteboards, saved queues) is never a link, nor
// another user's: one found there is refused (and left as it is).
enum class FileLinks { Follow, Refuse };

// No cap on the size of a file read.
constexpr std::uint64_t kAnyFileSize = std::numeric_limits<std::uint64_t>::max();

// Reads a whole regular file. It is opened without blocking and its type checked on the open
// file: a named pipe, a device or a folder is refused (with a log line), so a read never waits
// on another process. A file larger than `maxBytes` (what such a file can hold) is refused
// unread: kFileTooLargeError, which a caller treats as a damaged file. A missing file is
// kFileNotFoundError; anything else kFileReadError.
Result<Data> readFile(const std::string& path, FileLock lock = FileLock::None,
                      FileLinks links = FileLinks::Follow, std::uint64_t maxBytes = kAnyFileSize);
Result<std::string> readTextFile(const std::string& path, FileLock lock = FileLock::None,
                                 FileLinks links = FileLinks::Follow,
                                 std::uint64_t maxBytes = kAnyFileSize);

// Whether a failed write (or read) ran out of room: a full disk, or the user's quota spent.
bool isStorageFull(const Error& error);
// Whether a failed read was refused for what stands at the path itself: a link or an entry of
// another kind where a file is kept, a file too large for its kind, or one whose mode shuts its
// owner out. Not a moment's trouble of the system (out of descriptors or memory, an I/O error),
// which a later read may not meet, nor another user's entry (see `isOtherUsersEntryError`).
bool isRefusedByTheEntry(const Error& error);
// Whether a failed read found no regular file there: a link (where links are refused), a folder,
// a pipe or a device.
bool isNoRegularFile(const Error& error);
// Whether a failed read met another user's entry, which is left as it is.
bool isOtherUsersEntryError(const Error& error);

}  // namespace base

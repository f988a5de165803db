#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"

// The application home and file operations. Nothing here throws: failures come back as a
// Status / empty result and leave a log line.
namespace base::files {

constexpr const char* kErrorDomain = "base.files";
constexpr const char* kExcludeFromBackupAttribute = "user.corvana.exclude-from-backup";

// The application home: $CORVANA_HOME, else $XDG_DATA_HOME/corvana, else ~/.local/share/corvana.
// The home and its standard folders are created on first use, readable by the owner alone. Links,
// "." and ".." in the path are resolved once (links above the home are the person's own), so one
// home gives one path however it is spelled.
std::string home();
// The home as the setting spells it, unresolved: what names were made from before.
std::string homeAsSpelled();
std::string documentsPath();    // <home>/Documents
std::string libraryPath();      // <home>/Library
std::string cachesPath();       // <home>/Library/Caches
std::string preferencesPath();  // <home>/Library/Preferences
std::string tmpPath();          // <home>/tmp

// The user this process acts as (its effective id), asked of the system once.
unsigned ownUserId();

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Whether the entry (a link itself, not what it names) is there and belongs to another user.
// Another user's entry is never renamed, moved, replaced or removed: every change here and in
// the atomic writes asks this.
bool isOtherUsersEntry(const std::string& path);
// The same for an entry already looked at (`lstat` or `fstat`).
bool isOtherUsersEntry(const struct stat& info);
// Size of a regular file; none when it is missing or not a file.
std::optional<std::uint64_t> fileSize(const std::string& path);
// Sum of the regular files below a folder (symbolic links are not followed); 0 when missing.
std::uint64_t folderSize(const std::string& path);
// Names of a folder's entries, sorted; empty (and a log line) when it cannot be read.
std::vector<std::string> list(const std::string& folder);
// The names of a folder's regular files (links followed to what they name), sorted: a pipe, a
// device or a folder is left out.
std::vector<std::string> listFiles(const std::string& folder);
// Calls `visit` with each entry of a folder, in the listing's order: its name (valid during the
// call) and whether it is a folder (links followed to what they name; the listing tells a folder,
// only a link is looked at). False, with a log line, when the folder cannot be read.
bool visitEntries(const std::string& folder,
                  const std::function<void(std::string_view name, bool isFolder)>& visit);
// The names in a folder that end with `suffix` (longer than it) and are folders (links followed
// to what they name), sorted: a look for a few kinds of entries in a large folder copies and sorts
// only those, and asks the system about links alone (the listing tells a folder).
std::vector<std::string> listFoldersEndingWith(const std::string& folder, std::string_view suffix);

// A folder the application keeps, with its intermediates: those made are the owner's alone
// (0700). Fine when present, if it is a folder of the user's own; anything else in its place (a
// link, a file, another user's folder) is an error, with a log line, and left as it is: the
// caller goes on without it.
Status createDirectories(const std::string& path);
// Clears the place of a folder the application keeps: the user's own entry that is neither a
// folder nor a link to one (a file, a pipe, a link to a file or to nothing) is set aside, renamed
// beside it as "<name>.unreadable-<seconds>" (never followed), with a log line. Another user's
// entry is left as it is: an error, with a log line, and the caller goes on without the folder.
// The user's own folder there that its owner cannot use (mode 000) is given 0700.
Status makeRoomForFolder(const std::string& path);
// Renames the entry (a link itself, never what it names) to "<path>.unreadable-<seconds>", with
// "-2", "-3"... when that name is taken; gives the new name. The one way a damaged or unusable
// file is kept for a look. Another user's entry is refused (an error, with a log line).
Result<std::string> setAside(const std::string& path);
// Sets aside together the entries "<path><suffix>" that are there (a file and its companions),
// under one free stem, which it gives: each keeps its suffix after it. Every one is checked
// before any is moved: when one is another user's, none moves. A move that fails puts back those
// moved before it. Missing all of them is an error.
Result<std::string> setAside(const std::string& path, const std::vector<std::string>& suffixes);
// Whether two files, or two folders with all they hold, have the same names and bytes.
// Symbolic links are compared as links. False when either cannot be read.
bool sameContents(const std::string& a, const std::string& b);
// The quick form: the same names, and files of the same sizes and modification times (what
// copyTree gives a copy). Reads no file.
bool sameListing(const std::string& a, const std::string& b);
// A file or folder; `to` must not exist. The copy keeps only the owner's permission bits, and the
// files' modification times.
Status copyTree(const std::string& from, const std::string& to);
// Closes a file or folder to group and others: one that any of them may use gets `mode`. The
// entry is checked without following a link and changed on the open entry (`fchmod`), and only
// when it is the user's own entry of the kind expected: a link, an entry of another kind or
// another owner's entry is refused (an error, and a log line) and left as it is. True when the
// mode was changed.
enum class EntryKind { File, Folder };
Result<bool> restrictToOwner(const std::string& path, unsigned mode, EntryKind kind);
// A file or an empty folder; fails when missing. Another user's entry is refused.
Status remove(const std::string& path);
// Recursive (links removed, never followed); fine when missing. Another user's entry, and the
// folders that hold one, are left: an error, with a log line, once the rest is removed.
Status removeAll(const std::string& path);
// `to` must not exist. Another user's entry is refused.
Status moveItem(const std::string& from, const std::string& to);
// Moves a finished file (a download) to its place, replacing in one step what stood there. Only in
// the user's own folder and over the user's own entry: another user's folder or entry is neither
// replaced nor written in (an error, with a log line), and `from` stays for the caller to remove.
Status moveIntoPlace(const std::string& from, const std::string& to);

// The "excluded from backup" mark: an extended attribute, or a record kept in the Library
// folder when the file system refuses extended attributes.
Status setExcludedFromBackup(const std::string& path, bool excluded);
bool isExcludedFromBackup(const std::string& path);
// Switches extended attributes off (as on a file system without them), for tests.
void setExtendedAttributesEnabledForTesting(bool enabled);

// Path strings with NSString semantics: repeated and trailing slashes are dropped.
std::string join(std::string_view a, std::string_view b);      // "/tmp" + "x" -> "/tmp/x"
std::string lastPathComponent(std::string_view path);          // "/tmp/a.txt" -> "a.txt"
std::string deletingLastPathComponent(std::string_view path);  // "/tmp/a.txt" -> "/tmp"
std::string pathExtension(std::string_view path);              // "/tmp/a.txt" -> "txt"
std::string deletingPathExtension(std::string_view path);      // "/tmp/a.txt" -> "/tmp/a"

}  // namespace base::files

#include "platform/svc/Pasteboard.h"

#include <cstdlib>
#include <filesystem>

#include "platform/base/AtomicFile.h"
#include "platform/base/Environment.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"
#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

constexpr const char* kFileSuffix = ".pasteboard";
// What a pasteboard file may hold: a larger one is taken as damaged, unread.
constexpr std::uint64_t kMaxFileBytes = 4 << 20;

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<Pasteboard>, std::less<>>& registry() {
    static base::SharedSlot<std::map<std::string, std::shared_ptr<Pasteboard>, std::less<>>> boards;
    return *boards.get();
}

bool isUsableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string envOrEmpty(const char* name) {
    return base::environmentValue(name, "");
}

std::string fileFor(std::string_view name) {
    return base::files::join(Pasteboard::storageFolder(), std::string(name) + kFileSuffix);
}

}  // namespace

std::string Pasteboard::storageFolder() {
    if (auto dir = envOrEmpty("CORVANA_PASTEBOARD_DIR"); !dir.empty()) return dir;
    if (auto xdg = envOrEmpty("XDG_DATA_HOME"); !xdg.empty())
        return base::files::join(xdg, "corvana-pasteboards");
    auto home = envOrEmpty("HOME");
    if (home.empty()) home = std::filesystem::temp_directory_path().string();
    return base::files::join(home, ".local/share/corvana-pasteboards");
}

Pasteboard::Pasteboard(std::string name) : name_(std::move(name)) {}

std::shared_ptr<Pasteboard> Pasteboard::named(std::string_view name, bool create) {
    if (!isUsableName(name)) {
        LOG_WARNING("pasteboard: unusable name \"{}\"", name);
        return nullptr;
    }
    std::lock_guard lock(registryMutex());
    auto& boards = registry();
    if (auto it = boards.find(name); it != boards.end()) return it->second;
    bool onDisk = base::files::exists(fileFor(name));
    if (!onDisk && !create) return nullptr;
    auto board = std::make_shared<Pasteboard>(std::string(name));
    if (onDisk) {
        std::lock_guard boardLock(board->mutex_);
        board->persistent_ = true;
        board->loadLocked();
    }
    boards.emplace(std::string(name), board);
    return board;
}

void Pasteboard::remove(std::string_view name) {
    if (!isUsableName(name)) return;
    std::lock_guard lock(registryMutex());
    if (auto it = registry().find(name); it != registry().end()) {
        std::lock_guard boardLock(it->second->mutex_);
        it->second->items_.clear();
        it->second->persistent_ = false;
        registry().erase(it);
    }
    (void)base::removeFileAndSpare(fileFor(name));
}

void Pasteboard::resetForTesting() {
    std::lock_guard lock(registryMutex());
    registry().clear();
}

std::string Pasteboard::filePath() const {
    return fileFor(name_);
}

bool Pasteboard::isPersistent() const {
    std::lock_guard lock(mutex_);
    return persistent_;
}

void Pasteboard::setPersistent(bool persistent) {
    std::lock_guard lock(mutex_);
    if (persistent_ == persistent) return;
    persistent_ = persistent;
    if (persistent) {
        if (auto status = writeLocked(); !status)
            LOG_ERROR("pasteboard {}: {}", name_, status.error().description());
    } else {
        (void)base::removeFileAndSpare(filePath());
    }
}

std::optional<base::Data> Pasteboard::dataForType(std::string_view type) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(type);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
    return named(kGeneralName, true);
}

base::Status Pasteboard::setItems(std::vector<Item> items) {
    std::lock_guard lock(mutex_);
    items_.clear();
    for (const auto& item : items) items_.emplace(item.type, item.data);
    ordered_ = std::move(items);
    if (!persistent_) return {};
    auto status = writeLocked();
    if (!status) LOG_ERROR("pasteboard {}: {}", name_, status.error().description());
    return status;
}

std::vector<Pasteboard::Item> Pasteboard::items() const {
    std::lock_guard lock(mutex_);
    if (!ordered_.empty()) return ordered_;
    std::vector<Item> out;
    for (const auto& [type, bytes] : items_) out.push_back({type, bytes});
    return out;
}

base::Status Pasteboard::setData(const base::Data& data, std::string_view type) {
    std::lock_guard lock(mutex_);
    ordered_.clear();
    items_[std::string(type)] = data;
    if (!persistent_) return {};
    auto status = writeLocked();
    if (!status) LOG_ERROR("pasteboard {}: {}", name_, status.error().description());
    return status;
}

// The file is a binary property list: a dictionary from type to data. It is not synced: a board
// lost to a system crash reads as empty, as a clipboard kept in memory would be after one. A board
// can change at every launch, so the file is swapped with its spare. The folder is closed to
// others only when it is the user's own folder; another user's folder, or another user's file, is
// left as it is, and the board is kept in memory only.
base::Status Pasteboard::writeLocked() const {
    auto folder = storageFolder();
    BASE_TRY(base::files::createDirectories(folder));
    (void)base::files::restrictToOwner(folder, 0700, base::files::EntryKind::Folder);
    base::Dictionary record;
    for (const auto& [type, bytes] : items_) record[type] = base::Value(bytes);
    auto bytes = BASE_TRY(base::toBinaryPlist(base::Value(std::move(record))));
    if (bytes.size() > kMaxFileBytes)
        return base::Error::withDescription(
            base::kBaseErrorDomain, base::kFileTooLargeError,
            "its items are larger than a pasteboard file holds; they are kept in memory only");
    // Bytes other than the file's last known ones are written without reading the file first.
    auto status = fileBytes_ && *fileBytes_ != bytes
                      ? base::writeFileAtomically(filePath(), bytes, 0600, base::FileSync::Unsynced,
                                                  base::FileSlot::Spare)
                      : base::updateFileAtomically(filePath(), bytes, 0600,
                                                   base::FileSync::Unsynced, base::FileSlot::Spare);
    if (status)
        fileBytes_ = std::move(bytes);
    else
        fileBytes_.reset();
    return status;
}

// Another program can write this file: only data items are taken, anything else is dropped.
// Read under the file's lock: another program may be rewriting it as its spare. A file that is
// not the user's own, or larger than a board holds, is not read: the board starts empty.
void Pasteboard::loadLocked() {
    auto bytes =
        base::readFile(filePath(), base::FileLock::Shared, base::FileLinks::Refuse, kMaxFileBytes);
    if (!bytes) {
        LOG_WARNING("pasteboard {}: cannot read its file: {}", name_, bytes.error().description());
        return;
    }
    fileBytes_ = *bytes;
    auto parsed = base::parsePlist(*bytes);
    const base::Dictionary* record = parsed ? parsed->getDictionary() : nullptr;
    if (!record) {
        LOG_WARNING("pasteboard {}: its file is not a pasteboard record; starting empty", name_);
        return;
    }
    for (const auto& [type, value] : *record) {
        if (const auto* data = value.getData()) items_[type] = *data;
    }
}

}  // namespace svc

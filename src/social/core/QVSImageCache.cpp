#include "social/core/QVSImageCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"

namespace {

// The cache names each picture by the SHA-256 of its address, in hex.
bool isCachedPictureName(const std::string& name) {
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::shared_ptr<QVSImageCache> QVSImageCache::shared() {
    static base::SharedSlot<QVSImageCache> slot;
    return slot.get();
}

QVSImageCache::QVSImageCache() : queue_(std::make_unique<base::OperationQueue>()) {
    queue_->setMaxConcurrentOperationCount(1);
}

QVSImageCache::~QVSImageCache() = default;

std::string QVSImageCache::folder() {
    return base::files::join(base::files::cachesPath(), "QVSocial/images");
}

void QVSImageCache::noteUsed(const std::string& path) {
    {
        std::lock_guard lock(usedMutex_);
        if (!used_.insert(path).second) return;
    }
    // Its time is what the trim orders by; a file gone meanwhile is nothing to mark.
    queue_->addOperation(
        [path] { (void)::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW); });
}

void QVSImageCache::noteWritten(std::uint64_t bytes) {
    BASE_DCHECK_MAIN_THREAD();
    if (knownBytes_) {
        *knownBytes_ += bytes;
        if (*knownBytes_ <= capacity_) return;
    }
    // The first write of a run measures the folder: a trim, which finds out what it holds.
    scheduleTrim();
}

void QVSImageCache::scheduleTrim() {
    if (trimScheduled_) {
        trimAgain_ = true;
        return;
    }
    trimScheduled_ = true;
    std::weak_ptr<QVSImageCache> weak = weak_from_this();
    queue_->addOperation([weak, folder = folder(), capacity = capacity_] {
        const std::uint64_t left = trimFolder(folder, capacity);
        base::postToMain([weak, left] {
            if (auto me = weak.lock()) me->trimmed(left);
        });
    });
}

void QVSImageCache::trimmed(std::uint64_t bytesLeft) {
    trimScheduled_ = false;
    knownBytes_ = bytesLeft;
    // Pictures written while it ran may have taken the folder past its bound again.
    if (std::exchange(trimAgain_, false)) scheduleTrim();
}

bool QVSImageCache::isTrimming() const {
    return trimScheduled_;
}

std::uint64_t QVSImageCache::trimFolder(const std::string& folder, std::uint64_t capacity) {
    struct Entry {
        std::filesystem::file_time_type time;
        std::string name;
        std::uint64_t size;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    std::error_code ec;
    // A link in the folder's place leads out of the home: nothing there is the cache's to remove.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Only the cache's own files: a link, a folder or a temporary is left as it is.
        const auto status = entry.symlink_status(ec);
        if (ec || !std::filesystem::is_regular_file(status)) continue;
        std::string name = entry.path().filename().string();
        if (!isCachedPictureName(name)) continue;
        const std::uint64_t size = entry.file_size(ec);
        if (ec) continue;
        const auto time = entry.last_write_time(ec);
        if (ec) continue;
        total += size;
        entries.push_back({time, std::move(name), size});
    }
    if (total <= capacity) return total;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time < b.time : a.name < b.name;
    });
    std::size_t removed = 0;
    for (const auto& entry : entries) {
        if (total <= capacity) break;
        if (base::files::remove(base::files::join(folder, entry.name)).ok()) {
            total -= entry.size;
            ++removed;
        }
    }
    LOG_INFO("social: the picture cache let go of {} pictures, {} bytes kept", removed, total);
    return total;
}

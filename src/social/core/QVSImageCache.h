#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace base {
class OperationQueue;
}

// The social pictures kept on disk (Caches/QVSocial/images, one file a picture): bounded by
// size, the least recently used going first, as the URL cache's disk store is. A picture found
// there is marked used (its file's time moved to now, once a run); writes that may take the
// folder past its bound have it trimmed on a worker, never on the main loop.
class QVSImageCache : public std::enable_shared_from_this<QVSImageCache> {
  public:
    static constexpr std::uint64_t kDefaultCapacity = 32 * 1024 * 1024;

    static std::shared_ptr<QVSImageCache> shared();
    QVSImageCache();
    ~QVSImageCache();  // waits for a trim that has started

    std::uint64_t capacity() const { return capacity_; }
    void setCapacity(std::uint64_t bytes) { capacity_ = bytes; }
    // Main thread.
    static std::string folder();

    // A picture was read from the cache. Any thread.
    void noteUsed(const std::string& path);
    // A picture of `bytes` was written. Main thread.
    void noteWritten(std::uint64_t bytes);
    // Trims the folder to the capacity now, on the calling thread: the oldest files first (by
    // their times); files of other names (temporaries) are left. The bytes left.
    static std::uint64_t trimFolder(const std::string& folder, std::uint64_t capacity);
    // Whether a trim waits or runs (tests wait for it to end).
    bool isTrimming() const;

  private:
    void scheduleTrim();
    void trimmed(std::uint64_t bytesLeft);

    std::uint64_t capacity_ = kDefaultCapacity;
    // The folder's bytes as of the last trim plus what was written since; none before the first
    // trim of the run has measured it.
    std::optional<std::uint64_t> knownBytes_;
    bool trimScheduled_ = false;
    bool trimAgain_ = false;
    mutable std::mutex usedMutex_;
    std::set<std::string> used_;  // the files marked this run
    std::unique_ptr<base::OperationQueue> queue_;
};

#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace net {

// Replies to GET requests kept in memory and on disk, keyed by address. Each store has a
// capacity in bytes and evicts the least recently used entries beyond it; an entry larger
// than a twentieth of a capacity is not kept there. Thread-safe.
class URLCache {
  public:
    static constexpr std::uint64_t kDefaultMemoryCapacity = 4 * 1024 * 1024;
    static constexpr std::uint64_t kDefaultDiskCapacity = 32 * 1024 * 1024;
    static constexpr const char* kDefaultDiskPath = "app_cache";

    // A relative `diskPath` lies in the Caches folder; an empty one keeps nothing on disk.
    URLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, const std::string& diskPath);

    // The cache the HTTP client uses unless told otherwise; created with the defaults above.
    static std::shared_ptr<URLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<URLCache> cache);

    std::optional<HttpResponse> cachedResponseForRequest(const HttpRequest& request);
    void storeCachedResponse(const HttpResponse& response, const HttpRequest& request);
    void removeCachedResponseForRequest(const HttpRequest& request);
    void removeAllCachedResponses();

    std::uint64_t memoryCapacity() const { return memoryCapacity_; }
    std::uint64_t diskCapacity() const { return diskCapacity_; }
    std::uint64_t currentMemoryUsage() const;
    std::uint64_t currentDiskUsage() const;
    const std::string& diskPath() const { return diskPath_; }

    // Whether a reply of `bytes` bytes would be kept at all.
    bool accepts(std::uint64_t bytes) const;

  private:
    struct MemoryEntry {
        HttpResponse response;
        std::uint64_t cost = 0;
    };
    static std::string keyFor(const HttpRequest& request);
    std::string fileFor(const std::string& key) const;
    void dropMemoryLocked(const std::string& key);
    void dropDiskLocked(const std::string& name);
    void trimMemoryLocked();
    void loadDiskIndexLocked();
    void trimDiskLocked();

    std::uint64_t memoryCapacity_;
    std::uint64_t diskCapacity_;
    std::string diskPath_;

    mutable std::mutex mutex_;
    std::map<std::string, MemoryEntry> memory_;
    std::list<std::string> memoryOrder_;  // most recent first
    std::uint64_t memoryUsage_ = 0;
    bool diskIndexLoaded_ = false;
    std::map<std::string, std::uint64_t> diskSizes_;  // file name -> bytes
    std::list<std::string> diskOrder_;                // most recent first
    std::uint64_t diskUsage_ = 0;
};

}  // namespace net

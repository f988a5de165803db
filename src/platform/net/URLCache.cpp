/*
 * Keeps responses to GET requests in memory and, when a folder is set, as one file each on disk. A
 * lookup tries memory first and then the disk; a store writes to both where the size limits allow.
 * Each level pairs a map and a byte count with an order list, latest used at the front, and
 * trimming drops from its back until the count fits. One mutex guards both levels, and the helpers
 * ending in Locked expect the caller to hold it. The disk index is read from the folder when first
 * needed.
 */
#include "platform/net/URLCache.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/base/AtomicFile.h"
#include "platform/base/Digest.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"

namespace net {

namespace {

// Change this together with the layout in encode(): files with another mark are then refused by
// decode() and dropped at their next lookup.
constexpr std::string_view kMagic = "CVURLC1\n";

base::SharedSlot<URLCache>& sharedSlot() {
    static base::SharedSlot<URLCache> slot([] {
        return std::make_shared<URLCache>(URLCache::kDefaultMemoryCapacity,
                                          URLCache::kDefaultDiskCapacity,
                                          URLCache::kDefaultDiskPath);
    });
    return slot;
}

std::string sha256Hex(const std::string& text) {
    return base::text::hexEncode(base::sha256(text));
}

// Eight bytes in the machine's own byte order. With putString, "ab" takes ten bytes: the length 2,
// then the two characters.
void putU64(std::string& out, std::uint64_t v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void putString(std::string& out, const std::string& s) {
    putU64(out, s.size());
    out += s;
}

// Reads what putU64 / putString wrote; every read checks the bounds, so a damaged file is
// refused rather than trusted.
struct Reader {
    std::string_view data;
    // Stays false after the first failed read, so decode() can read several fields in a row and
    // check once.
    bool ok = true;
    std::uint64_t u64() {
        if (data.size() < 8) {
            ok = false;
            return 0;
        }
        std::uint64_t v;
        std::memcpy(&v, data.data(), 8);
        data.remove_prefix(8);
        return v;
    }
    std::string string() {
        std::uint64_t n = u64();
        if (!ok || n > data.size()) {
            ok = false;
            return {};
        }
        std::string s(data.substr(0, n));
        data.remove_prefix(n);
        return s;
    }
};

std::string encode(const std::string& key, const HttpResponse& r) {
    std::string out(kMagic);
    putString(out, key);
    putString(out, r.url);
    // Widened with its sign, so a negative number survives the trip: -1 is written as 64 one bits,
    // and the casts in decode() turn it back into -1.
    putU64(out, std::uint64_t(std::int64_t(r.statusCode)));
    putU64(out, std::uint64_t(r.expectedContentLength));
    putU64(out, r.headers.size());
    for (const auto& [k, v] : r.headers) {
        putString(out, k);
        putString(out, v);
    }
    putString(out, r.body);
    return out;
}

std::optional<HttpResponse> decode(const std::string& key, std::string_view bytes) {
    if (!bytes.starts_with(kMagic)) return std::nullopt;
    Reader in{bytes.substr(kMagic.size())};
    // The key stored in the file must match too; the file name alone is not taken as proof that
    // the entry belongs to this request.
    if (in.string() != key || !in.ok) return std::nullopt;
    HttpResponse r;
    r.url = in.string();
    r.statusCode = int(std::int64_t(in.u64()));
    r.expectedContentLength = std::int64_t(in.u64());
    std::uint64_t count = in.u64();
    // Testing in.ok on each round ends the loop once the data runs out. Without it, a damaged
    // count could append empty headers until memory is gone.
    for (std::uint64_t i = 0; in.ok && i < count; ++i) {
        // Two statements, because the order in which function arguments are evaluated is not
        // fixed, and the name precedes the value in the file.
        std::string k = in.string();
        std::string v = in.string();
        r.headers.emplace_back(std::move(k), std::move(v));
    }
    r.body = in.string();
    if (!in.ok) return std::nullopt;
    r.receivedBytes = r.body.size();
    return r;
}

}  // namespace

URLCache::URLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity,
                   const std::string& diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity) {
    // An empty path leaves diskPath_ empty, which turns the disk level off. A relative one is
    // placed under the caches folder.
    if (!diskPath.empty())
        diskPath_ = diskPath.front() == '/'
                        ? diskPath
                        : base::files::join(base::files::cachesPath(), diskPath);
}

std::shared_ptr<URLCache> URLCache::sharedURLCache() {
    return sharedSlot().get();
}

void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache) {
    sharedSlot().set(std::move(cache));
}

// Only the URL tells entries apart. Removal does not check the method, so removing with a POST
// request drops the GET entry of that URL.
std::string URLCache::keyFor(const HttpRequest& request) {
    return "GET " + request.url();
}

// The hash gives a name of fixed length without slashes, whatever the URL holds.
std::string URLCache::fileFor(const std::string& key) const {
    return diskPath_ + "/" + sha256Hex(key);
}

bool URLCache::accepts(std::uint64_t bytes) const {
    return bytes <= memoryCapacity_ / 20 || (!diskPath_.empty() && bytes <= diskCapacity_ / 20);
}

void URLCache::dropMemoryLocked(const std::string& key) {
    auto it = memory_.find(key);
    if (it == memory_.end()) return;
    memoryUsage_ -= it->second.cost;
    memory_.erase(it);
    // Comes last because key may refer to an element of this very list, as it does when called
    // from trimMemoryLocked().
    memoryOrder_.remove(key);
}

void URLCache::dropDiskLocked(const std::string& name) {
    auto it = diskSizes_.find(name);
    if (it == diskSizes_.end()) return;
    // With an error code the removal does not throw, and a file already gone counts as no error.
    std::error_code ec;
    std::filesystem::remove(diskPath_ + "/" + name, ec);
    diskUsage_ -= it->second;
    diskSizes_.erase(it);
    diskOrder_.remove(name);
}

std::optional<HttpResponse> URLCache::cachedResponseForRequest(const HttpRequest& request) {
    if (request.method() != "GET") return std::nullopt;
    std::string key = keyFor(request);
    std::lock_guard lock(mutex_);
    if (auto it = memory_.find(key); it != memory_.end()) {
        memoryOrder_.remove(key);
        memoryOrder_.push_front(key);
        HttpResponse r = it->second.response;
        r.fromCache = true;
        return r;
    }
    if (diskPath_.empty()) return std::nullopt;
    loadDiskIndexLocked();
    std::string file = fileFor(key);
    std::string name = base::files::lastPathComponent(file);
    if (!diskSizes_.count(name)) return std::nullopt;
    // Stored only up to a twentieth of the capacity (with its header): nothing larger is read.
    auto bytes = base::readFile(file, base::FileLock::None, base::FileLinks::Refuse,
                                diskCapacity_ / 20 + (64 << 10));
    std::optional<HttpResponse> r;
    if (bytes)
        r = decode(key,
                   std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!r) {
        LOG_WARNING("dropping unreadable cache entry {}", file);
        dropDiskLocked(name);
        return std::nullopt;
    }
    // A disk hit moves up in the order but is not copied into memory, so the next lookup reads the
    // file again.
    diskOrder_.remove(name);
    diskOrder_.push_front(name);
    r->fromCache = true;
    return r;
}

void URLCache::storeCachedResponse(const HttpResponse& response, const HttpRequest& request) {
    if (request.method() != "GET") return;
    std::string key = keyFor(request);
    HttpResponse copy = response;
    copy.fromCache = false;
    // A body of 10,000 bytes, a key of 40 and headers of 300 cost 10,596, which needs a memory
    // capacity of at least 211,920 to be kept there.
    std::uint64_t cost = copy.body.size() + key.size() + 256;
    for (const auto& [k, v] : copy.headers) cost += k.size() + v.size();

    std::lock_guard lock(mutex_);
    // Done before the size check, so that a new response too large for memory does not leave the
    // old one there.
    dropMemoryLocked(key);
    if (cost <= memoryCapacity_ / 20) {
        memory_[key] = MemoryEntry{copy, cost};
        memoryOrder_.push_front(key);
        memoryUsage_ += cost;
        trimMemoryLocked();
    }
    if (diskPath_.empty() || cost > diskCapacity_ / 20) return;
    // Must run before the new file is written; a later scan would find that file and count it a
    // second time.
    loadDiskIndexLocked();
    if (!base::files::createDirectories(diskPath_)) return;
    std::string file = fileFor(key);
    std::string name = base::files::lastPathComponent(file);
    std::string bytes = encode(key, copy);
    // Takes the old file's size off the usage. After the write it would delete the new file
    // instead.
    dropDiskLocked(name);
    if (!base::writeFileAtomically(file, bytes)) return;
    // Counts the encoded size, not the cost, to agree with the file sizes a folder scan adds up.
    diskSizes_[name] = bytes.size();
    diskUsage_ += bytes.size();
    diskOrder_.push_front(name);
    trimDiskLocked();
}

void URLCache::removeCachedResponseForRequest(const HttpRequest& request) {
    std::string key = keyFor(request);
    std::lock_guard lock(mutex_);
    dropMemoryLocked(key);
    if (diskPath_.empty()) return;
    loadDiskIndexLocked();
    dropDiskLocked(base::files::lastPathComponent(fileFor(key)));
}

void URLCache::removeAllCachedResponses() {
    std::lock_guard lock(mutex_);
    memory_.clear();
    memoryOrder_.clear();
    memoryUsage_ = 0;
    if (diskPath_.empty()) return;
    // What could not be removed (files logs it) is read back into the index on the next use.
    bool removed = base::files::removeAll(diskPath_).ok();
    diskSizes_.clear();
    diskOrder_.clear();
    diskUsage_ = 0;
    // After a full removal the empty index is already correct, so no scan is needed.
    diskIndexLoaded_ = removed;
}

std::uint64_t URLCache::currentMemoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

std::uint64_t URLCache::currentDiskUsage() const {
    std::lock_guard lock(mutex_);
    const_cast<URLCache*>(this)->loadDiskIndexLocked();
    return diskUsage_;
}

// With a capacity of 100,000 and 104,000 in use, dropping the oldest entries of 3,000 and 2,000
// leaves 99,000 and stops.
void URLCache::trimMemoryLocked() {
    while (memoryUsage_ > memoryCapacity_ && !memoryOrder_.empty())
        dropMemoryLocked(memoryOrder_.back());
}

// The disk index is the folder itself: file sizes, most recently written first.
void URLCache::loadDiskIndexLocked() {
    if (diskIndexLoaded_) return;
    // Set before the scan, so a folder that does not exist yet gives an empty index and is not
    // scanned again at each call.
    diskIndexLoaded_ = true;
    std::error_code ec;
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(diskPath_, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string name = entry.path().filename().string();
        if (name.size() != 64) continue;  // temporaries and strangers
        std::uint64_t size = entry.file_size(ec);
        diskSizes_[name] = size;
        diskUsage_ += size;
        files.emplace_back(entry.last_write_time(ec), name);
    }
    // Puts the oldest file at the back, where trimming starts. Lookups do not change a file's
    // write time, so their effect on the order lasts only as long as this index.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [time, name] : files) diskOrder_.push_back(name);
}

void URLCache::trimDiskLocked() {
    while (diskUsage_ > diskCapacity_ && !diskOrder_.empty()) dropDiskLocked(diskOrder_.back());
}

}  // namespace net

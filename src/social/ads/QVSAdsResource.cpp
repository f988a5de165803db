/*
 * Downloads files into the Caches folder through one shared queue, and parses the URLs and names
 * that decide where a file lands. A job passes from download to pump, which starts it when a slot
 * is free; start fetches into a temporary file and moves it into place, and finish frees the slot,
 * reports the outcome and pumps again. The queue's counters are plain values without a lock, so
 * calls and replies must stay on one thread.
 */
#include "social/ads/QVSAdsResource.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLError.h"
#include "social/core/QVSAppManager.h"

namespace {

// Returns the rest of the URL from the first slash after "://", query and fragment included. The
// search starts three characters on, so the scheme's own slashes are not matched. Empty without a
// scheme or such a slash.
std::string_view afterAuthority(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    auto slash = url.find('/', scheme + 3);
    return slash == std::string_view::npos ? std::string_view() : url.substr(slash);
}

// The part after the scheme is cut at the first "/", "?" or "#" before "@" is looked for, so an
// "@" in a path or query is not taken for the end of the user part. After the scheme, "u@h:80/a"
// gives "h:80".
std::string_view authority(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    auto at = rest.rfind('@');
    if (at != std::string_view::npos) rest = rest.substr(at + 1);
    return rest;
}

int nextDownload = 0;

constexpr std::string_view kPartPrefix = "ads-";
constexpr std::string_view kPartSuffix = ".part";

struct Job {
    std::string url;
    std::string name;
    std::uint64_t maxBytes = 0;
    QVSAdsResource::Completion completion;
};

// The one queue of the ads downloads; emptied with the shared objects.
struct DownloadQueue {
    std::deque<Job> waiting;
    std::size_t running = 0;
};

std::shared_ptr<DownloadQueue> downloadQueue() {
    static base::SharedSlot<DownloadQueue> slot;
    return slot.get();
}

void start(Job job, const std::string& target);

void pump() {
    auto queue = downloadQueue();
    // The limit is read again on each turn, and running is raised before start, so a job counts
    // against the limit from the moment it is handed over.
    while (queue->running < QVSAdsResource::kMaxRunningDownloads && !queue->waiting.empty()) {
        Job job = std::move(queue->waiting.front());
        queue->waiting.pop_front();
        // Built before the job is moved away. It has a value because download refuses names
        // without a content path before queueing them.
        auto target = QVSAdsResource::contentPath(job.name);
        ++queue->running;
        start(std::move(job), *target);
    }
}

void finish(const std::weak_ptr<DownloadQueue>& owner, const QVSAdsResource::Completion& completion,
            bool ok, const std::optional<base::Error>& error) {
    auto queue = owner.lock();
    if (!queue) return;  // the shared objects were reset: nobody waits for it
    // The slot is freed before the completion runs, so a completion that queues another download,
    // or reads the counts, no longer sees this one as running.
    --queue->running;
    completion(ok, error);
    pump();
}

void start(Job job, const std::string& target) {
    (void)base::files::createDirectories(base::files::tmpPath());
    // The running number keeps two downloads of the same name apart: the first two of "a.png"
    // would write "ads-1-a.png.part" and "ads-2-a.png.part".
    std::string temporary = base::files::join(
        base::files::tmpPath(), std::string(kPartPrefix) + std::to_string(++nextDownload) + "-" +
                                    job.name + std::string(kPartSuffix));
    (void)std::remove(temporary.c_str());
    net::HttpRequest request(job.url);
    request.setHTTPShouldHandleCookies(false);
    request.setDownloadPath(temporary);
    request.setMaxReplyBytes(job.maxBytes);
    // Held weakly so that a reply arriving after a reset finds its own queue gone, instead of
    // lowering the running count of the new one.
    std::weak_ptr<DownloadQueue> owner = downloadQueue();
    auto done = [owner, completion = std::move(job.completion)](
                    bool ok, const std::optional<base::Error>& error) {
        finish(owner, completion, ok, error);
    };
    auto client = QVSAppManager::manager()->httpClient();
    client->send(std::move(request), [temporary, target, done = std::move(done)](
                                         const net::HttpResponse& response,
                                         const std::optional<base::Error>& error) {
        if (error) {
            (void)std::remove(temporary.c_str());
            done(false, error);
            return;
        }
        // A missing file counts as size 0. With 1000 bytes announced and 600 on disk the download
        // fails; a negative length means none was announced, so the size is not compared. The
        // separate existence check catches a missing file when the length is 0 or unknown.
        auto size = base::files::fileSize(temporary).value_or(0);
        bool whole = response.expectedContentLength < 0 ||
                     std::uint64_t(response.expectedContentLength) == size;
        if (!whole || !base::files::exists(temporary)) {
            (void)std::remove(temporary.c_str());
            done(false, base::Error(net::kURLErrorDomain, net::kURLErrorNetworkConnectionLost, {}));
            return;
        }
        // Replaces an old or unreadable file in one step.
        if (auto moved = base::files::moveIntoPlace(temporary, target); !moved) {
            LOG_ERROR("ads: download not moved into place: {}", target);
            (void)std::remove(temporary.c_str());
            done(false, moved.error());
            return;
        }
        done(true, std::nullopt);
    });
}

}  // namespace

std::string QVSAdsResource::resourceDirectory() {
    return base::files::cachesPath();
}

// Without a slash a name cannot lead into another folder, and refusing a leading dot rules out
// "..". So "o12_i.png" passes, while "../a" and "a/b" do not.
bool QVSAdsResource::isValidName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

std::optional<std::string> QVSAdsResource::contentPath(const std::optional<std::string>& name) {
    if (!name || !isValidName(*name)) return std::nullopt;
    return base::files::join(resourceDirectory(), *name);
}

std::string QVSAdsResource::urlLastPathComponent(std::string_view url) {
    std::string_view path = afterAuthority(url);
    // The query goes first, since it may hold slashes of its own: "/a/b.png?r=/c" gives "b.png". A
    // path ending in a slash gives "".
    path = path.substr(0, path.find_first_of("?#"));
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> QVSAdsResource::urlPathExtension(std::string_view url) {
    std::string last = urlLastPathComponent(url);
    auto dot = last.rfind('.');
    // Only the last dot counts, so "a.tar.gz" gives "gz". A component without a dot gives an empty
    // extension, which is still a value and differs from none.
    std::string ext = dot == std::string::npos ? std::string() : last.substr(dot + 1);
    if (ext.size() > 10) return std::nullopt;
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    return ext;
}

std::string QVSAdsResource::urlHost(std::string_view url) {
    if (!base::text::startsWith(url, "http://", true) &&
        !base::text::startsWith(url, "https://", true))
        return {};
    std::string_view host = authority(url);
    // A bracketed IPv6 host contains colons, so it is cut after "]" rather than at the first
    // colon: "[::1]:80" becomes "[::1]", while "h:80" becomes "h".
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        host = close == std::string_view::npos ? host : host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return base::text::asciiLowercase(host);
}

bool QVSAdsResource::isHttpsURL(std::string_view url) {
    // The prefix alone is not enough: a URL with nothing between the scheme and the path has an
    // empty host and is refused.
    return base::text::startsWith(url, "https://", true) && !urlHost(url).empty();
}

std::uint64_t QVSAdsResource::maxBytesForName(std::string_view name) {
    // Lower-casing makes "A.PNG" count as a picture; a name without a dot matches no picture type
    // and gets the page cap.
    auto dot = name.rfind('.');
    std::string ext = base::text::asciiLowercase(
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    for (const char* picture : {"png", "jpg", "jpeg", "gif", "webp"})
        if (ext == picture) return kMaxPictureBytes;
    return kMaxPageBytes;
}

void QVSAdsResource::download(const std::string& url, const std::string& name,
                              std::uint64_t maxBytes, Completion completion) {
    // A bad name is reported inside this call, before anything is queued, so the completion may
    // run before download returns.
    if (!contentPath(name)) {
        completion(false, base::Error(net::kURLErrorDomain, net::kURLErrorBadURL, {}));
        return;
    }
    downloadQueue()->waiting.push_back({url, name, maxBytes, std::move(completion)});
    pump();
}

std::size_t QVSAdsResource::pendingDownloads() {
    auto queue = downloadQueue();
    return queue->waiting.size() + queue->running;
}

std::size_t QVSAdsResource::runningDownloads() {
    return downloadQueue()->running;
}

void QVSAdsResource::removePartialDownloads() {
    for (const auto& name : base::files::list(base::files::tmpPath())) {
        // Both ends must match, so other files in the temporary folder are left alone. Running
        // downloads use the same pattern, so this must not run while any are in progress.
        if (!base::text::startsWith(name, kPartPrefix) || !name.ends_with(kPartSuffix)) continue;
        auto removed = base::files::remove(base::files::join(base::files::tmpPath(), name));
        if (!removed.ok()) LOG_WARNING("ads: partial download not removed: {}", name);
    }
}

void QVSAdsResource::remove(const std::optional<std::string>& name, const char* what) {
    auto path = contentPath(name);
    // An invalid name or a missing file is not an error, so callers can remove without checking
    // first.
    if (!path || !base::files::exists(*path)) return;
    auto removed = base::files::remove(*path);
    if (!removed.ok()) LOG_ERROR("{} delete error: {}", what, removed.error().description());
}

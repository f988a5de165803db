#include "platform/net/HttpClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WorkInFlight.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/LibCurl.h"
#include "platform/net/LibSsl.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/TrustStore.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLError.h"
#include "platform/net/URLParts.h"

namespace net {

namespace {

// Seconds a kept connection may have been idle and still carry a request (below the idle
// time-out of common servers).
constexpr long kMaxIdleConnectionSeconds = 4;

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const URLParts& a, const URLParts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool sameOrigin(const std::string& a, const std::string& b) {
    auto from = URLParts::parse(a);
    auto to = URLParts::parse(b);
    return from && to && sameOrigin(*from, *to);
}

// Holds the hop that follows `before` to the rules, or refuses it: never from https down to
// http; a hop to another origin carries no body and no credential (the jar gives that origin
// its own cookies), and a 307 or 308 that would have to send the body there is refused.
std::optional<base::Error> secureHop(const HttpResponse& redirect, const HttpRequest& before,
                                     HttpRequest& next) {
    auto refuse = [&](std::int64_t code, const char* why) {
        base::Error e = urlError(code, why, redirect.url);
        e.userInfo()[kStatusCodeKey] = redirect.statusCode;
        return e;
    };
    auto from = URLParts::parse(redirect.url);
    auto to = URLParts::parse(next.url());
    if (!from || !to) return refuse(kURLErrorBadURL, "The redirect address is not valid.");
    if (from->scheme == "https" && to->scheme != "https")
        return refuse(kURLErrorSecureConnectionRequired,
                      "A redirect from https to http is not followed.");
    if (sameOrigin(*from, *to)) return std::nullopt;
    bool keepsBody = redirect.statusCode == 307 || redirect.statusCode == 308;
    bool sendsBody =
        before.method() != "GET" && before.method() != "HEAD" && !before.body().empty();
    if (keepsBody && sendsBody)
        return refuse(kURLErrorBadServerResponse,
                      "A redirect that would send the body to another origin is not followed.");
    next.removeCredentialsAndBody();
    return std::nullopt;
}

bool isToken(const std::string& method) {
    if (method.empty()) return false;
    for (unsigned char c : method)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

base::Error errorForCurl(CURLcode code, const char* detail, const std::string& url) {
    std::int64_t mapped = kURLErrorUnknown;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            mapped = kURLErrorTimedOut;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            mapped = kURLErrorCannotFindHost;
            break;
        case CURLE_COULDNT_CONNECT:
            mapped = kURLErrorCannotConnectToHost;
            break;
        case CURLE_URL_MALFORMAT:
            mapped = kURLErrorBadURL;
            break;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            mapped = kURLErrorNetworkConnectionLost;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
            mapped = kURLErrorServerCertificateUntrusted;
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
            mapped = kURLErrorSecureConnectionFailed;
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:  // the scheme was checked before: the server spoke no HTTP
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            mapped = kURLErrorBadServerResponse;
            break;
        case CURLE_BAD_CONTENT_ENCODING:
            mapped = kURLErrorCannotDecodeContentData;
            break;
        default:
            break;
    }
    std::string text = (detail && *detail) ? detail : detail::curl().curl_easy_strerror(code);
    base::Error e = urlError(mapped, text, url);
    e.userInfo()["curlCode"] = int(code);
    return e;
}

// Gives a TLS context libcurl makes the trusted certificates of the CA file it is handed.
CURLcode useTrustStore(CURL*, void* context, void* caFile) {
    X509_STORE* store = detail::trustStore(*static_cast<const std::string*>(caFile));
    if (!store) return CURLE_SSL_CACERT_BADFILE;
    detail::libssl().SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), store);
    base::libcrypto().X509_STORE_free(store);
    return CURLE_OK;
}

}  // namespace

// One hop of a request, owned by the network thread while it runs. It holds no callbacks, so
// it may end on either thread.
struct Transfer {
    std::uint64_t id = 0;
    std::weak_ptr<HttpTask::Owner> owner;
    CURL* easy = nullptr;
    std::string caFile;  // the trusted certificates' file; empty for the system's
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    std::string requestBody;
    std::string url;
    // What the easy handle is made from on the network thread: the main thread prepares a hop
    // without libcurl, so hops sent while it loads start there as soon as it is in.
    bool checkAddress = false;  // a task's first hop: only http and https addresses go out
    bool cacheOnly = false;     // a cached reply was asked for and none is kept
    std::string downloadPath;
    bool appendToFile = false;
    std::string method;
    std::vector<std::string> headerLines;
    std::vector<std::string> resolveEntries;
    std::shared_ptr<CookieStorage> cookies;  // its cookies for the address go with the hop
    char errorText[CURL_ERROR_SIZE] = {};

    long status = 0;
    HeaderList replyHeaders;
    std::string effectiveUrl;
    std::string body;
    int fd = -1;
    std::uint64_t received = 0;
    std::int64_t expected = -1;
    std::uint64_t maxBytes = 0;
    bool discardBody = false;
    bool keepCacheCopy = false;
    std::uint64_t cacheLimit = 0;
    std::string cacheCopy;
    bool wantProgress = false;
    bool wantUploadProgress = false;
    std::uint64_t lastProgress = 0;
    curl_off_t lastUpload = -1;
    std::optional<base::Error> abortError;
    CURLcode result = CURLE_OK;

    // The time-out: the longest stretch in which no byte went out or came in.
    double timeout = 0;
    std::uint64_t arrived = 0;    // header and body bytes, also of bodies not kept
    std::uint64_t discarded = 0;  // body bytes of a redirect, read past
    std::uint64_t lastMoved = 0;
    std::chrono::steady_clock::time_point lastMoveAt;
    // The lowest rate: at least `lowestRate` bytes a second over each window of `rateWindow`
    // seconds from the start, or the transfer ends as timed out.
    double lowestRate = 0;
    double rateWindow = 0;
    std::uint64_t movedAtWindowStart = 0;
    std::chrono::steady_clock::time_point windowStart;

    ~Transfer() {
        if (easy) detail::curl().curl_easy_cleanup(easy);
        if (headers) detail::curl().curl_slist_free_all(headers);
        if (resolve) detail::curl().curl_slist_free_all(resolve);
        if (fd >= 0) ::close(fd);
    }
};

struct HttpTask::Owner : std::enable_shared_from_this<HttpTask::Owner> {
    struct TaskState {
        HttpRequest current;
        HttpClient::Handlers handlers;
        int hops = 0;
        base::WorkInFlight inFlight;  // until the completion runs
    };

    // Main thread only.
    std::unordered_map<std::uint64_t, TaskState> tasks;
    std::uint64_t nextId = 1;
    std::shared_ptr<CookieStorage> cookies = CookieStorage::sharedHTTPCookieStorage();
    std::shared_ptr<URLCache> cache = URLCache::sharedURLCache();
    std::uint64_t maxMemoryBytes = HttpClient::kDefaultMaxMemoryReplyBytes;
    std::uint64_t maxFileBytes = HttpClient::kDefaultMaxFileReplyBytes;
    int maxRedirects = 16;
    double lowestRate = HttpClient::kDefaultLowestRate;
    double lowestRateWindow = HttpClient::kDefaultLowestRateWindow;

    // Shared with the network thread.
    std::mutex mutex;
    std::vector<std::shared_ptr<Transfer>> toAdd;
    std::vector<std::uint64_t> toCancel;
    bool stopping = false;
    CURLM* multi = nullptr;  // made by the network thread once libcurl is in
    std::thread worker;

    // Network thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;
    std::unordered_map<std::uint64_t, CURL*> activeById;

    Owner() {
        base::RunLoop::main();  // binds the main loop to this thread before the worker posts to it
        // The TLS library is set up here (without an exit handler of its own: see
        // base::libcrypto()). libcurl itself loads on the network thread and finds TLS set up.
        // libcrypto's table is filled here too: a dlopen or dlsym on this thread while the
        // network thread loads libcurl would wait for that whole load (the loader's lock).
        static const bool stopsAtExit = [] {
            detail::libssl().OPENSSL_init_ssl(0, nullptr);
            (void)base::libcrypto();
            return std::atexit(&Owner::stopAll) == 0;
        }();
        (void)stopsAtExit;
        {
            std::lock_guard lock(live().mutex);
            live().owners.push_back(this);
        }
    }

    // Main thread, once the owner is shared: the network thread loads libcurl (the first time
    // in the process) and then carries the transfers.
    void start() {
        worker = std::thread([this] { run(); });
    }

    ~Owner() {
        {
            std::lock_guard lock(live().mutex);
            auto& owners = live().owners;
            owners.erase(std::remove(owners.begin(), owners.end(), this), owners.end());
        }
        shutdown();
    }

    // The owners whose network threads run; never destroyed, as the exit handler reads it.
    struct Live {
        std::mutex mutex;
        std::vector<Owner*> owners;
    };
    static Live& live() {
        static auto* owners = new Live;
        return *owners;
    }
    static void stopAll() {
        std::vector<Owner*> owners;
        {
            std::lock_guard lock(live().mutex);
            owners = live().owners;
        }
        for (Owner* owner : owners) owner->shutdown(true);
    }

    // As the process ends, a transfer whose host's look-up still runs leaves that look-up to
    // finish alone: the exit waits for no name server.
    void shutdown(bool processEnding = false) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            stopping = true;
        }
        wake();
        // A load of libcurl under way is waited for: it cannot be stopped halfway.
        if (worker.joinable()) worker.join();
        for (auto& [easy, t] : active) {
            if (processEnding) detail::curl().curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
            detail::curl().curl_multi_remove_handle(multi, easy);
        }
        active.clear();
        activeById.clear();
        toAdd.clear();
        if (multi) detail::curl().curl_multi_cleanup(multi);
        multi = nullptr;
        tasks.clear();
    }

    // Wakes the network thread; before it has made its multi handle there is nothing to wake,
    // and it takes what was queued meanwhile as it starts.
    void wake() {
        CURLM* m = nullptr;
        {
            std::lock_guard lock(mutex);
            m = multi;
        }
        if (m) detail::curl().curl_multi_wakeup(m);
    }

    // ---- network thread ----

    void run() {
        CURLM* m = detail::curl().curl_multi_init();
        {
            std::lock_guard lock(mutex);
            multi = m;
            if (stopping) return;
        }
        // The trusted certificates are parsed here, once per process, rather than by whichever
        // TLS connection comes first (the main thread's, at a launch).
        if (X509_STORE* store = detail::trustStore(NetworkSettings::caFile()))
            base::libcrypto().X509_STORE_free(store);
        while (true) {
            std::vector<std::shared_ptr<Transfer>> adds;
            std::vector<std::uint64_t> cancels;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                adds.swap(toAdd);
                cancels.swap(toCancel);
            }
            for (auto& t : adds) {
                if (auto error = refusal(*t)) {
                    base::postToMain(base::bindWeak(
                        t->owner, [id = t->id, error = std::move(*error)](Owner& owner) {
                            owner.finishTask(id, HttpResponse{}, error);
                        }));
                    continue;
                }
                makeEasyHandle(*t);
                t->lastMoveAt = std::chrono::steady_clock::now();
                t->windowStart = t->lastMoveAt;
                active[t->easy] = t;
                activeById[t->id] = t->easy;
                detail::curl().curl_multi_add_handle(multi, t->easy);
            }
            for (auto id : cancels) {
                auto it = activeById.find(id);
                if (it == activeById.end()) continue;
                detail::curl().curl_multi_remove_handle(multi, it->second);
                active.erase(it->second);
                activeById.erase(it);
            }
            int running = 0;
            detail::curl().curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = detail::curl().curl_multi_info_read(multi, &left)) {
                if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result);
            }
            int waitMs = endStalledTransfers();
            detail::curl().curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
    }

    // Network thread: why the hop cannot go out, if it cannot; its download file is opened here.
    static std::optional<base::Error> refusal(Transfer& t) {
        if (t.checkAddress) {
            auto parts = URLParts::parse(t.url);
            if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
                bool otherScheme =
                    t.url.find("://") != std::string::npos && (!parts || !parts->scheme.empty());
                return urlError(otherScheme ? kURLErrorUnsupportedURL : kURLErrorBadURL,
                                "Only http and https addresses are fetched.", t.url);
            }
            if (t.cacheOnly)
                return urlError(kURLErrorResourceUnavailable, "No cached reply for this request.",
                                t.url);
        }
        if (!t.downloadPath.empty()) {
            auto opened = base::openFileForWriting(t.downloadPath, t.appendToFile
                                                                       ? base::FileWrite::Append
                                                                       : base::FileWrite::Truncate);
            t.fd = opened ? *opened : -1;
            if (t.fd < 0) {
                LOG_ERROR("cannot open download file {}", t.downloadPath);
                return urlError(kURLErrorCannotCreateFile, "Cannot create the download file.",
                                t.url);
            }
        }
        return std::nullopt;
    }

    // Network thread: the hop's easy handle, made once libcurl is in.
    static void makeEasyHandle(Transfer& t) {
        const detail::LibCurl& lib = detail::curl();
        CURL* e = lib.curl_easy_init();
        t.easy = e;
        lib.curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        lib.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        lib.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        lib.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        lib.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        lib.curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
        // A kept connection idle this long is not used again: servers close idle ones after a
        // few seconds (5 is common), and libcurl takes a TLS connection whose close has arrived
        // for a live one; a body sent into it fails ("Broken pipe") and is not sent again.
        lib.curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, kMaxIdleConnectionSeconds);
        lib.curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        // TLS: always verified, at least 1.2.
        lib.curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        lib.curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        lib.curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        // The trusted certificates come from the store shared by every TLS context, parsed once
        // per process; libcurl loads no file of its own (its cache is per handle).
        lib.curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
        lib.curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        lib.curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore);
        lib.curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t.caFile);
        for (const auto& entry : t.resolveEntries)
            t.resolve = lib.curl_slist_append(t.resolve, entry.c_str());
        if (t.resolve) lib.curl_easy_setopt(e, CURLOPT_RESOLVE, t.resolve);
        if (t.timeout > 0)
            lib.curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(t.timeout * 1000));

        const std::string& method = t.method;
        if (method == "GET") {
            lib.curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            lib.curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            if (method != "POST")
                lib.curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST,
                                     isToken(method) ? method.c_str() : "GET");
            if (method == "POST" || method == "PUT" || method == "PATCH" ||
                !t.requestBody.empty()) {
                lib.curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                     curl_off_t(t.requestBody.size()));
                lib.curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.requestBody.data());
            }
        }
        for (const auto& line : t.headerLines)
            t.headers = lib.curl_slist_append(t.headers, line.c_str());
        if (t.cookies) {
            std::string cookie = t.cookies->cookieHeaderForURL(t.url);
            if (!cookie.empty())
                t.headers = lib.curl_slist_append(t.headers, ("Cookie: " + cookie).c_str());
        }
        lib.curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

        lib.curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Owner::onHeader);
        lib.curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        lib.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Owner::onBody);
        lib.curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        if (t.wantUploadProgress) {
            lib.curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
            lib.curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Owner::onTransferInfo);
            lib.curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        }
    }

    // Ends the transfers that moved no byte for their whole time-out, or fewer than their
    // lowest rate asks over a window; the milliseconds until the next check (at most a second).
    int endStalledTransfers() {
        using namespace std::chrono;
        auto now = steady_clock::now();
        auto next = milliseconds(1000);
        std::vector<CURL*> stalled;
        for (auto& [easy, t] : active) {
            if (t->timeout <= 0 && t->rateWindow <= 0) continue;
            curl_off_t sent = 0;
            detail::curl().curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
            std::uint64_t moved = t->arrived + std::uint64_t(std::max<curl_off_t>(sent, 0));
            if (moved != t->lastMoved) {
                t->lastMoved = moved;
                t->lastMoveAt = now;
            }
            if (t->rateWindow > 0 && now >= t->windowStart + duration<double>(t->rateWindow)) {
                // A trickle keeps the time-out from running out: the window's bytes must add up.
                if (double(moved - t->movedAtWindowStart) < t->lowestRate * t->rateWindow) {
                    LOG_INFO("request {} moved {} bytes in {} s, below its lowest rate", t->id,
                             moved - t->movedAtWindowStart, t->rateWindow);
                    stalled.push_back(easy);
                    continue;
                }
                t->movedAtWindowStart = moved;
                t->windowStart = now;
            }
            if (t->rateWindow > 0) {
                auto untilWindowEnd = duration_cast<milliseconds>(
                    t->windowStart + duration<double>(t->rateWindow) - now);
                next = std::min(next, untilWindowEnd + milliseconds(1));
            }
            if (t->timeout <= 0) continue;
            auto left =
                duration_cast<milliseconds>(t->lastMoveAt + duration<double>(t->timeout) - now);
            if (left.count() <= 0)
                stalled.push_back(easy);
            else
                next = std::min(next, left + milliseconds(1));
        }
        for (CURL* easy : stalled) finish(easy, CURLE_OPERATION_TIMEDOUT);
        return int(next.count());
    }

    void finish(CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        std::shared_ptr<Transfer> t = it->second;
        active.erase(it);
        activeById.erase(t->id);
        detail::curl().curl_multi_remove_handle(multi, easy);
        t->result = code;
        char* url = nullptr;
        if (detail::curl().curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            t->effectiveUrl = url;
        detail::curl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t->status);
        if (t->fd >= 0) {
            ::close(t->fd);
            t->fd = -1;
        }
        detail::curl().curl_easy_cleanup(t->easy);
        t->easy = nullptr;
        if (t->wantProgress && code == CURLE_OK && !t->discardBody &&
            t->received != t->lastProgress)
            postProgress(*t);
        base::postToMain(
            base::bindWeak(t->owner, [t](HttpTask::Owner& owner) { owner.completeHop(t); }));
    }

    static void postProgress(Transfer& t) {
        t.lastProgress = t.received;
        base::postToMain(base::bindWeak(t.owner, [id = t.id, done = std::int64_t(t.received),
                                                  expected = t.expected](HttpTask::Owner& owner) {
            owner.deliverProgress(id, done, expected, false);
        }));
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        t.arrived += line.size();
        if (line.starts_with("HTTP/")) {
            t.replyHeaders.clear();
            t.discardBody = false;
            std::size_t sp = line.find(' ');
            t.status = sp == std::string_view::npos
                           ? 0
                           : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
            return line.size();
        }
        std::string text = base::text::trim(line);
        if (text.empty()) {
            // End of a header block: now the length and the kind of reply are known.
            if (t.status >= 100 && t.status < 200) return line.size();
            curl_off_t length = -1;
            detail::curl().curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            t.expected = length;
            t.discardBody =
                isRedirectStatus(t.status) && !headerValue(t.replyHeaders, "Location").empty();
            // The cap holds for every reply, a redirect's body (read past) too.
            if (length > 0 && std::uint64_t(length) > t.maxBytes) {
                t.abortError = urlError(kURLErrorDataLengthExceedsMaximum,
                                        "The reply is larger than allowed.", t.url);
                return 0;
            }
            return line.size();
        }
        std::size_t colon = text.find(':');
        if (colon != std::string::npos)
            t.replyHeaders.emplace_back(text.substr(0, colon),
                                        base::text::trim(std::string_view(text).substr(colon + 1)));
        return line.size();
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        std::size_t n = size * count;
        t.arrived += n;
        if (t.discardBody) {
            t.discarded += n;
            if (t.discarded <= t.maxBytes) return n;
            t.abortError = urlError(kURLErrorDataLengthExceedsMaximum,
                                    "The reply is larger than allowed.", t.url);
            return 0;
        }
        t.received += n;
        if (t.received > t.maxBytes) {
            t.abortError = urlError(kURLErrorDataLengthExceedsMaximum,
                                    "The reply is larger than allowed.", t.url);
            return 0;
        }
        if (t.fd >= 0) {
            std::size_t off = 0;
            while (off < n) {
                ssize_t w = ::write(t.fd, data + off, n - off);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    const int err = w < 0 ? errno : ENOSPC;
                    t.abortError = urlError(
                        kURLErrorCannotWriteToFile,
                        std::string("Cannot write the download: ") + std::strerror(err), t.url);
                    // A full disk is told apart from the rest.
                    t.abortError->userInfo()[base::kSystemErrorKey] = err;
                    return 0;
                }
                off += std::size_t(w);
            }
            if (t.keepCacheCopy) {
                if (t.cacheCopy.size() + n > t.cacheLimit) {
                    t.keepCacheCopy = false;
                    std::string().swap(t.cacheCopy);
                } else {
                    t.cacheCopy.append(data, n);
                }
            }
        } else {
            t.body.append(data, n);
        }
        if (t.wantProgress) {
            // About a hundred reports per transfer, and always the last one.
            std::uint64_t step =
                t.expected > 0 ? std::max<std::uint64_t>(std::uint64_t(t.expected) / 100, 16384)
                               : 65536;
            if (t.received - t.lastProgress >= step ||
                (t.expected > 0 && t.received == std::uint64_t(t.expected)))
                postProgress(t);
        }
        return n;
    }

    static int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t ultotal,
                              curl_off_t ulnow) {
        auto& t = *static_cast<Transfer*>(user);
        if (t.wantUploadProgress && ulnow != t.lastUpload && ultotal > 0) {
            t.lastUpload = ulnow;
            base::postToMain(
                base::bindWeak(t.owner, [id = t.id, done = std::int64_t(ulnow),
                                         total = std::int64_t(ultotal)](HttpTask::Owner& owner) {
                    owner.deliverProgress(id, done, total, true);
                }));
        }
        return 0;
    }

    // ---- main thread ----

    std::shared_ptr<HttpTask> send(HttpRequest request, HttpClient::Handlers handlers) {
        std::uint64_t id = nextId++;
        auto handle = std::shared_ptr<HttpTask>(new HttpTask(weak_from_this(), id));
        tasks.emplace(id, TaskState{std::move(request), std::move(handlers), 0, {}});
        const HttpRequest& r = tasks[id].current;
        bool useCache = r.cachePolicy() == CachePolicy::ReturnCacheDataElseLoad ||
                        r.cachePolicy() == CachePolicy::ReturnCacheDataDontLoad;
        if (cache && useCache && r.method() == "GET") {
            if (auto cached = cache->cachedResponseForRequest(r)) {
                base::postToMain(
                    base::bindWeak(this, [id, response = std::move(*cached)](Owner& owner) mutable {
                        owner.deliverCached(id, std::move(response));
                    }));
                return handle;
            }
        }
        // The main loop never waits for libcurl's load: the network thread starts the hop as
        // soon as it is in.
        startTask(id);
        return handle;
    }

    // The first hop goes to the network thread, which checks its address (libcurl's parser).
    void startTask(std::uint64_t id) { submit(id, true); }

    void deliverCached(std::uint64_t id, HttpResponse response) {
        auto it = tasks.find(id);
        if (it == tasks.end()) return;
        const HttpRequest& r = it->second.current;
        if (!r.downloadPath().empty()) {
            auto opened = base::openFileForWriting(
                r.downloadPath(),
                r.appendsToFile() ? base::FileWrite::Append : base::FileWrite::Truncate);
            int fd = opened ? *opened : -1;
            bool ok = fd >= 0;
            int err = opened ? 0 : int(opened.error().userInfo()[base::kSystemErrorKey].intValue());
            for (std::size_t off = 0; ok && off < response.body.size();) {
                ssize_t w = ::write(fd, response.body.data() + off, response.body.size() - off);
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                if (ok) off += std::size_t(w);
                if (!ok) err = w < 0 ? errno : ENOSPC;
            }
            if (fd >= 0) ::close(fd);
            if (!ok) {
                base::Error error =
                    urlError(kURLErrorCannotWriteToFile, "Cannot write the download.", r.url());
                if (err != 0) error.userInfo()[base::kSystemErrorKey] = err;
                finishTask(id, response, error);
                return;
            }
            response.receivedBytes = response.body.size();
            response.body.clear();
        }
        auto total = std::int64_t(response.receivedBytes);
        deliverProgress(id, total, total, false);
        finishTask(id, std::move(response), std::nullopt);
    }

    // Main thread: the hop made ready without libcurl (which may still be loading); the network
    // thread does what needs it. `first`: the task's first hop, whose address is still to check.
    void submit(std::uint64_t id, bool first = false) {
        TaskState& s = tasks[id];
        const HttpRequest& r = s.current;
        auto t = std::make_shared<Transfer>();
        t->id = id;
        t->owner = weak_from_this();
        t->url = r.url();
        t->checkAddress = first;
        t->cacheOnly = r.cachePolicy() == CachePolicy::ReturnCacheDataDontLoad;
        t->requestBody = r.body();
        t->wantProgress = bool(s.handlers.downloadProgress);
        t->wantUploadProgress = bool(s.handlers.uploadProgress);
        bool toFile = !r.downloadPath().empty();
        t->maxBytes = toFile ? maxFileBytes : maxMemoryBytes;
        if (r.maxReplyBytes() > 0) t->maxBytes = std::min(t->maxBytes, r.maxReplyBytes());
        if (toFile) {
            t->downloadPath = r.downloadPath();
            t->appendToFile = r.appendsToFile() || s.hops > 0;
            bool storable = cache && r.method() == "GET" &&
                            r.cachePolicy() != CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
            if (storable) {
                t->keepCacheCopy = true;
                t->cacheLimit = std::max(cache->memoryCapacity(), cache->diskCapacity()) / 20;
            }
        }

        t->caFile = NetworkSettings::caFile();
        for (const auto& o : NetworkSettings::resolveOverrides()) {
            std::string address =
                o.address.find(':') != std::string::npos ? "[" + o.address + "]" : o.address;
            t->resolveEntries.push_back(o.host + ":" + std::to_string(o.port) + ":" + address);
        }
        // The time-out is the longest stretch without progress, as on the device: the network
        // thread watches it (libcurl's low-speed check averages over seconds and ends late).
        double timeout = r.timeoutInterval();
        if (timeout > 0) t->timeout = timeout;
        // The window is never shorter than the time-out: a server may think that long.
        if (lowestRate > 0 && lowestRateWindow > 0) {
            t->lowestRate = lowestRate;
            t->rateWindow = std::max(lowestRateWindow, timeout);
        }
        t->method = r.method();
        t->headerLines.push_back("Expect:");
        bool hasCookieHeader = false;
        for (const auto& [k, v] : r.allHTTPHeaderFields()) {
            if (equalsIgnoringCase(k, "Cookie")) hasCookieHeader = true;
            t->headerLines.push_back(v.empty() ? k + ";" : k + ": " + v);
        }
        if (cookies && r.HTTPShouldHandleCookies() && !hasCookieHeader) t->cookies = cookies;

        {
            std::lock_guard lock(mutex);
            toAdd.push_back(std::move(t));
        }
        wake();
    }

    void cancel(std::uint64_t id) {
        if (!tasks.erase(id)) return;
        {
            std::lock_guard lock(mutex);
            toCancel.push_back(id);
        }
        wake();
    }

    void cancelAll() {
        std::vector<std::uint64_t> ids;
        for (auto& [id, s] : tasks) ids.push_back(id);
        for (auto id : ids) cancel(id);
    }

    void deliverProgress(std::uint64_t id, std::int64_t done, std::int64_t expected, bool upload) {
        auto it = tasks.find(id);
        if (it == tasks.end()) return;
        auto fn =
            upload ? it->second.handlers.uploadProgress : it->second.handlers.downloadProgress;
        if (fn) fn(done, expected);  // a copy: the handler may cancel its own task
    }

    void finishTask(std::uint64_t id, HttpResponse response, std::optional<base::Error> error) {
        auto it = tasks.find(id);
        if (it == tasks.end()) return;
        HttpClient::Completion completion = std::move(it->second.handlers.completion);
        tasks.erase(it);
        if (error) LOG_DEBUG("request {} failed: {}", response.url, error->description());
        if (completion) completion(response, error);
    }

    void completeHop(const std::shared_ptr<Transfer>& t) {
        auto it = tasks.find(t->id);
        if (it == tasks.end()) return;  // cancelled: never calls back
        std::uint64_t id = t->id;
        TaskState& s = it->second;

        HttpResponse r;
        r.url = t->effectiveUrl.empty() ? t->url : t->effectiveUrl;
        r.statusCode = int(t->status);
        r.headers = std::move(t->replyHeaders);
        r.body = std::move(t->body);
        r.expectedContentLength = t->expected;
        r.receivedBytes = t->received;

        if (cookies && s.current.HTTPShouldHandleCookies() && s.current.acceptsReplyCookies())
            cookies->setCookiesFromResponseHeaders(r.headers, r.url);
        if (t->abortError) return finishTask(id, std::move(r), t->abortError);
        if (t->result != CURLE_OK)
            return finishTask(id, std::move(r), errorForCurl(t->result, t->errorText, t->url));

        std::string location = r.valueForHTTPHeaderField("Location");
        if (isRedirectStatus(r.statusCode) && !location.empty() && s.current.followsRedirects()) {
            HttpRequest next = s.current;
            next.setURL(URLParts::resolve(r.url, location));
            if (!next.url().empty()) {
                bool becomesGet =
                    r.statusCode == 303 ||
                    ((r.statusCode == 301 || r.statusCode == 302) && next.method() == "POST");
                if (becomesGet && next.method() != "HEAD") {
                    next.setHTTPMethod("GET");
                    next.setHTTPBody(std::string());
                    next.removeValue("Content-Type");
                }
                // The caller is shown the hop as it may go: nothing of the credentials or the
                // body for another origin.
                if (!sameOrigin(r.url, next.url())) next.removeCredentialsAndBody();
                if (++s.hops > maxRedirects)
                    return finishTask(
                        id, std::move(r),
                        urlError(kURLErrorHTTPTooManyRedirects, "Too many redirects.", t->url));
                if (s.handlers.redirect) {
                    auto handler = s.handlers.redirect;
                    std::optional<HttpRequest> decided = handler(r, next);
                    if (!tasks.count(id)) return;  // cancelled from inside the handler
                    if (!decided) return finishTask(id, std::move(r), std::nullopt);
                    next = std::move(*decided);
                }
                if (auto refused = secureHop(r, tasks[id].current, next))
                    return finishTask(id, std::move(r), refused);
                tasks[id].current = std::move(next);
                submit(id);
                return;
            }
        }

        if (!r.isSuccess()) {
            base::Error e = urlError(
                kURLErrorBadServerResponse,
                "Request failed: unacceptable status code " + std::to_string(r.statusCode), t->url);
            e.userInfo()[kStatusCodeKey] = r.statusCode;
            return finishTask(id, std::move(r), e);
        }

        const HttpRequest& req = s.current;
        bool storable =
            cache && req.method() == "GET" && r.statusCode == 200 &&
            req.cachePolicy() != CachePolicy::ReloadIgnoringLocalAndRemoteCacheData &&
            r.valueForHTTPHeaderField("Cache-Control").find("no-store") == std::string::npos;
        if (storable) {
            if (req.downloadPath().empty()) {
                if (cache->accepts(r.body.size())) cache->storeCachedResponse(r, req);
            } else if (t->keepCacheCopy) {
                HttpResponse copy = r;
                copy.body = std::move(t->cacheCopy);
                cache->storeCachedResponse(copy, req);
            }
        }
        finishTask(id, std::move(r), std::nullopt);
    }
};

void HttpTask::cancel() {
    BASE_DCHECK_MAIN_THREAD();
    cancelled_ = true;
    if (auto owner = owner_.lock()) owner->cancel(id_);
}

namespace {
// Main thread only, like the clients themselves; never destroyed, since a client held in a
// static may go after it.
std::vector<const HttpClient*>& liveClients() {
    static auto* clients = new std::vector<const HttpClient*>;
    return *clients;
}
}  // namespace

HttpClient::HttpClient() : owner_(std::make_shared<HttpTask::Owner>()) {
    owner_->start();
    liveClients().push_back(this);
}

HttpClient::~HttpClient() {
    owner_->shutdown();
    std::erase(liveClients(), this);
}

void HttpClient::stopAsAtExit() {
    owner_->shutdown(true);
}

std::shared_ptr<HttpClient> HttpClient::shared() {
    static base::SharedSlot<HttpClient> slot;
    return slot.get();
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, Handlers handlers) {
    BASE_DCHECK_MAIN_THREAD();
    return owner_->send(std::move(request), std::move(handlers));
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    Handlers handlers;
    handlers.completion = std::move(completion);
    return send(std::move(request), std::move(handlers));
}

void HttpClient::cancelAllTasks() {
    BASE_DCHECK_MAIN_THREAD();
    owner_->cancelAll();
}
std::size_t HttpClient::runningTaskCount() const {
    BASE_DCHECK_MAIN_THREAD();
    return owner_->tasks.size();
}
std::size_t HttpClient::runningTaskCountOfAllClients() {
    BASE_DCHECK_MAIN_THREAD();
    std::size_t n = 0;
    for (const HttpClient* client : liveClients()) n += client->owner_->tasks.size();
    return n;
}
void HttpClient::setMaxMemoryReplyBytes(std::uint64_t bytes) {
    BASE_DCHECK_MAIN_THREAD();
    owner_->maxMemoryBytes = bytes;
}
void HttpClient::setMaxFileReplyBytes(std::uint64_t bytes) {
    BASE_DCHECK_MAIN_THREAD();
    owner_->maxFileBytes = bytes;
}
void HttpClient::setLowestRate(double bytesPerSecond, double windowSeconds) {
    BASE_DCHECK_MAIN_THREAD();
    owner_->lowestRate = bytesPerSecond;
    owner_->lowestRateWindow = windowSeconds;
}
void HttpClient::setMaxRedirects(int hops) {
    BASE_DCHECK_MAIN_THREAD();
    owner_->maxRedirects = hops;
}
int HttpClient::maxRedirects() const {
    BASE_DCHECK_MAIN_THREAD();
    return owner_->maxRedirects;
}
void HttpClient::setCookieStorage(std::shared_ptr<CookieStorage> storage) {
    BASE_DCHECK_MAIN_THREAD();
    owner_->cookies = std::move(storage);
}
void HttpClient::setURLCache(std::shared_ptr<URLCache> cache) {
    BASE_DCHECK_MAIN_THREAD();
    owner_->cache = std::move(cache);
}
std::shared_ptr<URLCache> HttpClient::urlCache() const {
    BASE_DCHECK_MAIN_THREAD();
    return owner_->cache;
}

}  // namespace net

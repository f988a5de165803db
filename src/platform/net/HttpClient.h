#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace net {

class CookieStorage;
class URLCache;

// A request in flight. Cancelling it (main thread) means no callback of it ever runs again.
class HttpTask {
  public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    std::uint64_t taskIdentifier() const { return id_; }

    struct Owner;  // the client's state, opaque

  private:
    friend class HttpClient;
    HttpTask(std::weak_ptr<Owner> owner, std::uint64_t id) : owner_(std::move(owner)), id_(id) {}
    std::weak_ptr<Owner> owner_;
    std::uint64_t id_ = 0;
    bool cancelled_ = false;
};

// HTTP and HTTPS on libcurl. Transfers run on the client's own network thread; every callback
// runs on the main thread. Every TLS connection verifies the chain and the host name (trusted
// authorities from NetworkSettings::caFile()); test host names reach the loopback peers through
// NetworkSettings' resolve overrides.
//
// A transfer succeeds only with a status from 200 to 299; any other status arrives with its
// reply and an error of kURLErrorDomain / kURLErrorBadServerResponse carrying "statusCode".
// Redirects are followed hop by hop up to maxRedirects(); with a redirect handler each hop is
// put to it first, and a refused hop ends the request with the redirect reply and no error.
class HttpClient {
  public:
    using Completion =
        std::function<void(const HttpResponse& response, const std::optional<base::Error>& error)>;
    // Bytes so far and bytes expected (-1 when unknown).
    using Progress = std::function<void(std::int64_t done, std::int64_t expected)>;
    // The redirect reply and the request that would follow it; return it (changed or not) to
    // follow, or nothing to stop there.
    using RedirectHandler = std::function<std::optional<HttpRequest>(const HttpResponse& redirect,
                                                                     const HttpRequest& proposed)>;

    struct Handlers {
        Completion completion;
        Progress downloadProgress;
        Progress uploadProgress;
        RedirectHandler redirect;
    };

    static constexpr std::uint64_t kDefaultMaxMemoryReplyBytes = 256ull * 1024 * 1024;
    static constexpr std::uint64_t kDefaultMaxFileReplyBytes = 16ull * 1024 * 1024 * 1024;
    // A transfer that moves fewer bytes than this rate over a window ends as timed out.
    static constexpr double kDefaultLowestRate = 1024;      // bytes a second
    static constexpr double kDefaultLowestRateWindow = 60;  // seconds

    HttpClient();   // main thread
    ~HttpClient();  // cancels what is in flight; no callback runs afterwards
    // What the process's exit does to every live client: its transfers end, and a look-up still
    // running is left to finish alone rather than waited for. Nothing is sent afterwards.
    void stopAsAtExit();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static std::shared_ptr<HttpClient> shared();

    // Main thread. Starts at once, or while libcurl is still loading on the network thread, on
    // the loop's turn after the load; the completion runs exactly once unless the task is
    // cancelled.
    std::shared_ptr<HttpTask> send(HttpRequest request, Handlers handlers);
    std::shared_ptr<HttpTask> send(HttpRequest request, Completion completion);
    void cancelAllTasks();
    std::size_t runningTaskCount() const;
    // Main thread: the tasks of every live client, so a wait can tell that nothing is in flight.
    static std::size_t runningTaskCountOfAllClients();

    // Replies beyond these sizes end in kURLErrorDataLengthExceedsMaximum, whatever their
    // status (a redirect's body too).
    void setMaxMemoryReplyBytes(std::uint64_t bytes);
    void setMaxFileReplyBytes(std::uint64_t bytes);
    // Every transfer (each hop) must move, out and in, at least `bytesPerSecond` over each
    // window of `windowSeconds` (never shorter than the request's time-out), or it ends in
    // kURLErrorTimedOut, as a silent one does. Zero turns the check off.
    void setLowestRate(double bytesPerSecond, double windowSeconds);
    void setMaxRedirects(int hops);
    int maxRedirects() const;

    // Default: the shared cookie storage and the shared URL cache; null turns either off.
    void setCookieStorage(std::shared_ptr<CookieStorage> storage);
    void setURLCache(std::shared_ptr<URLCache> cache);
    std::shared_ptr<URLCache> urlCache() const;

  private:
    std::shared_ptr<HttpTask::Owner> owner_;
};

}  // namespace net

#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/net/HttpClient.h"

class QVSHTTPClient;

// JSON requests outside the object mapper (device registration, uploads, the ads server) and the
// check of the reply envelope {"status": 0, "payload": ...}.
class QVSOperation {
  public:
    using Success = std::function<void(const base::Value& reply)>;
    using Failure = std::function<void(const base::Error& error)>;

    static constexpr double kSessionTimeout = 60;

    // Status 0: the whole reply; status 1: error 1; another status: error 604 (user info: the
    // reply); not an object or no status: error 609.
    static base::Result<base::Value> checkEnvelope(base::Value reply);
    // The reply body as JSON; a body that is not JSON is a bad server reply (-1011).
    static base::Result<base::Value> parseReply(const net::HttpResponse& response);
    // The same, handed to `then` on the main thread: a body up to kParseInPlaceBytes is parsed
    // at once, a larger one on the parse queue so that the main loop goes on meanwhile.
    static constexpr std::size_t kParseInPlaceBytes = 256 << 10;
    static void parseReplyThen(const net::HttpResponse& response,
                               std::function<void(base::Result<base::Value> reply)> then);

    // Sends the request (no caches, 60 s time-out, no redirect followed: one fails the request)
    // and checks the envelope; the callbacks run on the main thread. Nothing of the body, reply
    // or parameters is logged.
    static std::shared_ptr<net::HttpTask> sessionOperationWithRequest(
        const std::shared_ptr<QVSHTTPClient>& client, net::HttpRequest request, Success success,
        Failure failure = {});
    static std::shared_ptr<net::HttpTask> socialOperationWithMethod(
        const std::shared_ptr<QVSHTTPClient>& client, std::string_view method,
        std::string_view path, const base::Value& parameters, Success success,
        Failure failure = {});
};

/*
 * Sends JSON requests and sorts their outcome into one success or one failure call. A reply passes
 * two gates in turn: the body must parse as JSON, then its envelope must carry status 0. An error
 * at either gate, or of the exchange itself, travels in the same result value, so callers see a
 * single kind of failure.
 */
#include "social/core/QVSOperation.h"

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/net/URLError.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSHTTPClient.h"

// Takes the reply by value and gives the same reply back on success, envelope included, so callers
// still look up "payload" themselves.
base::Result<base::Value> QVSOperation::checkEnvelope(base::Value reply) {
    const base::Value* status = reply.isDictionary() ? reply.find("status") : nullptr;
    if (!status || status->isNull()) return QVSErrorWithType(QVSErrorNoStatus);
    // A status that is neither a number nor numeric text counts as a failure the server named.
    std::int64_t code = status->isString() || status->isNumber() ? status->intValue(-1) : -1;
    // Numeric text counts too: "0" passes and "1" means not authorized, while a status of true has
    // become -1 and ends as a general status error.
    if (code == 0) return reply;
    if (code == 1) return QVSErrorWithStatusCode(QVSErrorNotAuthorized, reply);
    return QVSErrorWithStatusCode(QVSErrorStatus, reply);
}

// Looks at the body alone. The HTTP status code plays no part, so an error page in HTML fails here
// for not being JSON.
base::Result<base::Value> QVSOperation::parseReply(const net::HttpResponse& response) {
    auto json = base::parseJson(response.body);
    if (!json.ok())
        return net::urlError(net::kURLErrorBadServerResponse, "the reply is not JSON",
                             response.url);
    return std::move(*json);
}

namespace {

// One worker: replies parse in the order they came.
std::shared_ptr<base::OperationQueue> parseQueue() {
    static base::SharedSlot<base::OperationQueue> slot([] {
        auto queue = std::make_shared<base::OperationQueue>();
        // More workers would let a short reply finish before a longer one queued ahead of it.
        queue->setMaxConcurrentOperationCount(1);
        return queue;
    });
    return slot.get();
}

}  // namespace

// Must be called on the main thread, because a small body runs `then` right here, before the
// function returns. The limit is 262144 bytes, itself included. Order holds among queued replies
// only: a small one can be handed over while an earlier large one is still parsing.
void QVSOperation::parseReplyThen(const net::HttpResponse& response,
                                  std::function<void(base::Result<base::Value> reply)> then) {
    if (response.body.size() <= kParseInPlaceBytes) {
        then(parseReply(response));
        return;
    }
    // The response is only a reference that may be gone when the worker starts, so the worker gets
    // its own copy.
    auto body = std::make_shared<net::HttpResponse>(response);
    parseQueue()->addOperation([body, then = std::move(then)]() mutable {
        // Held by shared pointer so that the posted closure can be copied and the parsed reply
        // moved out of it without copying the whole tree.
        auto reply = std::make_shared<base::Result<base::Value>>(parseReply(*body));
        base::postToMain([reply, then = std::move(then)] { then(std::move(*reply)); });
    });
}

// `success` must be callable, as it is called without a check; `failure` may be left empty, and
// errors then go unreported.
std::shared_ptr<net::HttpTask> QVSOperation::sessionOperationWithRequest(
    const std::shared_ptr<QVSHTTPClient>& client, net::HttpRequest request, Success success,
    Failure failure) {
    request.setCachePolicy(net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    request.setTimeoutInterval(kSessionTimeout);
    request.setFollowsRedirects(false);  // the API never redirects: a redirect is a failure
    std::string url = request.url();
    return client->send(
        std::move(request),
        [url, success = std::move(success), failure = std::move(failure)](
            const net::HttpResponse& response, const std::optional<base::Error>& error) {
            LOG_VERBOSE("social: session response {} status {} body {}", url, response.statusCode,
                        base::log::redact(response.body));
            auto finish = [success, failure](base::Result<base::Value> reply) {
                // The envelope's verdict replaces the parsed reply, so one variable carries the
                // error of either step.
                if (reply.ok()) reply = checkEnvelope(std::move(*reply));
                if (reply.ok()) {
                    success(*reply);
                } else if (failure) {
                    failure(reply.error());
                }
            };
            // An exchange error enters as a failed result and so skips both parsing and the
            // envelope check.
            if (error) return finish(*error);
            parseReplyThen(response, std::move(finish));
        });
}

// Lets the client build the request from method, path and parameters; the time-out, cache and
// redirect settings are then applied as for any session request.
std::shared_ptr<net::HttpTask> QVSOperation::socialOperationWithMethod(
    const std::shared_ptr<QVSHTTPClient>& client, std::string_view method, std::string_view path,
    const base::Value& parameters, Success success, Failure failure) {
    return sessionOperationWithRequest(client, client->requestWithMethod(method, path, parameters),
                                       std::move(success), std::move(failure));
}

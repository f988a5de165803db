/*
 * Carries an object-mapped request from sending to the saved store. The reply is parsed, its
 * overlong lists are cut, its envelope updates the session, and only then is it mapped and saved.
 * The completion comes last and gets the reply even when mapping or saving failed. Named routes go
 * the same way, with the reply's status turned into an error on top. Store and session are touched
 * on the main thread only.
 */
#include "social/core/QVSObjectRequest.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSFollowChanges.h"
#include "social/core/QVSOperation.h"
#include "social/core/QVSStatus.h"

namespace {

// Runs once per parsed reply and calls the completion exactly once on each path. What the
// completion receives tells how far it came: an empty result means nothing was mapped.
void mapReply(const std::string& url, store::Method bit, int status, bool checkEnvelope,
              QVSFollowChanges::Mark sent, const base::Value& reply,
              const QVSObjectRequest::MappingTarget& target,
              const QVSObjectRequest::Completion& completion) {
    // Comes before the mapping, so the session learns of a lost authorization even if the mapping
    // then fails.
    if (checkEnvelope) QVSObjectRequest::willDeserializeObject(reply);
    auto mapper = QVSCoreData::objectMapper();
    if (!mapper) {
        completion(base::Error::withDescription(kQVSocialErrorDomain, QVSErrorNoStatus,
                                                "the social store is not set up"),
                   {}, reply);
        return;
    }
    store::ObjectPtr onto;
    // A target that returns null drops the reply on purpose: no error, nothing mapped, nothing
    // saved. With no target at all, `onto` stays null and the reply is mapped without one.
    if (target && !(onto = target(reply))) {
        completion(std::nullopt, {}, reply);
        return;
    }
    auto mapped = mapper->mapResponse(bit, url, status, reply, onto);
    if (!mapped.ok()) {
        completion(mapped.error(), {}, reply);
        return;
    }
    // Between mapping and saving: it gets the freshly mapped context before that is written.
    // `sent` is the mark from when the request left, not from when the reply arrived.
    QVSFollowChanges::replyMapped(sent, *mapper->context());
    auto saved = mapper->context()->save();
    if (!saved.ok()) {
        // The mapped objects are handed over along with the error, since they exist in the context
        // although the save failed.
        completion(saved.error(), *mapped, reply);
        return;
    }
    completion(std::nullopt, *mapped, reply);
}

// Depth 0 is the reply, 1 its members, 2 the members of "payload". With a count of 20 and a
// payload whose "objects" list has 30 entries with 600 comments each, 10 entries go first, then
// 100 comments from each of the 20 left: 2010 in all. What was inside the cut entries is not
// counted.
std::size_t trimList(base::Value& value, std::size_t limit, std::size_t pageSize, int depth) {
    std::size_t dropped = 0;
    if (auto* list = value.getArray()) {
        // A page's own list: the payload itself or one of its members.
        if (pageSize > 0 && depth <= 2) limit = std::min(limit, pageSize);
        if (list->size() > limit) {
            dropped += list->size() - limit;
            // Keeps the first entries, and cuts before going down so that dropped ones are not
            // walked.
            list->resize(limit);
        }
        // Lists inside an entry are not pages: they fall back to the general bound, with depth 3
        // past the reach of the page size.
        for (auto& item : *list) dropped += trimList(item, QVSObjectRequest::kMaxListItems, 0, 3);
    } else if (auto* dict = value.getDictionary()) {
        // Only "payload" passes the page size on from the top level, so a list under another
        // top-level key keeps up to 500 entries.
        for (auto& [key, member] : *dict)
            dropped +=
                trimList(member, limit, depth == 0 && key != "payload" ? 0 : pageSize, depth + 1);
    }
    return dropped;
}

// Zero stands for "no page size": a count that is missing, zero or negative leaves only the
// general bound.
std::size_t pageSizeOf(const base::Value& parameters) {
    auto count = parameters.isDictionary() ? parameters["count"].getInteger() : std::nullopt;
    return count && *count > 0 ? std::size_t(*count) : 0;
}

}  // namespace

std::size_t QVSObjectRequest::trimLists(base::Value& reply, std::size_t pageSize) {
    return trimList(reply, kMaxListItems, pageSize, 0);
}

void QVSObjectRequest::send(const std::string& method, const std::string& path,
                            const base::Value& parameters, bool checkEnvelope,
                            Completion completion, MappingTarget target) {
    BASE_DCHECK_MAIN_THREAD();
    auto manager = QVSAppManager::manager();
    auto client = manager->httpClient();
    auto request = client->requestWithMethod(method, path, parameters);
    // Read now because the request is moved into the client below.
    std::string url = request.url();
    store::Method bit = store::methodFromName(method);
    // Taken before the request leaves, so that the mark belongs to the state the server is asked
    // about.
    QVSFollowChanges::Mark sent = QVSFollowChanges::mark();
    std::size_t pageSize = pageSizeOf(parameters);
    client->send(std::move(request), [url, bit, checkEnvelope, sent, pageSize,
                                      target = std::move(target),
                                      completion = std::move(completion)](
                                         const net::HttpResponse& response,
                                         const std::optional<base::Error>& error) {
        LOG_VERBOSE("social: {} answered {}", url, response.statusCode);
        // An exchange that failed has no envelope to look at, so the session flags stay as they
        // are.
        if (error) {
            completion(*error, {}, {});
            return;
        }
        // The parse may finish after this callback has returned, so everything needed later is
        // captured by value, including the status code.
        QVSOperation::parseReplyThen(response, [url, bit, checkEnvelope, sent, pageSize,
                                                status = response.statusCode, target,
                                                completion](base::Result<base::Value> reply) {
            if (!reply.ok()) {
                completion(reply.error(), {}, {});
                return;
            }
            // Must come before the mapping, or the dropped entries would already be records in the
            // store.
            if (std::size_t dropped = trimLists(*reply, pageSize))
                LOG_WARNING("social: {} list entries of the reply from {} dropped", dropped, url);
            mapReply(url, bit, status, checkEnvelope, sent, *reply, target, completion);
        });
    });
}

void QVSObjectRequest::sendRoute(const std::string& routeName, const base::Dictionary& object,
                                 const base::Value& parameters, ErrorHandler handler,
                                 bool alertStatus) {
    BASE_DCHECK_MAIN_THREAD();
    auto mapper = QVSCoreData::objectMapper();
    const store::Route* route = mapper ? mapper->routes().routeNamed(routeName) : nullptr;
    // A missing mapper or an unknown route becomes an error here, so the check below handles it
    // together with a path that could not be filled.
    auto path = route ? mapper->routes().pathForRoute(routeName, object)
                      : base::Result<std::string>(QVSErrorWithType(QVSErrorNoStatus));
    if (!path.ok()) {
        LOG_ERROR("social: {} cannot be sent: {}", routeName, path.error().description());
        // The handler runs before sendRoute returns in this case, and the manager's alerts are not
        // involved.
        if (handler) handler(path.error());
        return;
    }
    send(store::methodName(route->method), *path, parameters, true,
         [routeName, alertStatus, handler = std::move(handler)](
             const std::optional<base::Error>& error, const store::MappingResult&,
             const base::Value& reply) {
             // The exchange's error wins; the status is read only when there was none.
             std::optional<base::Error> failure = error ? error : processMappingResult(reply);
             if (failure)
                 LOG_ERROR("social: {} failed: {} {}", routeName, failure->domain(),
                           failure->code());
             // With `alertStatus` false, a reply with status 5 is logged and handed to the handler
             // but raises no alert.
             if (error || (failure && alertStatus))
                 QVSAppManager::manager()->proccessError(*failure);
             if (handler) handler(failure);
         });
}

std::optional<base::Error> QVSObjectRequest::processMappingResult(
    const base::Value& reply, const std::vector<std::string>& formFields) {
    QVSStatus status = QVSStatus::mappingWithFormFields(reply, formFields);
    // A missing status is a failure, not a success: only an explicit 0 returns no error.
    if (!status.code) return QVSErrorWithType(QVSErrorNoStatus);
    if (*status.code == 0) return std::nullopt;
    return base::Error(kQVSSOErrorDomain, *status.code, status.formErrorsValue());
}

void QVSObjectRequest::willDeserializeObject(const base::Value& reply) {
    BASE_DCHECK_MAIN_THREAD();
    const base::Value* status = reply.isDictionary() ? reply.find("status") : nullptr;
    // Only a real number counts here: a status sent as text leaves the session alone.
    if (!status || !status->isNumber()) return;
    const std::string* message = reply["message"].getString();
    // Posted to the main loop instead of shown here, where the reply still waits to be mapped. It
    // stands before the session check, so a banned user is told even without a session.
    if (status->intValue() == 3 && message && *message == kUserBannedMessage)
        base::postToMain([] { QVSAppManager::manager()->showUserBannedAlert(); });
    auto session = QVSAppManager::manager()->session();
    if (!session) return;
    // On the main loop only: the session is never touched from another thread.
    if (status->intValue() == 1) session->isUserAuthorized = false;
    // Any numeric status, even a failing one, shows that the server was reached.
    session->isNetworkError = false;
}

/*
 * Fetches ads messages from the server, keeps them as stored objects, caches their pages as files,
 * and shows them as a banner or an alert. A fetch first snapshots the stored versions, sends the
 * request, then deletes the cached page of each message whose version moved and saves the context.
 * A later download round fetches the pages that have no file yet, and the banner reads them from
 * there. Two process-wide flags keep downloads and connectivity checks to one at a time.
 * registerMapping supplies the routes and key paths that the fetches look up.
 */
#include "social/ads/QVSMessage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "platform/base/Clock.h"
#include "platform/base/Digest.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/net/HttpClient.h"
#include "platform/store/Context.h"
#include "qv/QVConfiguration.h"
#include "social/ads/QVSAdsResource.h"
#include "social/ads/QVSAlertView.h"
#include "social/ads/QVSBannerView.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSDeviceParams.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSObjectRequest.h"
#include "social/core/QVSocialConfiguration.h"

namespace {

using store::Predicate;

// The busy flag of the downloads; back to false on every reset.
base::SharedValue<bool> messageDownloading{false};
// Raised while a connectivity check is in flight; a second check is turned away until its reply
// lowers it.
base::SharedValue<bool> connectivityChecking{false};

// Redirects and 410 count as well as 200, while codes outside the list, such as 404 or 500, do
// not.
bool isCacheableStatus(int status) {
    constexpr int kCacheable[] = {200, 203, 300, 301, 302, 304, 307, 410};
    return std::find(std::begin(kCacheable), std::end(kCacheable), status) != std::end(kCacheable);
}

// Empty when there is no session; callers take that as "no request can be made".
std::string messageDeviceId() {
    auto session = QVSAppManager::manager()->session();
    return session ? session->deviceId : std::string();
}

// A missing context and a failed fetch both come back as an empty list, so callers cannot tell
// them from a store with no messages.
std::vector<store::ObjectPtr> fetchMessages(store::FetchRequest request) {
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return {};
    auto found = context->fetch(request);
    return found.ok() ? *found : std::vector<store::ObjectPtr>{};
}

std::optional<std::string> routePath(const char* route, const base::Dictionary& object) {
    auto mapper = QVSCoreData::objectMapper();
    if (!mapper) return std::nullopt;
    auto path = mapper->routes().pathForRoute(route, object);
    if (!path.ok()) return std::nullopt;
    return *path;
}

// On a key present in both, the device parameter replaces the caller's value.
base::Dictionary withDeviceParams(base::Dictionary params, unsigned mask) {
    for (auto& [key, value] : QVSDeviceParams::paramsWithTypes(mask)) params[key] = value;
    return params;
}

// New objects get their creation date; an object whose version changed loses its page.
void afterMapping(const std::vector<store::ObjectPtr>& mapped,
                  const std::map<int64_t, base::Value>& versions) {
    for (const auto& o : mapped) {
        if (o->value("createdAt").isNull())
            (void)o->set("createdAt", base::Value(base::Clock::current()->now()));
        // A message absent from the snapshot is new and has no older page to drop. For a known
        // one, say stored at version 3 and answered with 4, the file must go, because the download
        // skips any page whose file already exists.
        auto before = versions.find(o->intValue("messageId"));
        if (before != versions.end() && before->second != o->value("version"))
            QVSMessage(o).deleteContent();
    }
}

// Must be taken before the request goes out: by the time the callback runs, the mapped objects
// already carry the reply's versions and there would be nothing to compare with.
std::map<int64_t, base::Value> storedVersions() {
    std::map<int64_t, base::Value> versions;
    for (const auto& o : fetchMessages(store::FetchRequest(QVSMessage::kEntityName)))
        versions[o->intValue("messageId")] = o->value("version");
    return versions;
}

// Returns no value on success, so the result can be handed straight to a Completion.
std::optional<base::Error> saveContext() {
    auto saved = QVSCoreData::socialDefaultContext()->save();
    if (saved.ok()) return std::nullopt;
    LOG_ERROR("error: {}", saved.error().description());
    return saved.error();
}

// A missing date leaves that side open, and both bounds are exclusive: with a schedule of 100 and
// an expiration of 200, a now of 150 passes while 100 and 200 do not.
Predicate inTimeWindow(base::Time now) {
    return (Predicate::isNull("scheduleDate") || Predicate::lt("scheduleDate", base::Value(now))) &&
           (Predicate::isNull("expirationDate") ||
            Predicate::gt("expirationDate", base::Value(now)));
}

Predicate isRichType() {
    return Predicate::in(
        "type", {base::Value(QVSMessage::kTypeRich), base::Value(QVSMessage::kTypeRichPush)});
}

}  // namespace

// Objects are matched by messageId, so a reply updates the stored message instead of adding a
// second one. isPresented and createdAt are not listed here: they are set locally by this code.
store::EntityMapping QVSMessage::mapping() {
    return store::EntityMapping(kEntityName)
        .identifiedBy({"messageId"})
        .attribute("id", "messageId")
        .attribute("button_no_title", "buttonNoTitle")
        .attribute("button_yes_title", "buttonYesTitle")
        .attribute("content_url", "contentUrl")
        .attribute("target_url", "targetUrl")
        .attribute("min_runs", "minRuns")
        .attribute("min_days", "minDays")
        .attribute("schedule", "scheduleDate")
        .attribute("expiration", "expirationDate")
        .attribute("highlighted", "isHighlighted")
        .attribute("display_after_launch", "presentAfterLaunch")
        .attribute("version")
        .attribute("title")
        .attribute("text")
        .attribute("type");
}

// Both routes share one mapping. The key paths given here must stay equal to the strings the reply
// callbacks pass to result.at.
void QVSMessage::registerMapping() {
    QVSCoreData::registerRoutesWithMapping(
        {{kRouteMessage, QVSPathMessage, "payload.message"},
         {kRouteMessages, QVSPathMessages, "payload.messages", {"order", true}}},
        mapping());
}

void QVSMessage::getMessagesWithCompletion(Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    std::string device = messageDeviceId();
    // Without a device id nothing is sent and completion is never called, so callers must not wait
    // for it.
    if (device.empty()) return;
    auto path = routePath(kRouteMessages, {});
    if (!path) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoStatus));
        return;
    }
    auto params = withDeviceParams({{"device_id", device}}, 0x3C3);
    auto versions = storedVersions();
    QVSObjectRequest::send(
        "GET", *path, base::Value(params), true,
        [versions, completion](const std::optional<base::Error>& error,
                               const store::MappingResult& result, const base::Value& reply) {
            // Messages the reply no longer lists were deleted by the mapping.
            for (const auto& o : result.deleted) QVSMessage(o).deleteResources();
            // A request error wins; otherwise the reply itself is checked for a failure it
            // reports.
            std::optional<base::Error> failure =
                error ? error : QVSObjectRequest::processMappingResult(reply);
            if (failure) {
                LOG_ERROR("error: {}", failure->description());
                if (completion) completion(failure);
                return;
            }
            // A copy, since the list may be cut down below.
            auto mapped = result.at("payload.messages");
            if (mapped.size() > kMaxMessagesPerReply) {
                LOG_WARNING("ads: {} messages of the reply dropped; {} taken",
                            mapped.size() - kMaxMessagesPerReply, kMaxMessagesPerReply);
                // The surplus objects were already created by the mapping, so skipping them is not
                // enough: they are deleted from their context before the save.
                for (auto extra = mapped.begin() + kMaxMessagesPerReply; extra != mapped.end();
                     ++extra) {
                    QVSMessage(*extra).deleteResources();
                    (*extra)->context()->deleteObject(*extra);
                }
                // Keeps the deleted objects away from afterMapping, which reads and writes every
                // object it is given.
                mapped.resize(kMaxMessagesPerReply);
            }
            // Runs before the save so that new creation dates are stored along with the mapped
            // values.
            afterMapping(mapped, versions);
            auto saved = saveContext();
            if (completion) completion(saved);
        });
}

// Fetches one message and updates its stored object. As with the list, a missing device id ends
// the call without a completion.
void QVSMessage::getMessageWithId(int64_t messageId, const base::Value& version,
                                  MessageCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    std::string device = messageDeviceId();
    if (device.empty()) return;
    auto path = routePath(kRouteMessage, {{"messageId", messageId}});
    if (!path) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoStatus), QVSMessage());
        return;
    }
    base::Dictionary params{{"device_id", device}};
    // The version is sent only when the caller has one; showIfPossibleWithCompletion passes it for
    // a message already presented and leaves it out for a first showing.
    if (!version.isNull()) params["version"] = version;
    params = withDeviceParams(std::move(params), 0x2C3);
    auto versions = storedVersions();
    QVSObjectRequest::send(
        "GET", *path, base::Value(params), true,
        [versions, completion](const std::optional<base::Error>& error,
                               const store::MappingResult& result, const base::Value& reply) {
            std::optional<base::Error> failure =
                error ? error : QVSObjectRequest::processMappingResult(reply);
            if (failure) {
                LOG_ERROR("error: {}", failure->description());
                // Unlike the list fetch, a failure here is also passed to the app manager.
                QVSAppManager::manager()->proccessError(*failure);
                if (completion) completion(failure, QVSMessage());
                return;
            }
            const auto& mapped = result.at("payload.message");
            afterMapping(mapped, versions);
            (void)saveContext();
            // A reply that maps nothing gives no error but a null message, so callers have to test
            // both. A failed save is only logged, and the message is still delivered.
            if (completion)
                completion(std::nullopt, mapped.empty() ? QVSMessage() : QVSMessage(mapped[0]));
        });
}

// Gives a null message when the id is not stored.
QVSMessage QVSMessage::messageWithId(int64_t messageId) {
    auto found = fetchMessages(store::FetchRequest(kEntityName)
                                   .where(Predicate::eq("messageId", base::Value(messageId)))
                                   .limitTo(1));
    return found.empty() ? QVSMessage() : QVSMessage(found.front());
}

// Returns false only for a null message; otherwise the view is shown and the result is true.
bool QVSMessage::present(const QVSMessage& message) {
    if (!message) return false;
    if (message.isRich())
        QVSBannerView::bannerWithMessage(message)->show();
    else
        QVSAlertView::alertViewWithMessage(message)->show();
    return true;
}

void QVSMessage::showIfPossibleWithCompletion(std::function<void(bool shown)> completion) const {
    BASE_DCHECK_MAIN_THREAD();
    // The reply may arrive after this object is gone, so the callback captures a copy instead of
    // this.
    QVSMessage self = *this;
    // A message presented before is shown from the store without waiting; the request only
    // refreshes the stored object, and its outcome is ignored.
    if (isPresented()) {
        getMessageWithId(messageId(), version(), {});
        bool shown = present(self);
        if (completion) completion(shown);
        return;
    }
    // Without a device id no reply would come: show it unmarked at once.
    if (messageDeviceId().empty()) {
        bool shown = present(self);
        if (completion) completion(shown);
        return;
    }
    getMessageWithId(
        messageId(), {},
        [self, completion](const std::optional<base::Error>& error, const QVSMessage& answered) {
            if (error || !answered) {
                // Failed, or a reply that named no message: the stored one, unmarked.
                bool shown = present(self);
                if (completion) completion(shown);
                return;
            }
            // Marked and saved before it is shown, so the message stops counting as new. Only a
            // message the server answered for gets the mark.
            answered.object()->set("isPresented", true).ok();
            (void)saveContext();
            bool shown = present(answered);
            if (completion) completion(shown);
        });
}

void QVSMessage::checkForConnectivityWithCompletion(
    std::function<void(bool connected)> completion) const {
    BASE_DCHECK_MAIN_THREAD();
    // A call during a running check is dropped, and its completion is not called.
    if (connectivityChecking) return;
    connectivityChecking = true;
    std::string url = "http://" + QVConfiguration::storeHost() + "/";
    LOG_INFO("QVSMessage \u0421hecking connection {} ...", url);
    net::HttpRequest request(url);
    // A cached response may answer this request, so a positive result does not prove that the host
    // was reached just now.
    request.setCachePolicy(net::CachePolicy::ReturnCacheDataElseLoad);
    request.setTimeoutInterval(60);
    net::HttpClient::shared()->send(
        std::move(request),
        [completion = std::move(completion)](const net::HttpResponse& response,
                                             const std::optional<base::Error>& error) {
            // Both conditions are needed: a 200 with an empty body counts as not connected, and so
            // does a 404 with a page.
            bool connected = !response.body.empty() && isCacheableStatus(response.statusCode);
            if (!connected) {
                if (error)
                    LOG_INFO("QVSMessage process failed because: {}", error->description());
                else
                    LOG_INFO("QVSMessage process failed because an unknown error occured");
            }
            if (completion) completion(connected);
            connectivityChecking = false;
        });
}

bool QVSMessage::isCheckingConnectivity() {
    return connectivityChecking;
}

// Rich messages whose time window is open now, in ascending "order".
std::vector<QVSMessage> QVSMessage::richMessages() {
    auto now = base::Clock::current()->now();
    return wrap<QVSMessage>(fetchMessages(store::FetchRequest(kEntityName)
                                              .where(isRichType() && inTimeWindow(now))
                                              .sortedBy("order", true)));
}

std::size_t QVSMessage::numberOfNewAndHighlightedRichMessages() {
    auto now = base::Clock::current()->now();
    // isPresented stays null until a first showing sets it, so null has to count as new alongside
    // false.
    auto isNew = Predicate::isNull("isPresented") || Predicate::eq("isPresented", false);
    auto highlighted = Predicate::eq("isHighlighted", true);
    return fetchMessages(store::FetchRequest(kEntityName)
                             .where(isRichType() && isNew && highlighted && inTimeWindow(now)))
        .size();
}

// Only an https page on the same host as the configured content URL is cached. Any other message
// gets no file name.
bool QVSMessage::hasCacheableContent() const {
    std::string url = contentUrl();
    if (url.empty() || !QVSAdsResource::isHttpsURL(url)) return false;
    std::string contentHost = QVSocialConfiguration::adsContentUrl();
    return QVSAdsResource::isHttpsURL(contentHost) &&
           QVSAdsResource::urlHost(url) == QVSAdsResource::urlHost(contentHost);
}

// The name is "m", then the first 16 digest bytes as 32 hex digits, then the extension: 38
// characters for a page ending in "html". A changed URL therefore leads to a new file.
std::optional<std::string> QVSMessage::contentFilename() const {
    if (!hasCacheableContent()) return std::nullopt;
    std::string url = contentUrl();
    auto digest = base::sha256(url);
    std::string ext = QVSAdsResource::urlPathExtension(url).value_or("");
    // Named by the whole URL: two pages with the same file name never share a file.
    return std::string("m").append(base::text::hexEncode(std::span(digest).first(16))) +
           (ext.empty() ? "" : "." + ext);
}

std::optional<std::string> QVSMessage::contentPath() const {
    return QVSAdsResource::contentPath(contentFilename());
}

// The completion is called unchecked, so it must not be empty, and it may run before this method
// returns.
void QVSMessage::downloadContentWithCompletion(DownloadCompletion completion) const {
    auto name = contentFilename();
    auto path = QVSAdsResource::contentPath(name);
    // Having nothing to cache, or a file already in place, is reported as false without an error;
    // callers must not read false alone as a failure.
    if (!path || base::files::exists(*path)) {
        completion(false, std::nullopt);
        return;
    }
    QVSAdsResource::download(contentUrl(), *name, QVSAdsResource::maxBytesForName(*name),
                             [completion](bool ok, const std::optional<base::Error>& error) {
                                 if (error)
                                     LOG_ERROR("QVSMessage download error: {}",
                                               error->description());
                                 completion(ok, error);
                             });
}

// Starts a download for every stored message, whatever its type or dates, and calls completion
// once after the last one ends.
void QVSMessage::downloadAllResourcesWithCompletion(Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (messageDownloading) {
        if (completion) completion(QVSErrorWithType(QVSErrorMessageDownloading));
        return;
    }
    messageDownloading = true;
    auto messages = fetchMessages(store::FetchRequest(kEntityName));
    if (messages.empty()) {
        messageDownloading = false;
        if (completion) completion(std::nullopt);
        return;
    }
    struct Progress {
        std::size_t done = 0, total = 0;
        std::optional<base::Error> error;
        Completion completion;
    };
    // Shared by all the callbacks, so it lives until the last download has reported.
    auto progress = std::make_shared<Progress>();
    // Set before the loop because cached pages report at once from inside it. With three messages,
    // two of them cached, done reaches 2 of 3 during the loop and the round waits for the third.
    progress->total = messages.size();
    progress->completion = std::move(completion);
    for (const auto& o : messages)
        QVSMessage(o).downloadContentWithCompletion(
            [progress](bool, const std::optional<base::Error>& error) {
                ++progress->done;
                // The first error is kept for the end; the remaining downloads carry on.
                if (error && !progress->error) progress->error = error;
                if (progress->done < progress->total) return;
                // Lowered before the completion runs, so the completion can start another round.
                messageDownloading = false;
                if (progress->completion) progress->completion(progress->error);
            });
}

bool QVSMessage::isDownloading() {
    return messageDownloading;
}

// The file name is worked out again from the current contentUrl rather than stored; a message
// without cacheable content passes on no name.
void QVSMessage::deleteContent() const {
    QVSAdsResource::remove(contentFilename(), "QVSMessage");
}

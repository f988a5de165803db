/*
 * Carries a photo's traffic between the social server, the local store and the screens. An upload
 * runs in two server steps: the JPEG goes up and the reply names the file, then that name is added
 * as a photo; the manager's upload count and delegate cover both steps as one. An object's images,
 * likes and comments are read from its related sets and sorted or cut on each call. Icons are
 * fetched in two requests, address first and picture second, into a cache file named after the
 * bundle id. Likes, comments, deletions and complaints go out as named routes, and a deletion or
 * complaint touches the store only after the server accepted it.
 */
#include "social/core/QVSPhoto.h"

#include <algorithm>
#include <cctype>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/MultipartFormData.h"
#include "platform/net/URLError.h"
#include "platform/store/Context.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSObjectRequest.h"
#include "social/core/QVSOperation.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSocialConfiguration.h"

namespace {

// A type without a path pattern gives an empty path, not an error, so callers cannot tell the two
// apart.
std::string pathOf(unsigned type) {
    return QVSAppManager::manager()->httpClient()->pathPatthernWithType(type).value_or("");
}

// The end of one upload: the delegate hears it and the manager's count goes down.
void endUpload(bool finished) {
    // Balances one beginPhotoUpload, so each way out of a begun upload must come through here
    // once: a missed call leaves the count up, a second one lowers it for another upload. The
    // count drops before the delegate is told, so a delegate that looks at it already sees this
    // upload gone.
    auto manager = QVSAppManager::manager();
    manager->endPhotoUpload();
    if (auto delegate = manager->photoUploadDelegate()) {
        if (finished)
            delegate->photoUploadFinished();
        else
            delegate->photoUploadFailed();
    }
}

// A failed upload or add step: the user hears why, then the delegate and the caller.
void failUpload(const base::Error& error, const QVSPhoto::UploadCompletion& completion) {
    // Serves both steps, the sending of the file and the adding of the photo. The alert comes
    // first and the caller's completion last, so by the time the caller reacts the count and the
    // delegate are already settled.
    LOG_ERROR("social: photo upload failed: {} {}", error.domain(), error.code());
    auto manager = QVSAppManager::manager();
    manager->proccessError(error);
    // A refusal in the reply's envelope has no alert of its own: the person hears of it as of a
    // reply the server got wrong, or the bar would go with no word of why.
    if (error.domain() == kQVSocialErrorDomain)
        manager->proccessNetworkError(
            net::urlError(net::kURLErrorBadServerResponse, "The upload was refused.", ""), false);
    endUpload(false);
    completion(error, {});
}

// The second step of an upload, run while the first step's count is still held. It therefore ends
// the upload itself on success, and through failUpload on failure. The completion is copied into
// both callbacks because either may be the one that runs.
void addPhoto(const std::string& uniqueName, const std::optional<std::string>& comment,
              QVSPhoto::UploadCompletion completion) {
    auto manager = QVSAppManager::manager();
    base::Dictionary params{{"unique_name", uniqueName}, {"object_type", "photo"}};
    // Longitude and latitude go together or not at all; without a known location the photo is
    // added with neither.
    if (auto location = manager->location()) {
        params["lng"] = location->longitude;
        params["lat"] = location->latitude;
    }
    QVSOperation::socialOperationWithMethod(
        manager->httpClient(), "POST", pathOf(QVSPathObjectAdd), base::Value(std::move(params)),
        [uniqueName, comment, completion](const base::Value& reply) {
            // A reply without an integer id still counts as a finished upload; only the comment is
            // dropped, as there is no photo to attach it to.
            auto id = reply["payload"]["id"].getInteger();
            if (comment && id)
                QVSPhoto::postComment(*comment, *id, [](const std::optional<base::Error>& e) {
                    // The photo is already on the server at this point, so a failed comment is
                    // only logged and does not turn the upload into a failure.
                    if (e)
                        LOG_WARNING("social: photo comment failed: {} {}", e->domain(), e->code());
                });
            endUpload(true);
            completion(std::nullopt, uniqueName);
        },
        [completion](const base::Error& error) { failUpload(error, completion); });
}

}  // namespace

void QVSPhoto::uploadWithData(const base::Data& jpeg, const std::optional<std::string>& comment,
                              UploadCompletion completion) {
    auto manager = QVSAppManager::manager();
    // Signed out the caller still hears 401: a completion never called would leave its screen
    // waiting for good.
    if (!manager->isUserAuthorized()) {
        // Returns before beginPhotoUpload, so there is no count to lower and no delegate call to
        // match.
        completion(QVSErrorWithType(QVSErrorNoCredentials), {});
        return;
    }
    auto client = manager->httpClient();
    auto request =
        client->requestWithMethod("POST", pathOf(QVSPathObjectUpload) + "?object_type=photo");
    net::MultipartFormData form;
    // The bytes are copied into the form, so the request does not lean on the caller's buffer
    // after this method returns.
    form.appendPart("upload", std::string(jpeg.begin(), jpeg.end()), "photo.jpg", "image/jpeg");
    request.setMultipartBody(form);
    request.setTimeoutInterval(QVSHTTPClient::kRequestTimeout);

    // Counted before the delegate hears of it and before the request is sent, so that whichever
    // callback ends the upload finds it already counted.
    manager->beginPhotoUpload();
    if (auto delegate = manager->photoUploadDelegate()) delegate->photoUploadStarted();
    QVSOperation::sessionOperationWithRequest(
        client, std::move(request),
        [comment, completion](const base::Value& reply) {
            const std::string* name = reply["payload"]["unique_name"].getString();
            // A missing name and an empty one end the same way: the delegate hears a failure, but
            // the completion gets no error and an empty name. A caller must look at the name as
            // well as the error before it takes the upload as done.
            if (!name || name->empty()) {
                LOG_WARNING("social: the upload reply names no file");
                endUpload(false);
                completion(std::nullopt, {});
                return;
            }
            // The upload is not ended here: addPhoto takes over the count, and the delegate hears
            // nothing between the two steps.
            addPhoto(*name, comment, completion);
        },
        [completion](const base::Error& error) { failUpload(error, completion); });
}

QVSUser QVSPhoto::user() const {
    return getRelated<QVSUser>("user");
}

// Takes the first match in the order the related set gives. A photo known by its id alone, or one
// without an image of this size, yields an empty QVSImage, so callers need no separate check for a
// stored object.
QVSImage QVSPhoto::imageOfType(int type) const {
    if (!object()) return QVSImage();
    for (const auto& image : object()->relatedSet("images"))
        if (image->intValue("type") == type) return QVSImage(image);
    return QVSImage();
}

std::vector<store::ObjectPtr> QVSPhoto::sortedLikes() const {
    if (!object()) return {};
    auto likes = object()->relatedSet("likes");
    // The comparison must stay strict: with >= two likes of the same time would each sort before
    // the other, which std::stable_sort does not allow. Equal times keep the order of the related
    // set.
    std::stable_sort(likes.begin(), likes.end(), [](const auto& a, const auto& b) {
        return a->doubleValue("createdAt") > b->doubleValue("createdAt");
    });
    return likes;
}

std::vector<store::ObjectPtr> QVSPhoto::shortLikes() const {
    auto likes = sortedLikes();
    // The cut works because the list is already newest first: of 12 likes the 2 oldest go. A
    // shorter list is left as it is, since resize would otherwise pad it with empty pointers.
    if (likes.size() > 10) likes.resize(10);
    return likes;
}

// Descending is not simply the ascending list reversed: the sort is stable in both directions, so
// comments with the same createdAt keep their stored order either way.
std::vector<QVSComment> QVSPhoto::sortedCommentsAscending(bool ascending) const {
    auto comments = getRelatedSet<QVSComment>("comments");
    std::stable_sort(comments.begin(), comments.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.createdAt() < b.createdAt() : a.createdAt() > b.createdAt();
    });
    return comments;
}

std::vector<QVSComment> QVSPhoto::shortComments() const {
    // Sorted newest first before the cut, so the oldest fall away: comments made at times 1 to 7
    // give 7, 6, 5, 4, 3.
    auto comments = sortedCommentsAscending(false);
    if (comments.size() > 5) comments.resize(5);
    return comments;
}

bool QVSPhoto::isValidBundleId(const std::string& bundleId) {
    // The length limit also bounds the icon's file name: 155 characters plus "icon_" and ".png"
    // make at most 164.
    if (bundleId.empty() || bundleId.size() > 155) return false;
    // Starting as if a dot came before makes a leading dot fail by the same test as a doubled one.
    // "com.app-1" passes, ".app" fails at its first character, "a..b" at the second dot, and "a."
    // at the final return. A slash fails as well, which keeps the name inside the icon folder.
    char previous = '.';
    for (char c : bundleId) {
        // The cast matters: std::isalnum is undefined for negative values, which a plain char can
        // hold for bytes above 127.
        bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        if (!plain && !(c == '.' && previous != '.')) return false;
        previous = c;
    }
    return previous != '.';
}

std::optional<std::string> QVSPhoto::appIconName() const {
    std::string id = bundleId();
    if (!isValidBundleId(id)) return std::nullopt;
    return "icon_" + id + ".png";
}

std::optional<std::string> QVSPhoto::localAppIconPath() const {
    auto name = appIconName();
    if (!name) return std::nullopt;
    return base::files::join(base::files::join(base::files::cachesPath(), "QVSocial/icons"), *name);
}

// Looks at the disk on each call, so the answer changes from none to a URL once loadAppIconWithUrl
// has written the file.
std::optional<std::string> QVSPhoto::localAppIconUrl() const {
    auto path = localAppIconPath();
    if (!path || !base::files::exists(*path)) return std::nullopt;
    return "file://" + *path;
}

void QVSPhoto::loadAppIconWithCompletion(Handler completion) const {
    // Used only as a check of the bundle id: without a valid one there would be no file to save
    // to, so no request is sent.
    if (!appIconName()) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoStatus));
        return;
    }
    // The address of a file we then download: asked over HTTPS like every social request.
    std::string url = "https://" + QVSocialConfiguration::socialHost() +
                      "/apps/icon.php?app=" + base::text::percentEncode(bundleId());
    net::HttpRequest request(url);
    request.setHTTPShouldHandleCookies(false);
    request.setValue("application/json", "Accept");
    // The callback holds a copy instead of `this`, because the caller's photo may be gone when the
    // reply arrives.
    QVSPhoto photo = *this;
    QVSAppManager::manager()->httpClient()->send(
        std::move(request),
        [photo, completion = std::move(completion)](const net::HttpResponse& response,
                                                    const std::optional<base::Error>& error) {
            if (error) {
                // Here the caller hears the error before the manager does, the reverse of
                // failUpload.
                if (completion) completion(error);
                QVSAppManager::manager()->proccessError(*error);
                return;
            }
            auto reply = QVSOperation::parseReply(response);
            // A reply that cannot be parsed and one without a "url" string are treated alike: the
            // caller gets a bad server response error, and the manager is not told.
            const std::string* iconUrl = reply.ok() ? (*reply)["url"].getString() : nullptr;
            if (!iconUrl || iconUrl->empty()) {
                LOG_WARNING("social: the icon reply names no file");
                if (completion)
                    completion(base::Error::withDescription(
                        net::kURLErrorDomain, net::kURLErrorBadServerResponse, "no icon address"));
                return;
            }
            photo.loadAppIconWithUrl(*iconUrl, completion);
        });
}

void QVSPhoto::loadAppIconWithUrl(const std::string& url, Handler completion) const {
    // The target comes from the bundle id, never from the URL, and is fixed before sending, so a
    // change to the photo during the download does not move the file.
    auto path = localAppIconPath();
    if (!path) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoStatus));
        return;
    }
    net::HttpRequest request(url);
    request.setHTTPShouldHandleCookies(false);
    // Bounds the reply, because the whole picture is held in memory before it is written.
    request.setMaxReplyBytes(QVSHTTPClient::kMaxPictureBytes);
    QVSAppManager::manager()->httpClient()->send(
        std::move(request),
        [path = *path, completion = std::move(completion)](
            const net::HttpResponse& response, const std::optional<base::Error>& error) {
            // Collects the first thing that went wrong: the download, the folder, then the write.
            // The completion hears of any of them, but only a download error goes on to the
            // manager below.
            std::optional<base::Error> failure = error;
            if (!failure) {
                auto made =
                    base::files::createDirectories(base::files::deletingLastPathComponent(path));
                // When the folder could not be made, its result stands in for the write's, so one
                // check covers both. The atomic write keeps localAppIconUrl from pointing at a
                // half-written picture.
                auto written = made.ok() ? base::writeFileAtomically(path, response.body) : made;
                if (!written.ok()) failure = written.error();
            }
            if (completion) completion(failure);
            if (error) QVSAppManager::manager()->proccessError(*error);
        });
}

QVSPhoto QVSPhoto::photoWithId(int64_t photoId) {
    auto context = QVSCoreData::socialDefaultContext();
    // Without a store the photo still carries its id, so requests by id work while its stored
    // fields have no object behind them.
    if (!context) return QVSPhoto(photoId);
    auto found = context->fetch(store::FetchRequest(kEntityName)
                                    .where(store::Predicate::eq("photoId", photoId))
                                    .limitTo(1));
    // A failed fetch is handled like an empty one, and both go on to the insert. The new object is
    // not saved here.
    if (found.ok() && !found->empty()) return QVSPhoto(found->front());
    auto photo = context->insert(kEntityName);
    (void)photo->set("photoId", photoId);
    return QVSPhoto(photo);
}

void QVSPhoto::getPhotoInfoWithRouteName(const std::string& routeName,
                                         std::function<void()> completion) {
    auto mapper = QVSCoreData::objectMapper();
    // A missing mapper is turned into an error result, so it shares the exit below with a route
    // that cannot be built, and the completion still runs.
    auto path = mapper ? mapper->routes().pathForRoute(routeName, {{"photoId", photoId()}})
                       : base::Result<std::string>(QVSErrorWithType(QVSErrorNoStatus));
    if (!path.ok()) {
        LOG_ERROR("social: {} cannot be sent: {}", routeName, path.error().description());
        if (completion) completion();
        return;
    }
    // The reply's photo is identified by its id, so it lands on this one.
    QVSObjectRequest::send(
        "GET", *path, base::Value(base::Dictionary{{"object_type", "photo"}}), true,
        [routeName, completion = std::move(completion)](const std::optional<base::Error>& error,
                                                        const store::MappingResult&,
                                                        const base::Value&) {
            // There is no return after the error: the completion must run in both cases. It
            // carries no error, so a caller cannot tell from it whether the store was refreshed.
            if (error) {
                LOG_ERROR("social: {} failed: {} {}", routeName, error->domain(), error->code());
                QVSAppManager::manager()->proccessError(*error);
            }
            if (completion) completion();
        });
}

void QVSPhoto::getPhotoInfoWithCompletion(std::function<void()> completion) {
    getPhotoInfoWithRouteName("GetPhoto", std::move(completion));
}

void QVSPhoto::getPhotoLikersWithCompletion(std::function<void()> completion) {
    getPhotoInfoWithRouteName("GetPhotoLikers", std::move(completion));
}

void QVSPhoto::getPhotoCommentsWithCompletion(std::function<void()> completion) {
    getPhotoInfoWithRouteName("GetPhotoComments", std::move(completion));
}

void QVSPhoto::postComment(const std::string& text, Handler handler) const {
    postComment(text, photoId(), std::move(handler));
}

void QVSPhoto::postLikeWithHandler(Handler handler) const {
    QVSObjectRequest::sendRoute("PostLike", {{"photoId", photoId()}}, {}, std::move(handler));
}

void QVSPhoto::postUnlikeWithHandler(Handler handler) const {
    QVSObjectRequest::sendRoute("PostUnlike", {{"photoId", photoId()}}, {}, std::move(handler));
}

void QVSPhoto::deletePhotoWithHandler(Handler handler) const {
    QVSPhoto photo = *this;
    QVSObjectRequest::sendRoute(
        "DeletePhoto", {{"photoId", photoId()}}, {},
        [photo, handler = std::move(handler)](const std::optional<base::Error>& error) {
            // Gone from the server: no stored page shows it again either.
            if (!error) photo.removeFromStore();
            if (handler) handler(error);
        });
}

void QVSPhoto::removeFromStore() const {
    auto context = QVSCoreData::socialDefaultContext();
    // A photo known only by its id has nothing to remove, and one already deleted while the
    // request was under way must not be deleted twice.
    if (!context || !object() || object()->isDeleted()) return;
    context->deleteObject(object());
    auto saved = context->save();
    // A failed save is only logged; deletePhotoWithHandler still reports success, since the server
    // has deleted the photo.
    if (!saved.ok()) LOG_ERROR("social: deleted photo not saved: {}", saved.error().description());
}

void QVSPhoto::postComplaintWithHandler(Handler handler) const {
    QVSPhoto photo = *this;
    QVSObjectRequest::sendRoute(
        "PostComplaint", {}, base::Value(base::Dictionary{{"photo_id", photoId()}}),
        [photo, handler = std::move(handler)](const std::optional<base::Error>& error) {
            if (error) {
                if (handler) handler(error);
                return;
            }
            // The handler is handed on to createComplaintWithPhoto instead of being called here,
            // so success is not reported before the marker step has begun.
            QVSComplaint::createComplaintWithPhoto(photo, handler);
        });
}

void QVSPhoto::postComment(const std::string& text, int64_t photoId, Handler handler) {
    QVSObjectRequest::sendRoute("PostComment", {{"photoId", photoId}},
                                base::Value(base::Dictionary{{"text", text}}), std::move(handler));
}

/*
 * Drives log-in, permission requests, Open Graph sharing and photo upload through the library's
 * active session, which is fetched when needed and not stored in the wrapper. Authorization is a
 * chain of tasks: open the session with the read permissions, then for publishing ask for the
 * missing publish permissions once the application is active, then report through
 * finishAuthorization. Sharing works on the dictionary that ogObjectWithName builds from the
 * object URL and namespace, so those two must be set first. Library answers pass through onMain,
 * and the one-shot notification waits are kept per name in notificationCallbacks_.
 */
#include "qv/QVFacebook.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WeakCallbackOr.h"
#include "platform/gfx/Image.h"
#include "platform/svc/FacebookSession.h"
#include "platform/ui/Application.h"

namespace {

using Names = std::vector<std::string>;
using ErrorOpt = std::optional<base::Error>;

// The slot is a function-local static, built on first call, so code running during static
// initialization can use it too.
base::SharedSlot<QVFacebook>& sharedSlot() {
    static base::SharedSlot<QVFacebook> slot;
    return slot;
}

// Returns a reference into the slot, so assigning to the result replaces the provider for all
// wrappers. Until one is assigned the function is empty, which appPermissions tests before calling
// it.
QVFacebook::PermissionsProvider& providerSlot() {
    static base::SharedSlot<QVFacebook::PermissionsProvider> provider;
    return *provider.get();
}

std::shared_ptr<svc::FacebookSession> session() {
    return svc::FacebookSession::activeSession();
}

base::Error facebookError(std::int64_t code, const std::string& description) {
    return base::Error::withDescription(QVFacebook::kErrorDomain, code, description);
}

// The library may answer on any thread; its answer is used on the main loop.
template <class Fn>
auto onMain(Fn fn) {
    // The arguments are copied into the posted closure because the library's references may be
    // gone by the time the main loop runs it. The callback is copied as well, once per answer, so
    // anything that must be used up across several answers has to sit behind shared state, as the
    // task source and the share handler do.
    return [fn = std::move(fn)](auto&&... args) mutable {
        base::postToMain([fn, args...]() mutable { fn(args...); });
    };
}

std::string stringOf(const base::Value& value, std::string_view key) {
    return value[key].stringValue();
}

}  // namespace

std::shared_ptr<QVFacebook> QVFacebook::defaultFacebook() {
    return sharedSlot().get();
}

void QVFacebook::setDefaultFacebook(std::shared_ptr<QVFacebook> facebook) {
    // Compares with peek rather than get, since get would create a wrapper only to replace it.
    // Setting the wrapper already in place changes nothing.
    if (facebook == sharedSlot().peek()) return;
    sharedSlot().set(std::move(facebook));
}

void QVFacebook::resetForTesting() {
    sharedSlot().reset();
    providerSlot() = nullptr;
}

void QVFacebook::prepareWithPermissions(const std::vector<std::string>& permissions,
                                        const std::string& ogObjectURL) {
    permissions_ = permissions;
    ogObjectURL_ = ogObjectURL;
}

std::vector<std::string> QVFacebook::appPermissions() const {
    // A provider wins outright: even when it returns an empty list, the wrapper's own permissions_
    // are not consulted.
    if (const auto& provider = providerSlot()) return provider();
    return permissions_;
}

void QVFacebook::setAppPermissionsProvider(PermissionsProvider provider) {
    providerSlot() = std::move(provider);
}

bool QVFacebook::isPublishPermission(const std::string& permission) {
    // A plain substring test, case-sensitive: "publish_actions" is a publish permission, "email"
    // is a read one. readPermissons and publishPermissions both rely on it, so each configured
    // permission lands in exactly one of the two lists.
    return permission.find("publish") != std::string::npos;
}

std::vector<std::string> QVFacebook::readPermissons() const {
    std::vector<std::string> out;
    for (const auto& p : appPermissions())
        if (!isPublishPermission(p)) out.push_back(p);
    return out;
}

std::vector<std::string> QVFacebook::publishPermissions() const {
    std::vector<std::string> out;
    for (const auto& p : appPermissions())
        if (isPublishPermission(p)) out.push_back(p);
    return out;
}

bool QVFacebook::isAuthorizedWithPermission(const std::optional<std::string>& permission) const {
    auto s = session();
    // An open session without a token counts as not authorized, whichever permission is asked
    // about.
    if (!s->isOpen() || s->accessToken().empty()) return false;
    if (!permission) return true;
    const Names held = s->permissions();
    return std::find(held.begin(), held.end(), *permission) != held.end();
}

// Session and permissions

base::Task<bool> QVFacebook::openActiveSessionTaskAndAllowUI(bool allowUI) {
    BASE_DCHECK_MAIN_THREAD();
    base::TaskCompletionSource<bool> source;
    auto s = session();
    if (s->isOpen()) {
        // False tells the continuations that no log-in took place, so finishAuthorization reports
        // success without tracking an event.
        source.setResult(false);
        return source.task();
    }
    const bool openedAtOnce = s->openWithReadPermissions(
        readPermissons(), allowUI, svc::FacebookSession::kLoginBehaviorUseSystemAccountIfPresent,
        svc::FacebookSession::kDefaultAudienceNone, onMain([source](const ErrorOpt& error) mutable {
            // The library can call this again for later session changes, long after the task was
            // settled; only the first outcome counts.
            if (source.task().isCompleted()) return;
            if (error)
                (void)source.trySetError(*error);  // a later state change is ignored
            else
                (void)source.trySetResult(true);
        }));
    // Without log-in UI, a session that did not open at once is settled here with error 604
    // instead of waiting. The library's answer is posted to the main loop and so arrives after
    // this line, where the completed check drops it. When the session did open at once, that
    // posted answer completes the task.
    if (!openedAtOnce && !allowUI)
        (void)source.trySetError(facebookError(
            kErrorLoginUINotAllowed, "The Facebook session cannot open without logging in"));
    return source.task();
}

// Compares the configured publish permissions with those the session holds now, keeping the
// configured order. With "publish_actions" and "publish_stream" configured and only the first
// held, the result is "publish_stream".
std::vector<std::string> QVFacebook::missingPublishPermissions() const {
    const Names held = session()->permissions();
    Names missing;
    for (const auto& p : publishPermissions())
        if (std::find(held.begin(), held.end(), p) == held.end()) missing.push_back(p);
    return missing;
}

base::Task<bool> QVFacebook::reauthorizeActiveSessionTaskForPublishAndAllowUI(bool allowUI) {
    BASE_DCHECK_MAIN_THREAD();
    base::TaskCompletionSource<bool> source;
    // The request is made only while the application is active. Otherwise it waits for the next
    // activation, and the task returned below stays pending until then. The source is copied into
    // the callback, and the copies complete the same task.
    if (ui::Application::shared().applicationState() == ui::ApplicationState::Active) {
        reauthorizeStep(allowUI, source);
    } else {
        trackNotificationWithName(ui::Application::kDidBecomeActiveNotification,
                                  base::bindWeak(this, [allowUI, source](QVFacebook& self) {
                                      self.reauthorizeStep(allowUI, source);
                                  }));
    }
    return source.task();
}

void QVFacebook::reauthorizeStep(bool allowUI, base::TaskCompletionSource<bool> source) {
    // Worked out when the step runs, not when it was asked for, so permissions gained while
    // waiting for activation are not requested again. With none missing the task gives false, even
    // if allowUI is false or the session is closed.
    const Names missing = missingPublishPermissions();
    if (missing.empty()) {
        source.setResult(false);
        return;
    }
    // Permissions are missing and none can be asked for: callers must not go on to publish.
    if (!allowUI || !session()->isOpen()) {
        source.setError(facebookError(kErrorPublishPermissionsMissing,
                                      "The Facebook publish permissions were not granted"));
        return;
    }
    auto stillMissing = base::bindWeakOr(
        this, false, [](QVFacebook& self) { return !self.missingPublishPermissions().empty(); });
    session()->requestNewPublishPermissions(
        missing, svc::FacebookSession::kDefaultAudienceEveryone,
        onMain([stillMissing, source](const ErrorOpt& error) mutable {
            if (error) {
                (void)source.trySetError(*error);
                return;
            }
            // An answer without an error does not prove that the permissions were granted, for the
            // user may decline some of them. The session's list is therefore compared again, and
            // anything still missing becomes error 605.
            if (stillMissing()) {
                (void)source.trySetError(
                    facebookError(kErrorPublishPermissionsMissing,
                                  "The Facebook publish permissions were not granted"));
                return;
            }
            (void)source.trySetResult(true);
        }));
}

void QVFacebook::finishAuthorization(const char* label, const base::Task<bool>& task,
                                     const ErrorHandler& handler) {
    const ErrorOpt error = task.isFaulted() ? ErrorOpt(task.error()) : std::nullopt;
    // The error is tested first because a faulted task has no result to read. A result of false
    // means nothing was requested, so no event is tracked, yet the handler and then the state
    // change block are still told of success.
    if (error || task.result()) trackEventWithLabel(label, error);
    if (handler) handler(error);
    if (authorizationStateChangeBlock_) authorizationStateChangeBlock_(error);
}

void QVFacebook::authorizeAndAllowUI(bool allowUI, ErrorHandler handler) {
    // The strong reference keeps the wrapper alive until the flow ends, even if it is replaced as
    // the default meanwhile. It requires that the wrapper is owned by a shared_ptr; on one that is
    // not, shared_from_this throws.
    auto self = shared_from_this();
    (void)openActiveSessionTaskAndAllowUI(allowUI).continueWith(
        [self, handler = std::move(handler)](const base::Task<bool>& task) {
            self->finishAuthorization("Open Session", task, handler);
        });
}

void QVFacebook::authorizeForPublishAndAllowUI(bool allowUI, ErrorHandler handler) {
    auto self = shared_from_this();
    (void)openActiveSessionTaskAndAllowUI(allowUI)
        .continueWith([self, allowUI](const base::Task<bool>& task) {
            // The opening step is tracked here on its own, when it failed or really opened the
            // session. The caller's handler is not called yet; it hears one outcome, after the
            // publish step.
            if (task.isFaulted() || task.result()) {
                const ErrorOpt error = task.isFaulted() ? ErrorOpt(task.error()) : std::nullopt;
                self->trackEventWithLabel("Open Session", error);
            }
            // Passing the fault on skips the permission request. The last continuation then tracks
            // the same error under the publish label and hands it to the handler.
            if (task.isFaulted()) return base::Task<bool>::fromError(task.error());
            return self->reauthorizeActiveSessionTaskForPublishAndAllowUI(allowUI);
        })
        .continueWith([self, handler = std::move(handler)](const base::Task<bool>& task) {
            self->finishAuthorization("Active Session Publish", task, handler);
        });
}

void QVFacebook::trackEventWithLabel(const std::string&, const std::optional<base::Error>&) {}

// Notification waits

void QVFacebook::trackNotificationWithName(const std::string& name, NotificationCallback callback) {
    BASE_DCHECK_MAIN_THREAD();
    Wait& wait = notificationCallbacks_[name];
    wait.callbacks.push_back(std::move(callback));
    // One observation serves all the callbacks waiting for a name, so later callers only join the
    // list. The observer holds the wrapper weakly and does not keep it alive.
    if (wait.subscription) return;
    wait.subscription = base::NotificationCenter::defaultCenter().addObserver(
        name, base::bindWeak(weak_from_this(), [](QVFacebook& self, const base::Notification& n) {
            self.notificationReceived(n);
        }));
}

std::size_t QVFacebook::pendingNotificationCount(const std::string& name) const {
    auto it = notificationCallbacks_.find(name);
    return it == notificationCallbacks_.end() ? 0 : it->second.callbacks.size();
}

void QVFacebook::notificationReceived(const base::Notification& notification) {
    auto it = notificationCallbacks_.find(notification.name);
    if (it == notificationCallbacks_.end()) return;
    // The callbacks are moved out and the entry erased before any of them runs. A callback may
    // therefore wait for the same name again: that makes a new entry with its own subscription,
    // which runs on the next posting, and the loop here is not disturbed.
    const auto callbacks = std::move(it->second.callbacks);
    notificationCallbacks_.erase(it);  // ends the observation
    for (const auto& callback : callbacks) callback(notification);
}

// Open Graph

std::string QVFacebook::actionType(const std::string& action) const {
    // "post" is a built-in type and needs no namespace. With the namespace "demo", "win" becomes
    // "demo:win".
    if (action == "post") return "og:posts";
    if (appNamespace_.empty()) return {};
    return appNamespace_ + ":" + action;
}

base::Value QVFacebook::ogObjectWithName(const Text& name, const Text& action, const Text& title,
                                         const Text& description, const Text& image,
                                         const base::Value& data,
                                         const base::Value& queryParams) const {
    // Absent and empty differ here: an absent text gives null, while an empty title, description
    // or image is accepted, left out of the query and kept as an empty string in the object.
    if (ogObjectURL_.empty() || !action || !name || !title || !description || !image) return {};
    std::vector<std::pair<std::string, std::string>> query{{"action", *action}, {"object", *name}};
    // Replaces the value of a key already present, keeping its position, so that no key appears
    // twice in the URL.
    auto put = [&query](const std::string& key, const std::string& value) {
        for (auto& pair : query)
            if (pair.first == key) {
                pair.second = value;
                return;
            }
        query.emplace_back(key, value);
    };
    if (!title->empty()) put("title", *title);
    if (!description->empty()) put("description", *description);
    if (!image->empty()) put("image", *image);
    // Applied after the texts, so a caller's parameter can override action, object, title,
    // description or image. The namespace is put later and wins over a parameter of that name.
    if (const auto* params = queryParams.getDictionary())
        for (const auto& [key, value] : *params) put(key, value.stringValue());
    std::string type = "object";
    if (*name != "object") {
        if (appNamespace_.empty()) return {};
        type = appNamespace_ + ":" + *name;
        put("namespace", appNamespace_);
    }
    std::string url = ogObjectURL_;
    // With the name "cup", action "win", title "Gold", an empty description, image "pic" and
    // namespace "demo", the query is "?action=win&object=cup&title=Gold&image=pic&namespace=demo".
    for (std::size_t i = 0; i < query.size(); ++i)
        url += (i == 0 ? "?" : "&") + query[i].first + "=" +
               base::text::percentEncode(query[i].second);
    base::Value object = base::Value::dictionary({{"type", type},
                                                  {"title", *title},
                                                  {"image", *image},
                                                  {"url", url},
                                                  {"description", *description}});
    base::Value objectData = base::Value::dictionary();
    if (const auto* entries = data.getDictionary())
        for (const auto& [key, value] : *entries) objectData[key] = value;
    object["data"] = objectData;
    return object;
}

void QVFacebook::shareAction(const std::string& action, const std::string& object,
                             const base::Value& ogObject, ShareHandler completionHandler) {
    BASE_DCHECK_MAIN_THREAD();
    if (action.empty() || object.empty() || !ogObject.isDictionary()) {
        if (completionHandler)
            completionHandler(false, facebookError(kErrorMissingArgument,
                                                   "An action, an object name and an Open "
                                                   "Graph object are needed to share"));
        return;
    }
    const std::string type = actionType(action);
    base::Value graphAction = base::Value::dictionary();
    const base::Value* url = ogObject.find("url");
    // An object with a URL is sent as that URL alone; without one, the whole dictionary is sent in
    // its place.
    graphAction[object] = url && url->isString() ? *url : ogObject;
    const base::Value params = base::Value::dictionary(
        {{"action", graphAction}, {"actionType", type}, {"previewPropertyName", object}});
    // Both dialogs' callbacks are copied for each answer, so the handler lives in shared storage.
    // The exchange that empties it before the call is then seen by all copies, and a repeated
    // answer cannot run it twice.
    auto handler = std::make_shared<ShareHandler>(std::move(completionHandler));
    auto s = session();
    if (s->canPresentShareDialog(params)) {
        s->presentShareDialog(
            params, onMain([handler](const base::Value& results, const ErrorOpt& error) {
                LOG_INFO("{}", error ? "Error: " + error->description() : "Success!");
                // Success here means that the results carry a post id. A dialog that ends without
                // a post or an error gives false with no error.
                if (*handler) std::exchange(*handler, nullptr)(results.contains("postId"), error);
            }));
        return;
    }
    const base::Value feed =
        base::Value::dictionary({{"name", stringOf(ogObject, "title")},
                                 {"description", stringOf(ogObject, "description")},
                                 {"link", stringOf(ogObject, "url")},
                                 {"image", stringOf(ogObject, "image")}});
    s->presentFeedDialog(
        feed,
        onMain([handler](bool completed, const std::string& resultURL, const ErrorOpt& error) {
            LOG_INFO("{}", error ? "Error: " + error->description() : "Success!");
            // The bare success URL carries no post details, so a dialog that completed with
            // exactly that URL is reported as not shared.
            const bool success = completed && resultURL != svc::FacebookSession::kDialogSuccessURL;
            if (*handler) std::exchange(*handler, nullptr)(success, error);
        }));
}

void QVFacebook::publishActionWithName(const std::string& action, const std::string& object,
                                       const base::Value& ogObject, const std::string& message,
                                       const std::optional<std::string>& imagePath,
                                       ErrorHandler completionHandler) {
    BASE_DCHECK_MAIN_THREAD();
    base::Value graphAction = base::Value::dictionary();
    // Only the object's URL is posted, unlike in shareAction; an object's other entries are not
    // used. With the namespace "demo", the action "win" goes to "me/demo:win".
    graphAction[object] = stringOf(ogObject, "url");
    if (!message.empty()) {
        graphAction["message"] = message;
        graphAction["fb:explicitly_shared"] = "true";
    }
    if (imagePath) {
        graphAction["image[0][url]"] = *imagePath;
        graphAction["image[0][user_generated]"] = "true";
    }
    session()->startGraphRequest(
        "me/" + actionType(action), graphAction, "POST",
        onMain([handler = std::move(completionHandler)](const base::Value&, const ErrorOpt& error) {
            if (handler) handler(error);
        }));
}

void QVFacebook::uploadPhoto(const gfx::Image& image, const std::string& name,
                             ErrorHandler completion) {
    BASE_DCHECK_MAIN_THREAD();
    const auto png = image.pngData();
    if (!png) {
        if (completion)
            completion(facebookError(kErrorPhotoNotUploaded, "The photo could not be encoded."));
        return;
    }
    session()->uploadPhotoBatch(
        *png, onMain([name, completion](const base::Value& result, const ErrorOpt& error) {
            // An error and a reply that is not a dictionary both end as an empty source, so the
            // single test below covers every failed upload. The library's own error is preferred
            // to the general one.
            const std::string source =
                error || !result.isDictionary() ? std::string() : stringOf(result, "source");
            if (source.empty()) {
                if (completion)
                    completion(error ? error
                                     : facebookError(kErrorPhotoNotUploaded,
                                                     "Facebook did not return the photo."));
                return;
            }
            session()->presentShareDialogWithLink(source, name);
            if (completion) completion(std::nullopt);
        }));
}

void QVFacebook::logout() {
    session()->closeAndClearTokenInformation();
}

void QVFacebook::loadAboutMeWithCompletion(ProfileHandler completion) {
    // The profile request waits for authorization, which may show the log-in UI. If that fails,
    // the completion gets an empty user and the error, and no request is sent.
    authorizeAndAllowUI(true, [completion = std::move(completion)](const ErrorOpt& error) {
        if (error) {
            if (completion) completion({}, error);
            return;
        }
        session()->startGraphRequest(
            "me", base::Value::dictionary(), "GET",
            onMain([completion](const base::Value& user, const ErrorOpt& requestError) {
                if (completion) completion(user, requestError);
            }));
    });
}

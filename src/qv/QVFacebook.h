#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/base/Task.h"
#include "platform/base/Value.h"

namespace base {
struct Notification;
}
namespace gfx {
class Image;
}

// The one Facebook entry of the application and the maker's libraries, over the client
// library's active session (svc::FacebookSession): the session with the read permissions, the
// publish permissions on demand, Open Graph objects, sharing and publishing actions, photo
// upload, the profile and logout. Every library callback is moved to the main loop before a task
// completes; handlers run on the main thread.
class QVFacebook : public std::enable_shared_from_this<QVFacebook> {
  public:
    static constexpr const char* kErrorDomain = "com.nevoria.qvfacebook";
    // The session could not open without its log-in interface, which was not allowed.
    static constexpr std::int64_t kErrorLoginUINotAllowed = 604;
    // After a request for publish permissions (or with none possible) some are still missing.
    static constexpr std::int64_t kErrorPublishPermissionsMissing = 605;

    using PermissionsProvider = std::function<std::vector<std::string>()>;
    using ErrorHandler = std::function<void(const std::optional<base::Error>&)>;
    using ShareHandler = std::function<void(bool success, const std::optional<base::Error>&)>;
    using ProfileHandler =
        std::function<void(const base::Value& user, const std::optional<base::Error>&)>;
    using NotificationCallback = std::function<void(const base::Notification&)>;

    QVFacebook() = default;
    virtual ~QVFacebook() = default;
    QVFacebook(const QVFacebook&) = delete;
    QVFacebook& operator=(const QVFacebook&) = delete;

    // The shared wrapper, made on first use; setDefaultFacebook replaces it (null: a new one on
    // next use).
    static std::shared_ptr<QVFacebook> defaultFacebook();
    static void setDefaultFacebook(std::shared_ptr<QVFacebook> facebook);
    // Forgets the shared wrapper and the application's permissions; for tests.
    static void resetForTesting();

    // Names the Open Graph objects and actions.
    void setAppNamespace(const std::string& appNamespace) { appNamespace_ = appNamespace; }
    const std::string& appNamespace() const { return appNamespace_; }

    // Gives the wrapper its permission list and its Open Graph object URL.
    void prepareWithPermissions(const std::vector<std::string>& permissions,
                                const std::string& ogObjectURL);
    const std::string& ogObjectURL() const { return ogObjectURL_; }
    void setOgObjectURL(const std::string& url) { ogObjectURL_ = url; }
    void setUrlSchemeSuffix(const std::string& suffix) { urlSchemeSuffix_ = suffix; }
    const std::string& urlSchemeSuffix() const { return urlSchemeSuffix_; }
    // Told the outcome (none on success) of every authorization flow.
    void setAuthorizationStateChangeBlock(ErrorHandler block) {
        authorizationStateChangeBlock_ = std::move(block);
    }

    // The application's permissions when it gave them (setAppPermissionsProvider), for every
    // wrapper whatever it was given; else the list it was given.
    std::vector<std::string> appPermissions() const;
    void setAppPermissions(const std::vector<std::string>& permissions) {
        permissions_ = permissions;
    }
    // The application's own answer to appPermissions; empty: none.
    static void setAppPermissionsProvider(PermissionsProvider provider);

    // Of appPermissions, in order: those without "publish", and those with it.
    std::vector<std::string> readPermissons() const;
    std::vector<std::string> publishPermissions() const;
    // "SELF CONTAINS 'publish'": what makes a permission a publish one.
    static std::string publishPermissonPredicateString() { return "SELF CONTAINS 'publish'"; }
    static bool isPublishPermission(const std::string& permission);

    // The active session is open, has a token and (when one is named) holds the permission.
    bool isAuthorized() const { return isAuthorizedWithPermission(std::nullopt); }
    bool isAuthorizedWithPermission(const std::optional<std::string>& permission) const;

    // Session tasks: true when this call opened the session or got the permissions, false when
    // no request was made; or an error (604, 605, or the library's own).
    base::Task<bool> openActiveSessionTaskAndAllowUI(bool allowUI);
    base::Task<bool> reauthorizeActiveSessionTaskForPublishAndAllowUI(bool allowUI);
    void authorizeAndAllowUI(bool allowUI, ErrorHandler handler);
    void authorizeForPublishAndAllowUI(bool allowUI, ErrorHandler handler);

    // An Open Graph object for posting ({"type", "title", "image", "url", "description",
    // "data"}), or null when the object URL, action, name, title, description or image is missing
    // or (for a name other than "object") no namespace is set. Query values are escaped, so a
    // value cannot add a query key.
    using Text = std::optional<std::string>;
    base::Value ogObjectWithName(const Text& name, const Text& action, const Text& title,
                                 const Text& description, const Text& image,
                                 const base::Value& data, const base::Value& queryParams) const;
    // Shares an action on the object through the native dialog, else the web feed dialog.
    // Missing arguments: the handler hears an error (kErrorMissingArgument) at once, so a
    // caller waiting on it is never left waiting for a share that will not happen.
    static constexpr std::int64_t kErrorMissingArgument = 606;
    void shareAction(const std::string& action, const std::string& object,
                     const base::Value& ogObject, ShareHandler completionHandler = nullptr);
    // POSTs the action to "me/<type>"; the handler hears the error.
    void publishActionWithName(const std::string& action, const std::string& object,
                               const base::Value& ogObject, const std::string& message,
                               const std::optional<std::string>& imagePath,
                               ErrorHandler completionHandler);
    // Uploads the photo and offers a link share of the uploaded photo named `name`. The
    // completion hears none once the share is offered, else the library's error or
    // kErrorPhotoNotUploaded (a photo that cannot be encoded, a reply without the photo's link).
    static constexpr std::int64_t kErrorPhotoNotUploaded = 607;
    void uploadPhoto(const gfx::Image& image, const std::string& name,
                     ErrorHandler completion = nullptr);
    void logout();
    void loadAboutMeWithCompletion(ProfileHandler completion);
    // A hook for subclasses; does nothing here.
    virtual void trackEventWithLabel(const std::string& label,
                                     const std::optional<base::Error>& error);
    bool optionIsAvailable() const { return true; }

    // One-shot waits: every callback for the name runs once, in order, on its next posting.
    void trackNotificationWithName(const std::string& name, NotificationCallback callback);
    std::size_t pendingNotificationCount(const std::string& name) const;

    // The action type of an action name: "og:posts" for "post", else namespace ":" action
    // (empty without a namespace).
    std::string actionType(const std::string& action) const;

  private:
    struct Wait {
        std::vector<NotificationCallback> callbacks;
        base::Subscription subscription;
    };

    void notificationReceived(const base::Notification& notification);
    void finishAuthorization(const char* label, const base::Task<bool>& task,
                             const ErrorHandler& handler);
    std::vector<std::string> missingPublishPermissions() const;
    void reauthorizeStep(bool allowUI, base::TaskCompletionSource<bool> source);

    std::string appNamespace_;
    std::string ogObjectURL_;
    std::string urlSchemeSuffix_;
    std::vector<std::string> permissions_;
    ErrorHandler authorizationStateChangeBlock_;
    std::map<std::string, Wait> notificationCallbacks_;
};

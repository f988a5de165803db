/*
 * Builds Open Graph page links and posts achievements to Facebook. postAchievement() turns an item
 * into query pairs, performOGPostWithDict() encodes them into a URL and wraps it in an action, and
 * postAction() sends that through the active session, either at once or after publishing has been
 * authorized. The activity sheet's link uses the same URL builder but is only returned, with
 * nothing posted. A failed authorization and a failed request end in the same alert.
 */
#include "app/achievements/DXOpengraphPoster.h"

#include "app/achievements/AchivementDO.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXRedirectURLSetting.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/shell/QVFacebookExtension.h"
#include "platform/base/Environment.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/net/URLParts.h"
#include "platform/svc/FacebookSession.h"
#include "platform/ui/AlertView.h"
#include "qv/QVFacebook.h"

namespace {

using ErrorOpt = std::optional<base::Error>;

base::SharedSlot<DXOpengraphPoster>& posterSlot() {
    // A local static is built on first use, so it doesn't depend on the order in which globals are
    // initialized.
    static base::SharedSlot<DXOpengraphPoster> slot;
    return slot;
}

std::string posterText(const std::string& key) {
    return DXULocalizationManager::shared()->localizedStringForKey(key);
}

// Any type other than 0 and 1 counts as "timed", including values no section uses.
std::string achievementType(int sectionType) {
    if (sectionType == 0) return "regularity";
    if (sectionType == 1) return "variety";
    return "timed";
}

}  // namespace

std::shared_ptr<DXOpengraphPoster> DXOpengraphPoster::shared() {
    return posterSlot().get();
}

std::string DXOpengraphPoster::ogPageURL() {
    return "http://" +
           base::environmentValue(QVFacebookExtension::kWebContentHostVariable,
                                  QVFacebookExtension::kDefaultWebContentHost) +
           kOpenGraphPagePath;
}

std::string DXOpengraphPoster::encodeString(const std::string& value) {
    return base::text::percentEncode(value);
}

// The action is written straight after the page and the other pairs gather in `rest`, so the
// action leads wherever it stands in the list: title=A, action=x gives "?action=x&title=A".
std::string DXOpengraphPoster::ogURLFromDictionary(const Pairs& pairs) {
    std::string url = ogPageURL();
    std::string rest;
    bool hasAction = false;
    for (const auto& [key, value] : pairs) {
        // Stops instead of skipping, so pairs after a missing value are lost too; an optional pair
        // belongs at the end.
        if (!value) break;
        if (key == "action") {
            url += "?action=" + encodeString(*value);
            hasAction = true;
        } else {
            rest += "&" + key + "=" + encodeString(*value);
        }
    }
    // Without an action the first gathered pair has to open the query, so its "&" becomes "?":
    // "&title=A" turns into "?title=A".
    if (!hasAction && !rest.empty()) rest[0] = '?';
    return url + rest;
}

DXOpengraphPoster::Pairs DXOpengraphPoster::achievementPairs(const AchivementDO& item) {
    const std::string ns = QVFacebook::defaultFacebook()->appNamespace();
    return {{"action", "ach_post"},
            {"ach_type", achievementType(item.achivementSectionType())},
            {"og_obj", ns + ":achievement"},
            {"title", item.achivementCompleteText()},
            {"desc", item.achivementTitle()}};
}

void DXOpengraphPoster::postAchievement(const AchivementDO& item) {
    BASE_DCHECK_MAIN_THREAD();
    const std::string path = "me/" + QVFacebook::defaultFacebook()->appNamespace() + ":share";
    performOGPostWithDict(achievementPairs(item), path, kAchievementProperty);
}

void DXOpengraphPoster::performOGPostWithDict(const Pairs& pairs, const std::string& path,
                                              const std::string& objectProperty) {
    const std::string url = ogURLFromDictionary(pairs);
    LOG_INFO("OG: {}", url);
    // Only the achievement property is accepted; anything else is logged and dropped before the
    // user could be asked to authorize.
    if (objectProperty != kAchievementProperty) {
        LOG_ERROR("OG: Error! Unknown openGraphSelector was sent to OGGraphActionValue");
        return;
    }
    base::Value action = base::Value::dictionary();
    action[objectProperty] = base::Value::dictionary({{"url", url}});

    auto facebook = QVFacebook::defaultFacebook();
    // Posting straight away needs both an open session and the publish permission; if either is
    // missing, authorization comes first.
    if (svc::FacebookSession::activeSession()->isOpen() &&
        facebook->isAuthorizedWithPermission(kPublishPermission)) {
        postAction(action, path);
        return;
    }
    // The callback holds a strong reference, so the poster lives until authorization has finished.
    facebook->authorizeForPublishAndAllowUI(
        true, [self = shared_from_this(), action, path](const ErrorOpt& error) {
            // Without the permission the post could only fail.
            if (error) {
                LOG_ERROR("OG poster authorization failed: {}", error->description());
                showFailure();
                return;
            }
            self->postAction(action, path);
        });
}

void DXOpengraphPoster::postAction(const base::Value& action, const std::string& path) {
    auto session = svc::FacebookSession::activeSession();
    // This is also reached from the authorization callback, so the session is checked again; a
    // closed one ends the post without an alert.
    if (!session->isOpen()) return;
    session->startGraphRequest(path, action, "POST", [](const base::Value&, const ErrorOpt& error) {
        // The result is handled on the main thread because it may show an alert. The error is
        // captured by value, as the reference may be gone by the time this runs.
        base::postToMain([error] {
            LOG_INFO("OG poster with error: {}",
                     error ? error->userInfo().description() : std::string("{}"));
            if (error) {
                showFailure();
                return;
            }
            DXQVCManager::defaultManager()->trackEvent(kDXCRMShareAchievementEventId, std::nullopt);
        });
    });
}

void DXOpengraphPoster::showFailure() {
    auto alert = std::make_shared<ui::AlertView>(posterText("txtError"), posterText("txtTryLater"),
                                                 nullptr, "OK", std::vector<std::string>{});
    alert->show();
}

std::optional<std::string> DXOpengraphPoster::urlForIosActivitySharing() const {
    // Stays without a value until the CRM setting exists. It is the last pair below, so its
    // absence shortens the query by the redirect alone.
    std::optional<std::string> redirect;
    if (const auto& setting = DXQVCManager::defaultManager()->redirectURLSetting())
        redirect = setting->redirectURL();
    const Pairs pairs = {{"action", "share_act"},
                         {"title", posterText(kDXIOSSharingPostTitle)},
                         {"desc", posterText(kDXIOSSharingPostDescription)},
                         {"lang", Model::instance()->localizatedDownloadedLink()},
                         {"redirect", redirect}};
    const std::string url = ogURLFromDictionary(pairs);
    LOG_INFO("URL FOR IOS {}", url);
    if (!net::URLParts::parse(url)) return std::nullopt;
    return url;
}

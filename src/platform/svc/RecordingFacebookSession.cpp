/*
 * Plays a social-network session from scripted answers. Nearly every request is logged first and
 * then answered from members that the set...Answer methods filled beforehand, with the handler
 * called inside the request itself, before it returns. The open and closed flags, the token and
 * the granted permissions form the session state; opening, closing and publish requests change it.
 * Scripted answers are not used up, so the same one serves until it is replaced.
 */
#include "platform/svc/RecordingFacebookSession.h"

#include "platform/base/Environment.h"
#include "platform/base/Json.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/base/Text.h"
#include "platform/svc/FacebookSettings.h"

namespace svc {

namespace {

using base::text::asciiLowercase;

// The URL's scheme, lower-cased; empty when it has none.
std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    const std::string scheme = url.substr(0, colon);
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                       std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                           // The parameter is unsigned char because isalnum is undefined for
                           // negative values, which bytes above 127 can be as plain char.
                           return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                       });
    return valid ? asciiLowercase(scheme) : std::string();
}

}  // namespace

bool RecordingFacebookSession::handleOpenURL(const std::string& url) {
    const std::string appId = FacebookSettings::defaultAppID();
    // With the application ID "12" the URL must have the scheme "fb12". The ID is lower-cased too,
    // since schemeOf lowers its side. Without the empty test, a missing ID would let a plain "fb:"
    // URL match.
    const bool handled = !appId.empty() && schemeOf(url) == asciiLowercase("fb" + appId);
    record("handleOpenURL", base::Value::dictionary({{"url", url}, {"handled", handled}}));
    return handled;
}

void RecordingFacebookSession::handleDidBecomeActive() {
    record("handleDidBecomeActive");
}

// Ends the session but leaves the token, the permissions and the kept token, so a later open can
// succeed without a login; closeAndClearTokenInformation drops them.
void RecordingFacebookSession::close() {
    closed_ = true;
    open_ = false;
    record("close");
}

namespace {

base::Value namesValue(const std::vector<std::string>& names) {
    base::Array list;
    for (const auto& name : names) list.emplace_back(name);
    return base::Value(std::move(list));
}

}  // namespace

// Does not open the session; the kept token is used at the next openWithReadPermissions.
void RecordingFacebookSession::setKeptToken(const std::string& token, const Names& permissions) {
    keptToken_ = token;
    keptPermissions_ = permissions;
}

void RecordingFacebookSession::setOpen(const std::string& token, const Names& permissions) {
    openWith(token, permissions);
}

void RecordingFacebookSession::openWith(const std::string& token, const Names& permissions) {
    open_ = true;
    closed_ = false;
    token_ = token;
    granted_ = permissions;
}

// Returns true only when a kept token opened the session at once. A login returns false even when
// it succeeds, so callers must learn its result from the handler, which has already run by then.
bool RecordingFacebookSession::openWithReadPermissions(const std::vector<std::string>& permissions,
                                                       bool allowLoginUI, int loginBehavior,
                                                       int defaultAudience, ErrorHandler handler) {
    record("open", base::Value::dictionary({{"permissions", namesValue(permissions)},
                                            {"allowLoginUI", allowLoginUI},
                                            {"loginBehavior", loginBehavior},
                                            {"defaultAudience", defaultAudience}}));
    // A kept token wins over everything below, a scripted login error included, and brings its own
    // permissions, not the ones asked for.
    if (keptToken_) {
        openWith(*keptToken_, keptPermissions_);
        if (handler) handler(std::nullopt);
        return true;
    }
    // With no kept token and no login allowed there is nothing to report: the handler is not
    // called and the state stays as it was.
    if (!allowLoginUI) return false;
    if (loginError_) {
        if (handler) handler(loginError_);
        return false;
    }
    // A login that succeeds grants exactly the permissions asked for.
    openWith(base::environmentValue(kTokenVariable, "stand-in-token"), permissions);
    if (handler) handler(std::nullopt);
    return false;
}

void RecordingFacebookSession::requestNewPublishPermissions(
    const std::vector<std::string>& permissions, int defaultAudience, ErrorHandler handler) {
    record("requestPublish", base::Value::dictionary({{"permissions", namesValue(permissions)},
                                                      {"defaultAudience", defaultAudience}}));
    if (!publishError_) {
        // With no scripted list all the asked permissions are granted; a scripted empty list
        // grants none, yet the handler still gets no error. Names already held are skipped:
        // holding a and asking for a and b leaves a, b.
        for (const auto& name : publishGranted_.value_or(permissions))
            if (std::find(granted_.begin(), granted_.end(), name) == granted_.end())
                granted_.push_back(name);
    }
    if (handler) handler(publishError_);
}

void RecordingFacebookSession::setPublishAnswer(std::optional<base::Error> error,
                                                std::optional<Names> granted) {
    publishError_ = std::move(error);
    publishGranted_ = std::move(granted);
}

// Answers are matched by the exact path alone, whatever the method or parameters; a second answer
// for a path replaces the first.
void RecordingFacebookSession::setGraphAnswer(const std::string& path, base::Value result,
                                              std::optional<base::Error> error) {
    graphAnswers_[path] = {std::move(result), std::move(error)};
}

void RecordingFacebookSession::startGraphRequest(const std::string& path,
                                                 const base::Value& parameters,
                                                 const std::string& method, GraphHandler handler) {
    record("graph", base::Value::dictionary(
                        {{"path", path}, {"parameters", parameters}, {"method", method}}));
    // The fallback when nothing else applies. A scripted answer for the path comes first, then,
    // for "me" only, the environment's JSON; text that is not a JSON dictionary leaves this
    // fallback in place.
    GraphAnswer answer{base::Value::dictionary({{"id", "1"}}), std::nullopt};
    if (auto it = graphAnswers_.find(path); it != graphAnswers_.end()) {
        // Copied out of the map, so the handler may script a new answer for the same path while it
        // runs.
        answer = it->second;
    } else if (auto me = base::environmentValue(kMeVariable); me && path == "me") {
        if (auto parsed = base::parseJson(*me); parsed && parsed->isDictionary())
            answer.result = *parsed;
    }
    if (handler) handler(answer.result, answer.error);
}

void RecordingFacebookSession::setCustomAudienceAnswer(base::Value result,
                                                       std::optional<base::Error> error) {
    customAudienceAnswer_ = GraphAnswer{std::move(result), std::move(error)};
}

// Without a scripted answer the request does not start: it is logged with started false, and the
// handler is not called.
bool RecordingFacebookSession::startCustomAudienceThirdPartyIdRequest(GraphHandler handler) {
    record("customAudienceId",
           base::Value::dictionary({{"started", customAudienceAnswer_.has_value()}}));
    if (!customAudienceAnswer_) return false;
    if (handler) handler(customAudienceAnswer_->result, customAudienceAnswer_->error);
    return true;
}

void RecordingFacebookSession::uploadPhotoBatch(const base::Data& png, GraphHandler handler) {
    // Only the size is logged, not the picture's bytes.
    record("uploadPhoto", base::Value::dictionary({{"bytes", static_cast<int64_t>(png.size())}}));
    if (!handler) return;
    if (photoUploadError_) {
        // An error comes with a null result, so the handler must look at the error before reading
        // "id" or "source".
        handler(base::Value(), photoUploadError_);
        return;
    }
    handler(base::Value::dictionary({{"id", "1"}, {"source", photoSource_}}), std::nullopt);
}

// Answers from the scripted flag whatever the parameters, and leaves no entry in the log.
bool RecordingFacebookSession::canPresentShareDialog(const base::Value&) const {
    return shareDialogAvailable_;
}

void RecordingFacebookSession::presentShareDialog(const base::Value& actionParams,
                                                  GraphHandler handler) {
    record("shareDialog", base::Value::dictionary({{"params", actionParams}}));
    if (handler) handler(shareDialogAnswer_.result, shareDialogAnswer_.error);
}

void RecordingFacebookSession::setShareDialogAnswer(base::Value results,
                                                    std::optional<base::Error> error) {
    shareDialogAnswer_ = {std::move(results), std::move(error)};
}

void RecordingFacebookSession::presentFeedDialog(const base::Value& parameters,
                                                 FeedHandler handler) {
    record("feedDialog", base::Value::dictionary({{"params", parameters}}));
    if (handler) handler(feedCompleted_, feedResultURL_, feedError_);
}

void RecordingFacebookSession::setFeedAnswer(bool completed, const std::string& resultURL,
                                             std::optional<base::Error> error) {
    feedCompleted_ = completed;
    feedResultURL_ = resultURL;
    feedError_ = std::move(error);
}

// Takes no handler, so the log entry is its only effect.
void RecordingFacebookSession::presentShareDialogWithLink(const std::string& link,
                                                          const std::string& name) {
    record("linkDialog", base::Value::dictionary({{"link", link}, {"name", name}}));
}

void RecordingFacebookSession::closeAndClearTokenInformation() {
    record("closeAndClear");
    open_ = false;
    closed_ = true;
    token_.clear();
    granted_.clear();
    // Without this the next openWithReadPermissions would reopen the session from the kept token.
    // The kept permissions can stay, as they are read only along with that token.
    keptToken_.reset();
}

}  // namespace svc

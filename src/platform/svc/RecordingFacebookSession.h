#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/svc/FacebookSession.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps every call in order ("handleOpenURL" {"url", "handled"}, "handleDidBecomeActive",
// "close", "open" {"permissions", "allowLoginUI", "loginBehavior", "defaultAudience"},
// "requestPublish" {"permissions", "defaultAudience"}, "graph" {"path", "parameters",
// "method"}, "uploadPhoto" {"bytes"}, "shareDialog" {"params"}, "feedDialog" {"params"},
// "linkDialog" {"link", "name"}, "closeAndClear", "customAudienceId" {"started"}) and answers at
// once from its script, as a user and the service would. Takes the URLs whose scheme is "fb"
// followed by FacebookSettings' default application id (any case); none while no id is set.
//
// For a run against the social peer the environment sets the token the log-in interface grants
// ($CORVANA_FACEBOOK_TOKEN) and the "me" Graph reply ($CORVANA_FACEBOOK_ME, a JSON dictionary);
// a script set in code wins.
class RecordingFacebookSession : public FacebookSession, public CallRecorder {
  public:
    static constexpr const char* kTokenVariable = "CORVANA_FACEBOOK_TOKEN";
    static constexpr const char* kMeVariable = "CORVANA_FACEBOOK_ME";

    bool handleOpenURL(const std::string& url) override;
    void handleDidBecomeActive() override;
    void close() override;

    bool isOpen() const override { return open_; }
    std::string accessToken() const override { return open_ ? token_ : std::string(); }
    std::vector<std::string> permissions() const override { return open_ ? granted_ : Names{}; }

    bool openWithReadPermissions(const std::vector<std::string>& permissions, bool allowLoginUI,
                                 int loginBehavior, int defaultAudience,
                                 ErrorHandler handler) override;
    void requestNewPublishPermissions(const std::vector<std::string>& permissions,
                                      int defaultAudience, ErrorHandler handler) override;
    void startGraphRequest(const std::string& path, const base::Value& parameters,
                           const std::string& method, GraphHandler handler) override;
    void uploadPhotoBatch(const base::Data& png, GraphHandler handler) override;
    bool canPresentShareDialog(const base::Value& actionParams) const override;
    void presentShareDialog(const base::Value& actionParams, GraphHandler handler) override;
    void presentFeedDialog(const base::Value& parameters, FeedHandler handler) override;
    void presentShareDialogWithLink(const std::string& link, const std::string& name) override;
    void closeAndClearTokenInformation() override;
    bool startCustomAudienceThirdPartyIdRequest(GraphHandler handler) override;

    bool isClosed() const { return closed_; }

    // The script. A kept token opens the session without the log-in interface.
    using Names = std::vector<std::string>;
    void setKeptToken(const std::string& token, const Names& permissions);
    // Opens the session now, as a log-in before this process would have.
    void setOpen(const std::string& token, const Names& permissions);
    // What the log-in interface ends with; nothing: the user logs in, granting what was asked.
    void setLoginError(std::optional<base::Error> error) { loginError_ = std::move(error); }
    // What the publish request ends with: an error, or the permissions the user grants (none
    // given: every one asked).
    void setPublishAnswer(std::optional<base::Error> error, std::optional<Names> granted = {});
    // The Graph reply for a path (every path without its own: {"id": "1"}).
    void setGraphAnswer(const std::string& path, base::Value result,
                        std::optional<base::Error> error = {});
    void setPhotoSource(const std::string& source) { photoSource_ = source; }
    // The photo upload fails with the error (none: it succeeds).
    void setPhotoUploadError(std::optional<base::Error> error) {
        photoUploadError_ = std::move(error);
    }
    void setShareDialogAvailable(bool available) { shareDialogAvailable_ = available; }
    void setShareDialogAnswer(base::Value results, std::optional<base::Error> error = {});
    void setFeedAnswer(bool completed, const std::string& resultURL,
                       std::optional<base::Error> error = {});
    // The custom-audience id reply; until one is set the request cannot be started.
    void setCustomAudienceAnswer(base::Value result, std::optional<base::Error> error = {});

  private:
    struct GraphAnswer {
        base::Value result;
        std::optional<base::Error> error;
    };

    void openWith(const std::string& token, const Names& permissions);

    bool closed_ = false;
    bool open_ = false;
    std::string token_;
    Names granted_;
    std::optional<std::string> keptToken_;
    Names keptPermissions_;
    std::optional<base::Error> loginError_;
    std::optional<base::Error> publishError_;
    std::optional<Names> publishGranted_;
    std::map<std::string, GraphAnswer> graphAnswers_;
    std::string photoSource_ = "https://photos.example/photo.jpg";
    std::optional<base::Error> photoUploadError_;
    bool shareDialogAvailable_ = false;
    GraphAnswer shareDialogAnswer_;
    bool feedCompleted_ = true;
    std::string feedResultURL_ = "fbconnect://success?post_id=1";
    std::optional<base::Error> feedError_;
    std::optional<GraphAnswer> customAudienceAnswer_;
};

}  // namespace svc

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Time.h"
#include "platform/base/Value.h"
#include "qv/QVRateLogger.h"

namespace net {
class HttpTask;
struct HttpResponse;
}  // namespace net
namespace ui {
class CustomAlertView;
class ViewController;
}  // namespace ui

// Posted each time a rating of this version is stored; the object is the QVRate.
inline constexpr const char* QVRateAppDidInternalRateNotification =
    "QVRateAppDidInternalRateNotification";

// The rate prompt: at most once per counted run and until the user rated this version, after a
// store lookup in the user's country answered 200, a star alert; one to three stars open the
// feedback form (its text goes to the crash-report service as "<stars> | <text>"), four or five
// the store's rating page, at once or after the store alert. State per application version lives
// in the user defaults under "QVRateInfo_<version>". Main thread.
class QVRate : public std::enable_shared_from_this<QVRate> {
  public:
    using Completion = std::function<void(bool willShow)>;

    static constexpr const char* kRatedKey = "QVRateRatedKey";
    static constexpr const char* kDeclinedKey = "QVRateDeclinedKey";
    static constexpr const char* kLastPromptDateKey = "QVRateLastPromptDateKey";
    static constexpr const char* kLastPromptRunNumberKey = "QVRateLastPromptRunNumberKey";
    static constexpr const char* kPromptsNumberKey = "QVRatePromptsNumberKey";
    static constexpr std::uint64_t kAttemptsToShow = 5;
    static constexpr double kRetryInterval = 1.0;
    static constexpr double kStoreAlertDelay = 0.5;

    // The shared prompt, made on first use.
    static std::shared_ptr<QVRate> sharedInstance();
    // Forgets the shared prompt; for tests.
    static void resetForTesting();

    QVRate();

    const std::string& appStoreID() const { return appStoreID_; }
    void setAppStoreID(const std::string& id) { appStoreID_ = id; }
    // Straight to the store page instead of the store alert.
    bool forceToAppStore() const { return forceToAppStore_; }
    void setForceToAppStore(bool force) { forceToAppStore_ = force; }
    // A store lookup for the country "150" asks for "US" instead of "EU".
    bool shouldReplaceEUtoUSA() const { return replaceEUtoUSA_; }
    void setShouldReplaceEUtoUSA(bool replace) { replaceEUtoUSA_ = replace; }
    // Opened instead of the computed rating link when set.
    const std::string& forceRateUrl() const { return forceRateUrl_; }
    void setForceRateUrl(const std::string& url) { forceRateUrl_ = url; }
    const std::string& title() const;
    void setTitle(const std::string& title) { title_ = title; }
    const std::string& message() const;
    void setMessage(const std::string& message) { message_ = message; }
    const std::string& appStoreRateRequestTitle() const;
    void setAppStoreRateRequestTitle(const std::string& t) { requestTitle_ = t; }
    const std::string& appStoreRateRequestText() const;
    void setAppStoreRateRequestText(const std::string& t) { requestText_ = t; }
    const std::string& appStoreRateRequestYesTitle() const;
    void setAppStoreRateRequestYesTitle(const std::string& t) { requestYes_ = t; }
    const std::string& appStoreRateRequestNoTitle() const;
    void setAppStoreRateRequestNoTitle(const std::string& t) { requestNo_ = t; }
    // The screen that presents the feedback form; none: the top-most presented screen.
    std::shared_ptr<ui::ViewController> presentingViewController() const {
        return presenting_.lock();
    }
    void setPresentingViewController(const std::shared_ptr<ui::ViewController>& vc) {
        presenting_ = vc;
    }
    // The alert on screen or waiting to be shown.
    const std::shared_ptr<ui::CustomAlertView>& alertView() const { return alertView_; }
    std::uint64_t attemptsToShow() const { return attemptsToShow_; }
    std::shared_ptr<QVRateLogger> logger() const { return logger_; }
    void setLogger(std::shared_ptr<QVRateLogger> logger) { logger_ = std::move(logger); }
    int ratingValue() const { return ratingValue_; }

    // Unless forced, `checkRequirements` must hold; then the store is looked up in the user's
    // country. The completion hears true when the lookup answered 200 and the prompt goes on,
    // false otherwise (at once when the requirements fail, or when a later prompt replaces this
    // one's lookup). It runs on the main thread, a refusal too: on the lookup's thread it would
    // race the screens its caller touches.
    void promptForRatingIfPossibleWithMessage(const std::string& message, bool forcePromt,
                                              Completion completion);

    // Not rated, not declined, and not prompted yet in this counted run.
    bool checkRequirements() const;
    // The country the store is asked for: the locale's region, "150" as "US" or "EU".
    std::string lookupCountry() const;
    // The store's page of this application ("itms-apps://<store>/app/id<id>", or the reviews
    // page before system version 7), or `forceRateUrl`.
    std::string rateURL() const;
    void openRatingsPageInAppStore();

    // Records the prompt (run number, date, prompts count) and shows the star alert.
    void promptInternalRatingWithMessage(const std::string& message);
    // The user gave `stars`: stored as rated, logged; one to three open the feedback form, four
    // or five the rating page (with `forceToAppStore`) or the store alert 0.5 s later.
    void internalRatedWithValue(int stars);
    // Shows the alert when the application's window is key; otherwise tries again every second,
    // five attempts in all, then drops it.
    void showRateAlert(const std::shared_ptr<ui::CustomAlertView>& alert);
    // The feedback form's answer: a text is sent and thanked for; none sends nothing.
    void feedbackFormDidFinish(const std::optional<std::string>& text);

    // Per-version state.
    std::string applicationVersion() const;
    std::string userDefaultsKey() const;
    base::Value versionParamForKey(const std::string& key) const;
    void setVersionParam(const base::Value& value, const std::string& key);
    bool ratedThisVersion() const;
    void setRatedThisVersion(bool rated);
    bool declinedThisVersion() const;
    void setDeclinedThisVersion(bool declined);
    std::optional<base::Time> lastPromptDate() const;
    void setLastPromptDate(base::Time date);
    std::optional<std::int64_t> lastPromptRunNumber() const;
    void setLastPromptRunNumber(std::int64_t runs);
    std::int64_t promptsNumber() const;
    void setPromptsNumber(std::int64_t n);

  private:
    void didLookUp(const net::HttpResponse& response, const std::string& message);

    void presentFeedbackForm();
    void showStoreRequestAlert();

    // The texts the application set, or the packaged ones, looked up when first asked for: a
    // launch shows none of them.
    mutable std::optional<std::string> title_;
    mutable std::optional<std::string> requestTitle_;
    mutable std::optional<std::string> requestText_;
    mutable std::optional<std::string> requestYes_;
    mutable std::optional<std::string> requestNo_;
    std::weak_ptr<ui::ViewController> presenting_;
    std::shared_ptr<ui::CustomAlertView> alertView_;
    std::uint64_t attemptsToShow_ = kAttemptsToShow;
    std::string appStoreID_;
    bool forceToAppStore_ = false;
    bool replaceEUtoUSA_ = false;
    std::string forceRateUrl_;
    mutable std::optional<std::string> message_;
    std::shared_ptr<QVRateLogger> logger_ = std::make_shared<QVRateLogger>();
    int ratingValue_ = 0;
    std::shared_ptr<net::HttpTask> lookup_;
    Completion lookupCompletion_;  // the running lookup's caller
};

/*
 * Runs the rating dialogue as a chain of callbacks on the main thread. A prompt request checks the
 * stored state, looks the application up in the store, then shows the star alert; the number of
 * stars leads to the feedback form, the store page or a second alert. Alerts go through
 * showRateAlert, which waits for the application's window to be key. Callbacks are bound weakly to
 * the object, while lookup_ and lookupCompletion_ together describe the one running lookup. State
 * that must outlast a launch sits in one user-defaults dictionary per application version.
 */
#include "qv/QVRate.h"

#include <utility>

#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Locale.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/HttpClient.h"
#include "platform/svc/CrashReportService.h"
#include "platform/ui/Application.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "qv/QVConfiguration.h"
#include "qv/QVRateContentView.h"
#include "qv/QVRateFeedbackController.h"
#include "qv/QVRunsCounter.h"

namespace {

constexpr const char* kTable = "Localizable_QVRate";

base::SharedSlot<QVRate>& rateSlot() {
    static base::SharedSlot<QVRate> slot;
    return slot;
}

std::string localized(const char* key) {
    return base::Bundle::main()->localizedStringForKey(key, "", kTable);
}

std::optional<std::int64_t> currentRunNumber() {
    return QVRunsCounter::counter()->object().numberOfRuns();
}

// The window the application delegate keeps, else the first one.
std::shared_ptr<ui::Window> applicationWindow() {
    auto& app = ui::Application::shared();
    if (auto delegate = app.delegate()) {
        if (auto window = delegate->window()) return window;
    }
    return app.windows().empty() ? nullptr : app.windows().front();
}

// The screen on top of the application window's root: the last one presented.
std::shared_ptr<ui::ViewController> topPresentedController() {
    auto window = applicationWindow();
    auto vc = window ? window->rootViewController() : nullptr;
    while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
    // Null when there is no window or the window has no root, so callers must test it.
    return vc;
}

// An alert whose content is a QVRateContentView with that title and message.
std::pair<std::shared_ptr<ui::CustomAlertView>, std::shared_ptr<QVRateContentView>> makeAlert(
    const std::string& cancelTitle, const std::string& title, const std::string& message) {
    auto alert = ui::CustomAlertView::create({}, nullptr, cancelTitle);
    auto content = QVRateContentView::create(alert);
    content->setTitleString(title);
    content->setMessageString(message);
    return {alert, content};
}

}  // namespace

QVRate::QVRate() = default;

namespace {
// Fills the cache on the first read and returns a reference into it. A text the application has
// set, even an empty one, therefore wins over the packaged one.
const std::string& textOr(std::optional<std::string>& text, const char* key) {
    if (!text) text = localized(key);
    return *text;
}
}  // namespace

const std::string& QVRate::title() const {
    // The choice between the two keys is made once: after the first read the cached title stays,
    // even if isUpdate later answers differently.
    return textOr(title_, QVRunsCounter::counter()->object().isUpdate()
                              ? "_loc:How do you like the new version?"
                              : "_loc:Tell Us What You Think");
}

const std::string& QVRate::message() const {
    return textOr(message_, "_loc:Please rate your experience with this app");
}

const std::string& QVRate::appStoreRateRequestTitle() const {
    return textOr(requestTitle_, "_loc:Thank you for your feedback!");
}

const std::string& QVRate::appStoreRateRequestText() const {
    return textOr(requestText_, "_loc:Would you mind sharing your feedback on App Store?");
}

const std::string& QVRate::appStoreRateRequestYesTitle() const {
    return textOr(requestYes_, "_loc:Yes");
}

const std::string& QVRate::appStoreRateRequestNoTitle() const {
    return textOr(requestNo_, "_loc:No");
}

std::shared_ptr<QVRate> QVRate::sharedInstance() {
    return rateSlot().get();
}

void QVRate::resetForTesting() {
    rateSlot().reset();
}

void QVRate::promptForRatingIfPossibleWithMessage(const std::string& message, bool forcePromt,
                                                  Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    // Forcing skips only the stored state; the store lookup below still decides whether the prompt
    // goes on.
    if (!forcePromt && !checkRequirements()) {
        if (completion) completion(false);
        return;
    }
    std::string url = QVConfiguration::storeLookupURL() + "/" + lookupCountry() +
                      "/lookup?id=" + net::HttpRequest::percentEncode(appStoreID_);
    net::HttpRequest request(url);
    // One lookup at a time, so two answers never put two prompts on top of each other: the one
    // this replaces is stopped, and its caller hears NO once this one is under way.
    Completion replaced;
    if (lookup_) {
        lookup_->cancel();
        replaced = std::exchange(lookupCompletion_, nullptr);
    }
    // Put in place before the request is sent, so the completion is there whenever the answer
    // comes.
    lookupCompletion_ = std::move(completion);
    lookup_ = net::HttpClient::shared()->send(
        request, base::bindWeak(this, [message](QVRate& rate, const net::HttpResponse& response,
                                                const std::optional<base::Error>& error) {
            // A request that broke off has no answer, whatever status it began with.
            rate.didLookUp(error ? net::HttpResponse{} : response, message);
        }));
    // Called last because this completion may itself start another prompt; by now both lookup
    // members belong to the new request.
    if (replaced) replaced(false);
}

void QVRate::didLookUp(const net::HttpResponse& response, const std::string& message) {
    // Both members are emptied before the completion runs. If it starts another prompt, that one
    // finds no running lookup to cancel, and its own completion is not wiped afterwards.
    lookup_.reset();
    auto completion = std::exchange(lookupCompletion_, nullptr);
    if (response.statusCode != 200) {
        if (completion) completion(false);
        return;
    }
    // The caller hears true before the star alert is built, so a title it sets from the completion
    // is still used.
    if (completion) completion(true);
    promptInternalRatingWithMessage(message);
}

bool QVRate::checkRequirements() const {
    if (ratedThisVersion() || declinedThisVersion()) return false;
    auto last = lastPromptRunNumber();
    // A version with no recorded prompt may ask in the current run already.
    if (!last) return true;
    // A prompt stored at run 7 blocks another while the counter reads 7 and allows one at 8. An
    // absent counter value reads as 0 here and when the number is stored, so the two stay
    // comparable.
    return *last != currentRunNumber().value_or(0);
}

std::string QVRate::lookupCountry() const {
    std::string country = base::Locale::current().countryCode();
    if (country == "150") return replaceEUtoUSA_ ? "US" : "EU";
    return country;
}

std::string QVRate::rateURL() const {
    // A forced link is returned as it is, without the store host or the application's id.
    if (!forceRateUrl_.empty()) return forceRateUrl_;
    std::string store = "itms-apps://" + QVConfiguration::storeHost();
    if (ui::Device::current().systemVersionNumber() >= 7.0) return store + "/app/id" + appStoreID_;
    return store + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" +
           appStoreID_;
}

void QVRate::openRatingsPageInAppStore() {
    std::string url = rateURL();
    if (logger_) logger_->logAppStoreRateClickWithUrl(url);
    // Whether a handler took the link changes nothing here.
    (void)ui::Application::shared().openURL(url);
}

void QVRate::promptInternalRatingWithMessage(const std::string& message) {
    BASE_DCHECK_MAIN_THREAD();
    // Recorded before the alert is shown: the run counts as prompted even if the window never
    // becomes key and the alert is dropped.
    setLastPromptRunNumber(currentRunNumber().value_or(0));
    setLastPromptDate(base::Clock::current()->now());
    // The count lives under the version's own key, so it starts from 0 again with a new version.
    setPromptsNumber(promptsNumber() + 1);

    auto [alert, content] = makeAlert({}, title(), message.empty() ? this->message() : message);
    content->setInternalRated(
        base::bindWeak(this, [](QVRate& rate, int stars) { rate.internalRatedWithValue(stars); }));
    // This answer sets neither the rated nor the declined flag, so a later run may prompt again.
    alert->addButtonWithTitle(localized("_loc:Not Now"), ui::CustomAlertView::ButtonStyle::Cancel,
                              base::bindWeak(this, [](QVRate& rate, ui::CustomAlertView& a) {
                                  rate.alertView_.reset();
                                  a.dismiss();
                                  if (rate.logger_) rate.logger_->logNotNowButtonTouch();
                              }));
    alertView_ = alert;
    content->setupAlert();
    showRateAlert(alert);
}

void QVRate::internalRatedWithValue(int stars) {
    BASE_DCHECK_MAIN_THREAD();
    // Stored before the stars are looked at, so a low rating ends the unforced prompts for this
    // version just as a high one does.
    setRatedThisVersion(true);
    // Kept for feedbackFormDidFinish, which runs later and puts the number in front of the user's
    // text.
    ratingValue_ = stars;
    // Converting a negative int to unsigned would give a huge value, hence the floor of 0.
    if (logger_) logger_->logStarRateWithValue(std::uint64_t(std::max(stars, 0)));
    // Taken out of the member first: showStoreRequestAlert puts its own alert into alertView_, and
    // the star alert must still be reachable to be dismissed after that.
    auto starAlert = std::move(alertView_);
    alertView_.reset();
    if (stars < 4) {
        presentFeedbackForm();
        if (starAlert) starAlert->dismiss();
    } else if (forceToAppStore_) {
        if (starAlert) starAlert->dismiss();
        openRatingsPageInAppStore();
    } else {
        showStoreRequestAlert();
        if (starAlert) starAlert->dismiss();
    }
}

void QVRate::presentFeedbackForm() {
    auto form = QVRateFeedbackController::create();
    form->setCompletion(base::bindWeak(this, [](QVRate& rate, std::optional<std::string> text) {
        rate.feedbackFormDidFinish(text);
    }));
    auto nav = std::make_shared<ui::NavigationController>(form);
    auto presenter = presentingViewController();
    // The screen set by the application is held weakly, so it can be gone by now; the top-most
    // presented one then takes its place.
    if (!presenter) presenter = topPresentedController();
    if (presenter)
        presenter->presentViewController(nav, true, [] {});
    else
        LOG_WARNING("rate: no screen to present the feedback form from");
}

void QVRate::showStoreRequestAlert() {
    auto made = makeAlert({}, appStoreRateRequestTitle(), appStoreRateRequestText());
    auto& alert = made.first;
    auto& content = made.second;
    alert->addButtonWithTitle(appStoreRateRequestNoTitle(),
                              ui::CustomAlertView::ButtonStyle::Cancel,
                              base::bindWeak(this, [](QVRate& rate, ui::CustomAlertView& a) {
                                  rate.alertView_.reset();
                                  a.dismiss();
                                  if (rate.logger_)
                                      rate.logger_->logAppStoreRateRequestWithResult(false);
                              }));
    alert->addButtonWithTitle(appStoreRateRequestYesTitle(),
                              ui::CustomAlertView::ButtonStyle::Default,
                              base::bindWeak(this, [](QVRate& rate, ui::CustomAlertView& a) {
                                  rate.alertView_.reset();
                                  a.dismiss();
                                  if (rate.logger_)
                                      rate.logger_->logAppStoreRateRequestWithResult(true);
                                  rate.openRatingsPageInAppStore();
                              }));
    content->setupAlert();
    // The delayed task keeps the alert alive but holds the object only weakly: if the object is
    // gone after half a second, no alert appears.
    base::RunLoop::main().postDelayed(kStoreAlertDelay, base::bindWeak(this, [alert](QVRate& rate) {
                                          rate.showRateAlert(alert);
                                      }));
    alertView_ = alert;
}

void QVRate::feedbackFormDidFinish(const std::optional<std::string>& text) {
    BASE_DCHECK_MAIN_THREAD();
    // Closing the form and sending it empty are treated alike: both are logged as no feedback, and
    // no thanks are shown.
    if (!text || text->empty()) {
        if (logger_) logger_->logFeedbackFormWithResult(false);
        return;
    }
    // Two stars with the text "Too slow" are sent as "2 | Too slow".
    svc::CrashReportService::shared()->submitFeedbackMessage(
        base::text::format("%d | %@", {base::Value(ratingValue_), base::Value(*text)}));
    auto [alert, content] =
        makeAlert(localized("_loc:OK"), localized("_loc:Thank you for your feedback!"), {});
    content->setupAlert();
    // This alert is not kept in alertView_; while showRateAlert retries, the delayed callback is
    // what holds it.
    showRateAlert(alert);
    if (logger_) logger_->logFeedbackFormWithResult(true);
}

void QVRate::showRateAlert(const std::shared_ptr<ui::CustomAlertView>& alert) {
    BASE_DCHECK_MAIN_THREAD();
    auto window = applicationWindow();
    // Without an application window the test fails as well, which leads to the same retries as
    // another window being key.
    if (window && ui::Application::shared().keyWindow() == window) {
        // The counter is shared by the alerts, so it is refilled for the next one.
        attemptsToShow_ = kAttemptsToShow;
        alert->show();
        return;
    }
    // From 5, failed attempts leave 4, 3, 2 and 1, each scheduling another try a second later; the
    // fifth leaves 0 and falls through to the reset. Since the counter is put back to 5 whenever
    // it gets to 0, this unsigned decrement never starts from 0 and cannot wrap.
    --attemptsToShow_;
    if (attemptsToShow_ > 0) {
        // The callback owns the alert between attempts; once no further one is scheduled, that
        // reference goes too.
        base::RunLoop::main().postDelayed(
            kRetryInterval,
            base::bindWeak(this, [alert](QVRate& rate) { rate.showRateAlert(alert); }));
        return;
    }
    attemptsToShow_ = kAttemptsToShow;
}

std::string QVRate::applicationVersion() const {
    auto bundle = base::Bundle::main();
    std::string version =
        bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    // The build version stands in when the short one is missing or empty.
    if (version.empty())
        version = bundle->objectForInfoDictionaryKey("CFBundleVersion").stringValue();
    return version;
}

std::string QVRate::userDefaultsKey() const {
    // Version 2.1 gives "QVRateInfo_2.1". An update reads under a new key and finds no state, so a
    // user who rated the old version can be prompted again.
    return "QVRateInfo_" + applicationVersion();
}

base::Value QVRate::versionParamForKey(const std::string& key) const {
    base::Value stored = base::UserDefaults::standard()->object(userDefaultsKey());
    const base::Dictionary* info = stored.getDictionary();
    // Nothing stored, or something other than a dictionary, reads as a null value, which the typed
    // getters turn into their defaults.
    if (!info) return {};
    auto it = info->find(key);
    return it == info->end() ? base::Value() : it->second;
}

void QVRate::setVersionParam(const base::Value& value, const std::string& key) {
    auto defaults = base::UserDefaults::standard();
    base::Value stored = defaults->object(userDefaultsKey());
    base::Dictionary info;
    // The whole dictionary is copied, changed at one key and written back, so the other parameters
    // survive. A stored value of another type is replaced by a fresh dictionary.
    if (const base::Dictionary* old = stored.getDictionary()) info = *old;
    info[key] = value;
    auto set = defaults->set(userDefaultsKey(), base::Value(std::move(info)));
    // A failed write is only logged; the prompt goes on, and later reads return whatever the
    // defaults hold.
    if (!set) LOG_ERROR("cannot store the rate state: {}", set.error().description());
    // Each setter saves on its own, so recording one prompt, with its run number, date and count,
    // comes through here three times.
    auto saved = defaults->synchronize();
    if (!saved) LOG_ERROR("cannot save the rate state: {}", saved.error().description());
}

bool QVRate::ratedThisVersion() const {
    return versionParamForKey(kRatedKey).boolValue(false);
}

void QVRate::setRatedThisVersion(bool rated) {
    setVersionParam(base::Value(rated), kRatedKey);
    // Posted after the flag is written, so an observer that asks ratedThisVersion reads the stored
    // state.
    base::NotificationCenter::defaultCenter().post(QVRateAppDidInternalRateNotification, this,
                                                   base::Value());
}

bool QVRate::declinedThisVersion() const {
    return versionParamForKey(kDeclinedKey).boolValue(false);
}

void QVRate::setDeclinedThisVersion(bool declined) {
    setVersionParam(base::Value(declined), kDeclinedKey);
}

std::optional<base::Time> QVRate::lastPromptDate() const {
    return versionParamForKey(kLastPromptDateKey).getDate();
}

void QVRate::setLastPromptDate(base::Time date) {
    setVersionParam(base::Value(date), kLastPromptDateKey);
}

std::optional<std::int64_t> QVRate::lastPromptRunNumber() const {
    base::Value v = versionParamForKey(kLastPromptRunNumberKey);
    // An absent number must stay distinct from a stored 0: checkRequirements lets the first
    // through at once but compares the second with the current run.
    if (v.isNull()) return std::nullopt;
    return v.intValue(0);
}

void QVRate::setLastPromptRunNumber(std::int64_t runs) {
    setVersionParam(base::Value(runs), kLastPromptRunNumberKey);
}

std::int64_t QVRate::promptsNumber() const {
    // An absent count reads as 0, so the first prompt of a version stores 1.
    return versionParamForKey(kPromptsNumberKey).intValue(0);
}

void QVRate::setPromptsNumber(std::int64_t n) {
    setVersionParam(base::Value(n), kPromptsNumberKey);
}

#include "qv/QVRate.h"

#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Locale.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "qv/QVConfiguration.h"
#include "qv/QVRunsCounter.h"

namespace {

constexpr const char* kTable = "Localizable_QVRate";

base::SharedSlot<QVRate>& sharedSlot() {
    static base::SharedSlot<QVRate> slot;
    return slot;
}

std::string localized(const char* key) {
    return base::Bundle::main()->localizedStringForKey(key, "", kTable);
}

std::optional<std::int64_t> currentRunNumber() {
    return QVRunsCounter::counter()->object().numberOfRuns();
}

}  // namespace

std::shared_ptr<QVRate> QVRate::sharedInstance() {
    return sharedSlot().get();
}

void QVRate::resetForTesting() {
    sharedSlot().reset();
}

QVRate::QVRate() : message_(localized("_loc:Please rate your experience with this app")) {}

void QVRate::promptForRatingIfPossibleWithMessage(const std::string& message, bool forcePromt,
                                                  Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (!forcePromt && !checkRequirements()) {
        if (completion) completion(false);
        return;
    }
    std::string url = QVConfiguration::storeLookupURL() + "/" + lookupCountry() +
                      "/lookup?id=" + net::HttpRequest::percentEncode(appStoreID_);
    net::HttpRequest request(url);
    if (lookup_) lookup_->cancel();
    lookup_ = net::HttpClient::shared()->send(
        request,
        base::bindWeak(this, [message, completion](QVRate& rate, const net::HttpResponse& response,
                                                   const std::optional<base::Error>& error) {
            // A request that broke off has no answer, whatever status it began with.
            rate.didLookUp(error ? net::HttpResponse{} : response, message, completion);
        }));
}

void QVRate::didLookUp(const net::HttpResponse& response, const std::string& message,
                       const Completion& completion) {
    lookup_.reset();
    if (response.statusCode != 200) {
        if (completion) completion(false);
        return;
    }
    if (completion) completion(true);
    promptInternalRatingWithMessage(message);
}

bool QVRate::checkRequirements() const {
    if (ratedThisVersion() || declinedThisVersion()) return false;
    auto last = lastPromptRunNumber();
    if (!last) return true;
    return *last != currentRunNumber().value_or(0);
}

std::string QVRate::lookupCountry() const {
    std::string country = base::Locale::current().countryCode();
    if (country == "150") return replaceEUtoUSA_ ? "US" : "EU";
    return country;
}

std::string QVRate::rateURL() const {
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

void QVRate::promptInternalRatingWithMessage(const std::string& /*message*/) {
    BASE_DCHECK_MAIN_THREAD();
    setLastPromptRunNumber(currentRunNumber().value_or(0));
    setLastPromptDate(base::Clock::current()->now());
    setPromptsNumber(promptsNumber() + 1);
}

void QVRate::internalRatedWithValue(int stars) {
    BASE_DCHECK_MAIN_THREAD();
    setRatedThisVersion(true);
    ratingValue_ = stars;
    if (logger_) logger_->logStarRateWithValue(std::uint64_t(std::max(stars, 0)));
    if (stars >= 4 && forceToAppStore_) openRatingsPageInAppStore();
}

std::string QVRate::applicationVersion() const {
    auto bundle = base::Bundle::main();
    std::string version =
        bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    if (version.empty())
        version = bundle->objectForInfoDictionaryKey("CFBundleVersion").stringValue();
    return version;
}

std::string QVRate::userDefaultsKey() const {
    return "QVRateInfo_" + applicationVersion();
}

base::Value QVRate::versionParamForKey(const std::string& key) const {
    base::Value stored = base::UserDefaults::standard()->object(userDefaultsKey());
    const base::Dictionary* info = stored.getDictionary();
    if (!info) return {};
    auto it = info->find(key);
    return it == info->end() ? base::Value() : it->second;
}

void QVRate::setVersionParam(const base::Value& value, const std::string& key) {
    auto defaults = base::UserDefaults::standard();
    base::Value stored = defaults->object(userDefaultsKey());
    base::Dictionary info;
    if (const base::Dictionary* old = stored.getDictionary()) info = *old;
    info[key] = value;
    auto set = defaults->set(userDefaultsKey(), base::Value(std::move(info)));
    if (!set) LOG_ERROR("cannot store the rate state: {}", set.error().description());
    auto saved = defaults->synchronize();
    if (!saved) LOG_ERROR("cannot save the rate state: {}", saved.error().description());
}

bool QVRate::ratedThisVersion() const {
    return versionParamForKey(kRatedKey).boolValue(false);
}

void QVRate::setRatedThisVersion(bool rated) {
    setVersionParam(base::Value(rated), kRatedKey);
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
    if (v.isNull()) return std::nullopt;
    return v.intValue(0);
}

void QVRate::setLastPromptRunNumber(std::int64_t runs) {
    setVersionParam(base::Value(runs), kLastPromptRunNumberKey);
}

std::int64_t QVRate::promptsNumber() const {
    return versionParamForKey(kPromptsNumberKey).intValue(0);
}

void QVRate::setPromptsNumber(std::int64_t n) {
    setVersionParam(base::Value(n), kPromptsNumberKey);
}

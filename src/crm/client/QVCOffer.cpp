/*
 * Creates offers from setting records through a registry of factories keyed by type, and records
 * what happens to them. An offer keeps only its container's id and asks the manager for the
 * container when content is wanted. Showing an offer leaves a marker file, which isPresented later
 * looks for, and sends events through the manager. A followed link is recorded first and then
 * passed to the URL handler.
 */
#include "crm/client/QVCOffer.h"

#include <limits>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCURLHandler.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"

namespace {

// The map is built on first use, so a registration made during static initialization finds it
// ready.
std::map<std::string, QVCOffer::Factory>& offerRegistry() {
    static std::map<std::string, QVCOffer::Factory> types;
    return types;
}

std::optional<std::string> offerText(const base::Value* value) {
    if (!value || !value->getString()) return std::nullopt;
    return *value->getString();
}

// Limits the number to the 32-bit range: 3000000000 becomes 2147483647, where a plain narrowing
// would typically give a negative priority. A missing value counts as 0.
std::int32_t clampedPriority(const base::Value* value) {
    if (!value) return 0;
    const std::int64_t v = value->intValue(0);
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

// The query's "offer_track_param" and "offer_app_id", as they stand (no percent decoding).
std::pair<std::optional<std::string>, std::optional<std::string>> clickParams(
    const std::string& url) {
    std::optional<std::string> param;
    std::optional<std::string> appId;
    auto q = url.find('?');
    if (q == std::string::npos) return {param, appId};
    std::string query = url.substr(q + 1);
    // The fragment is cut off so that it does not end up in the last value. For
    // "?offer_track_param=ab&offer_app_id=12#top" the pieces give "ab" and "12".
    query = query.substr(0, query.find('#'));
    std::size_t start = 0;
    // The scan ends once both values are found. After a trailing '&', start equals the size, which
    // substr accepts and answers with an empty piece.
    while (start <= query.size() && !(param && appId)) {
        auto end = query.find('&', start);
        const std::string piece =
            query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto eq = piece.find('=');
        // A piece counts only with exactly one '=': "offer_track_param=a=b" is passed over, while
        // "offer_track_param=" gives an empty text, which is present, not absent.
        if (eq != std::string::npos && piece.find('=', eq + 1) == std::string::npos) {
            const std::string name = piece.substr(0, eq);
            if (name == "offer_track_param") param = piece.substr(eq + 1);
            if (name == "offer_app_id") appId = piece.substr(eq + 1);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {param, appId};
}

}  // namespace

// An unknown type gives an empty Factory, which tests false; setting() turns that into a null
// offer.
QVCOffer::Factory QVCOffer::classWithType(const std::string& type) {
    auto found = offerRegistry().find(type);
    return found == offerRegistry().end() ? Factory() : found->second;
}

// An empty type or factory is ignored, and registering a type again replaces its factory.
void QVCOffer::registerFactory(const std::string& type, Factory factory) {
    if (type.empty() || !factory) return;
    offerRegistry()[type] = std::move(factory);
}

void QVCOffer::unregisterOfferType(const std::string& type) {
    offerRegistry().erase(type);
}

std::shared_ptr<QVCOffer> QVCOffer::setting(const QVCSetting& record) {
    Factory factory = classWithType(record.type());
    return factory ? factory(record) : nullptr;
}

void QVCOffer::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    // A value that is not a dictionary leaves the fields below as they were. A dictionary sets all
    // four, and a missing key returns its field to the default, so nothing lingers from an earlier
    // update.
    if (!value.isDictionary()) return;
    priority_ = clampedPriority(value.find("priority"));
    type_ = offerText(value.find("type"));
    const base::Value* itunes = value.find("itunes");
    // Kept as the raw value; handleUrl reads it as a bool, with false as the fallback.
    iTunesEnabled_ = itunes ? *itunes : base::Value();
    containerId_ = offerText(value.find("container"));
}

std::shared_ptr<QVCContainer> QVCOffer::container() const {
    if (!containerId_) return nullptr;
    return QVCBaseManager::defaultManager()->containerSettingWithId(*containerId_);
}

void QVCOffer::getContentWithCompletion(ContentCompletion completion) {
    getContentWithContainer(container(), std::move(completion));
}

void QVCOffer::getContentWithContainer(const std::shared_ptr<QVCContainer>& container,
                                       ContentCompletion completion) {
    // Without a container the completion still runs, at once and with no content, so a caller is
    // not left waiting.
    if (!container) {
        if (completion) completion(std::nullopt);
        return;
    }
    container->getContentWithParams(params(), std::move(completion));
}

base::Dictionary QVCOffer::params() const {
    const base::Dictionary* value = dictionary().getDictionary();
    return value ? *value : base::Dictionary();
}

std::optional<std::string> QVCOffer::logFilePath() const {
    if (settingId().empty()) return std::nullopt;
    const auto& folder = QVCBaseManager::defaultManager()->logDirectory();
    if (!folder) return std::nullopt;
    // The id names a file inside the folder only.
    std::string name = settingId();
    // An id with a slash could reach another folder, so it gets no path; such an offer has no
    // marker and isPresented stays false for it. An id of "42" gives "42.log".
    if (name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    return base::files::join(*folder, name + ".log");
}

// Only the marker's existence counts; the date stored in it is not read.
bool QVCOffer::isPresented() const {
    auto path = logFilePath();
    return path && base::files::exists(*path);
}

base::Value QVCOffer::trackParamValue() const {
    if (trackingParameter().empty()) return base::Value(0);
    return base::Value(trackingParameter());
}

void QVCOffer::markPresented() {
    BASE_DCHECK_MAIN_THREAD();
    auto manager = QVCBaseManager::defaultManager();
    if (auto path = logFilePath()) {
        base::Status written = base::writeArchive(*path, {{"date", base::Clock::current()->now()}});
        // A failed write is only logged. The events below still go out, but without a marker
        // isPresented will not report the offer as shown.
        if (!written.ok())
            LOG_WARNING("crm: offer marker not written: {}", written.error().description());
    }
    // An offer without an id still sends both events, but adds nothing to the viewed offers.
    const std::optional<std::string> id =
        settingId().empty() ? std::nullopt : std::optional(settingId());
    manager->trackEventWithParams(kPresentedEvent, id, {});
    if (id) manager->addStringValue(*id, kViewedOffersAttribute);
    manager->trackEventWithParams(kPresentedTrackEvent, id, {{"param", trackParamValue()}});
}

void QVCOffer::trackClickWithUrl(const std::optional<std::string>& url) {
    auto manager = QVCBaseManager::defaultManager();
    auto [param, appId] = clickParams(url.value_or(std::string()));
    // "param" is sent even when the link has none, as an empty text, while "app_id" appears only
    // when found. This is the link's own parameter; the second event below carries the offer's
    // tracking parameter.
    base::Dictionary click{{"param", param.value_or(std::string())}};
    if (appId) click["app_id"] = *appId;
    const std::optional<std::string> id =
        settingId().empty() ? std::nullopt : std::optional(settingId());
    manager->trackEventWithParams(kClickedEvent, id, click);
    if (id) manager->addStringValue(*id, kClickedOffersAttribute);
    manager->trackEventWithParams(kClickedTrackEvent, id, {{"param", trackParamValue()}});
}

void QVCOffer::handleUrl(const std::optional<std::string>& url) {
    BASE_DCHECK_MAIN_THREAD();
    // Recorded before the check for an empty link, so a click that opens nothing still counts.
    trackClickWithUrl(url);
    if (!url || url->empty()) return;
    QVCURLHandler::resolveRedirectsAndOpenWithUrl(*url, iTunesEnabled_.boolValue(false));
}

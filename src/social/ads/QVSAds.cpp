/*
 * Fetches app offers and in-app messages, presents a message when one is due and opens the links
 * behind messages. A launch or a push raises flags and posts chain, which does nothing without a
 * device id and runs again once the device is authorized. Offers load independently, while
 * messages go in order: update, pending push, then a launch message if the push showed nothing.
 * Links go through resolve, which follows redirects one hop at a time and hands the final address
 * to the store page or the system. The methods that start this work expect the main thread.
 */
#include "social/ads/QVSAds.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "qv/QVConfiguration.h"
#include "qv/QVRunsCounter.h"
#include "social/ads/QVSAdsResource.h"
#include "social/ads/QVSAlertView.h"
#include "social/ads/QVSAppOffer.h"
#include "social/ads/QVSMessage.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSDeviceParams.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSOperation.h"
#include "social/core/QVSocialConfiguration.h"

namespace {

base::SharedSlot<QVSAds>& slot() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // other files' statics are set up.
    static base::SharedSlot<QVSAds> slot;
    return slot;
}

bool hasDeviceId() {
    auto session = QVSAppManager::manager()->session();
    return session && !session->deviceId.empty();
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A Location header against the URL that sent it.
std::string absoluteLocation(const std::string& base, const std::string& location) {
    // Full URLs, empty values and paths without a leading slash come back unchanged; what remains
    // is a path from the host's root.
    if (location.find("://") != std::string::npos || location.empty() || location[0] != '/')
        return location;
    auto scheme = base.find("://");
    if (scheme == std::string::npos) return location;
    // The search starts after "://" to skip the scheme's own slashes. A base with path /a/b and a
    // location of /c keeps scheme and host and ends in /c; a base without a path gives npos, and
    // substr keeps it whole.
    auto slash = base.find('/', scheme + 3);
    return base.substr(0, slash) + location;
}

// The whole text has to match, not just a part of it, and letter case is ignored. A malformed
// pattern makes std::regex throw, so configured hosts go through regexQuoted first.
bool regexMatches(const std::string& pattern, const std::string& text) {
    return std::regex_match(text, std::regex(pattern, std::regex::ECMAScript | std::regex::icase));
}

// A configured host taken literally inside a pattern.
std::string regexQuoted(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        // Unquoted, a dot would match any character: a.b becomes a\.b, which no longer accepts
        // axb.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    return quoted;
}

}  // namespace

std::shared_ptr<QVSAds> QVSAds::ads() {
    BASE_DCHECK_MAIN_THREAD();
    // Asked before get() fills the slot. init is a separate step because its weak callback needs
    // the owning shared_ptr, which does not exist yet inside a constructor.
    bool fresh = !slot().peek();
    auto ads = slot().get();
    if (fresh) ads->init();
    return ads;
}

void QVSAds::resetAds() {
    slot().reset();
}

void QVSAds::init() {
    QVSAdsResource::removePartialDownloads();  // what a process that ended mid-download left
    QVSMessage::registerMapping();
    QVSAppOffer::registerMapping();
    base::Value stored = base::UserDefaults::standard()->object(kMarketplaceDefaultsKey);
    // Without a stored dictionary both values stay null, which updateAppOffers treats as a pair
    // still to be fetched.
    if (stored.isDictionary()) {
        marketPlaceId_ = stored["id"];
        marketPlaceVersion_ = stored["version"];
    }
    deviceAuthorized_ = base::NotificationCenter::defaultCenter().addObserver(
        kQVSDeviceDidAuthorize, base::bindWeak(this, &QVSAds::deviceDidAuthorize));
}

void QVSAds::deviceDidAuthorize() {
    // Flags raised while there was no device id are still up, so this call does the work that
    // chain had to put off.
    if (hasDeviceId()) chain();
}

void QVSAds::processAppLaunch() {
    BASE_DCHECK_MAIN_THREAD();
    ++appLaunchCount_;
    disablePresenting_ = false;
    shouldUpdateAppOffers_ = true;
    shouldUpdateMessages_ = true;
    // Posted, not called, so a push handled in the same turn of the run loop has stored its id
    // before chain looks for it.
    base::postToMain(base::bindWeak(this, &QVSAds::chain));
}

// The "u" entry is itself JSON text: {"mid": 42} inside it gives 42. A missing or empty entry,
// text that does not parse, or a mid that is a string or a boolean gives none.
std::optional<std::int64_t> QVSAds::messageIdFromPushData(const base::Value& userInfo) {
    const std::string* u = userInfo.isDictionary() ? userInfo["u"].getString() : nullptr;
    if (!u || u->empty()) return std::nullopt;
    auto parsed = base::parseJson(*u);
    if (!parsed.ok() || !parsed->isDictionary()) return std::nullopt;
    const base::Value& mid = (*parsed)["mid"];
    if (!mid.isNumber() || mid.isBool()) return std::nullopt;
    return mid.intValue();
}

bool QVSAds::processRemoteNotification(const base::Value& userInfo) {
    BASE_DCHECK_MAIN_THREAD();
    auto mid = messageIdFromPushData(userInfo);
    if (!mid) return false;
    // A newer push replaces one that has not been handled yet. The raised flag makes chain update
    // the messages before it looks this id up.
    pushMessageId_ = *mid;
    shouldUpdateMessages_ = true;
    base::postToMain(base::bindWeak(this, &QVSAds::chain));
    return true;
}

void QVSAds::addBlockingProcess(const base::Value& process) {
    blockingProcesses_.push_back(process);
}

void QVSAds::removeBlockingProcess(const base::Value& process) {
    // Removes every equal entry, so a process added twice is gone after one call.
    std::erase(blockingProcesses_, process);
}

void QVSAds::chain() {
    BASE_DCHECK_MAIN_THREAD();
    // Returns before a flag is lowered, so the work stays pending for a later call.
    if (!hasDeviceId()) return;
    if (shouldUpdateAppOffers_) {
        // Lowered before the request starts, so another chain does not ask a second time while the
        // reply is under way.
        shouldUpdateAppOffers_ = false;
        updateAppOffers();
    }
    if (!shouldUpdateMessages_) return;
    updateMessagesWithCompletion(
        base::bindWeak(this, [](QVSAds& me, const std::optional<base::Error>& error) {
            // The flag stays up on an error, including the one for an update already running, so a
            // later chain tries again.
            if (error) return;
            me.shouldUpdateMessages_ = false;
            // The launch message is a fallback: it waits for the push step to report that nothing
            // was shown, and gives way to a blocking process or to a message already shown since
            // the launch.
            me.processPushMessageWithCompletion(base::bindWeak(&me, [](QVSAds& me, bool shown) {
                if (!shown && me.blockingProcesses_.empty() && !me.disablePresenting_)
                    me.presentLastLaunchMessage();
                // Goes out whether or not a message was shown, and does not wait for the launch
                // message's own callback.
                base::NotificationCenter::defaultCenter().post(kQVSAdsMessagesDidUpdate);
            }));
        }));
}

void QVSAds::updateMessagesWithCompletion(
    std::function<void(const std::optional<base::Error>&)> completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (messagesUpdating_) {
        if (completion) completion(QVSErrorWithType(QVSErrorMessagesUpdating));
        return;
    }
    messagesUpdating_ = true;
    auto updated = base::bindWeak(this, [](QVSAds& ads) { ads.messagesUpdating_ = false; });
    // The completion runs before the flag drops, so an update requested from inside it gets the
    // updating error. The completion is held strongly and the flag reset weakly: the caller still
    // hears the outcome if this object is gone.
    auto finish = [updated, completion](const std::optional<base::Error>& error) {
        if (completion) completion(error);
        updated();
    };
    QVSMessage::getMessagesWithCompletion([finish](const std::optional<base::Error>& error) {
        if (error) {
            finish(error);
            return;
        }
        // Resources wait until the messages have arrived. An error reported here reaches the
        // caller as well, so chain then keeps its flag up and repeats the whole update.
        QVSMessage::downloadAllResourcesWithCompletion(finish);
    });
}

void QVSAds::updateAppOffers() {
    BASE_DCHECK_MAIN_THREAD();
    auto client = QVSAppManager::manager()->httpClient();
    auto path = client->pathPatthernWithType(QVSPathMarketplace).value_or("marketplace");
    auto request = client->requestWithMethod(
        "GET", path, base::Value(QVSDeviceParams::paramsWithTypes(QVSDeviceParams::AppBundleId)));
    QVSOperation::sessionOperationWithRequest(
        client, std::move(request),
        base::bindWeak(
            this,
            [](QVSAds& me, const base::Value& reply) {
                const base::Value& payload = reply["payload"];
                base::Value id = payload.isDictionary() ? payload["id"] : base::Value();
                base::Value version = payload.isDictionary() ? payload["version"] : base::Value();
                // Checked again because the session may have changed while the request was under
                // way.
                if (!hasDeviceId()) return;
                // A reply without a numeric id names no marketplace to fetch.
                if (!id.isNumber()) {
                    LOG_ERROR("error: {}", "the marketplace reply has no id");
                    return;
                }
                // Fetch whenever the stored pair is incomplete or differs: a half-stored pair
                // (only one value kept) would otherwise keep the offers stale for good.
                bool same = !me.marketPlaceId_.isNull() && !me.marketPlaceVersion_.isNull() &&
                            me.marketPlaceId_.doubleValue() == id.doubleValue() &&
                            me.marketPlaceVersion_ == version;
                // With id 7 and version 3 stored, a reply of 7 and 3 stops here, while 7 and 4
                // goes on to fetch.
                if (same) return;
                QVSAppOffer::getAppOffersWithMarketplaceId(
                    id.intValue(), version,
                    base::bindWeak(
                        &me, [id, version](QVSAds& me, const std::optional<base::Error>& error) {
                            // The pair is kept once the offers have arrived; after a failure the
                            // old pair stays, so the next reply still differs and is fetched
                            // again.
                            if (!error) {
                                me.marketPlaceId_ = id;
                                me.marketPlaceVersion_ = version;
                                me.saveToUserDefaults();
                            }
                            // Runs after an error too, so offers already stored can still get
                            // their resources.
                            QVSAppOffer::downloadAllResourcesWithCompletion({});
                        }));
            }),
        [](const base::Error& error) { LOG_ERROR("error: {}", error.description()); });
}

void QVSAds::saveToUserDefaults() {
    // Both values go into one entry and are read back together; a pair with a null half leaves the
    // earlier entry untouched.
    if (marketPlaceId_.isNull() || marketPlaceVersion_.isNull()) return;
    auto defaults = base::UserDefaults::standard();
    (void)defaults->set(
        kMarketplaceDefaultsKey,
        base::Value(base::Dictionary{{"id", marketPlaceId_}, {"version", marketPlaceVersion_}}));
    auto synced = defaults->synchronize();
    if (!synced.ok()) LOG_ERROR("ads: the marketplace is not saved");
}

void QVSAds::processPushMessageWithCompletion(std::function<void(bool presented)> completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (!pushMessageId_) {
        completion(false);
        return;
    }
    QVSMessage message = QVSMessage::messageWithId(*pushMessageId_);
    // Cleared before the outcome is known, so a message that cannot be shown is not tried again on
    // the next chain.
    pushMessageId_.reset();
    // An id without a stored message reports false, which lets chain go on to the launch message.
    if (!message) {
        completion(false);
        return;
    }
    if (message.type() == QVSMessage::kTypePush) {
        // A push opens only web and store links.
        const std::string url = message.targetUrl();
        // Without a colon, find gives npos and the whole text counts as the scheme, so a bare
        // "http" would pass the list; the extra test for a colon below turns it away.
        const std::string scheme = base::text::asciiLowercase(url.substr(0, url.find(':')));
        bool allowed =
            scheme == "http" || scheme == "https" || scheme == "itms" || scheme == "itms-apps";
        if (allowed && url.find(':') != std::string::npos)
            handleTargetURL(url);
        else if (!url.empty())
            LOG_WARNING("ads: the push message's link is not opened: {}", scheme);
        // True even when no link was opened: the push counts as handled, and no launch message
        // follows it.
        completion(true);
        return;
    }
    message.showIfPossibleWithCompletion(base::bindWeak(this, [completion](QVSAds& me, bool shown) {
        // Holds back launch messages in later chains until processAppLaunch clears the flag; a new
        // push can still be shown.
        if (shown) me.disablePresenting_ = true;
        completion(shown);
    }));
}

void QVSAds::presentLastLaunchMessage() {
    BASE_DCHECK_MAIN_THREAD();
    using store::Predicate;
    base::Time now = base::Clock::current()->now();
    const auto& counter = QVRunsCounter::counter()->object();
    double elapsed =
        counter.lastUpdateDate() ? now.seconds() - counter.lastUpdateDate()->seconds() : 0;
    // Whole days since the counter's last update: 200000 seconds are 2.31 days and give 2. A
    // missing date, or a clock set back so that the difference is negative, gives 0.
    std::int64_t days = elapsed > 0 ? std::int64_t(std::trunc(elapsed / 86400)) : 0;
    std::int64_t runs = counter.numberOfRunsLastVersion().value_or(0);
    base::Value at(now);
    // A null limit means no limit. With 5 runs, a minRuns of 5 or null qualifies and 6 does not.
    // The date tests are strict, so a message scheduled for or expiring at exactly this moment
    // does not match. Push messages are left to processPushMessageWithCompletion.
    auto predicate = (Predicate::isNull("isPresented") || Predicate::eq("isPresented", false)) &&
                     Predicate::eq("presentAfterLaunch", true) &&
                     Predicate::ne("type", QVSMessage::kTypePush) &&
                     (Predicate::isNull("scheduleDate") || Predicate::lt("scheduleDate", at)) &&
                     (Predicate::isNull("expirationDate") || Predicate::gt("expirationDate", at)) &&
                     (Predicate::isNull("minRuns") || Predicate::le("minRuns", runs)) &&
                     (Predicate::isNull("minDays") || Predicate::le("minDays", days));
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return;
    auto found = context->fetch(store::FetchRequest(QVSMessage::kEntityName)
                                    .where(predicate)
                                    .sortedBy("order", true)
                                    .limitTo(1));
    if (!found.ok() || found->empty()) return;
    QVSMessage(found->front())
        .showIfPossibleWithCompletion(base::bindWeak(this, [](QVSAds& me, bool shown) {
            if (shown) me.disablePresenting_ = true;
        }));
}

bool QVSAds::isTrackerURL(const std::string& url) {
    std::string clicks = regexQuoted(QVSocialConfiguration::clickTrackerDomain());
    std::string links = regexQuoted(QVSocialConfiguration::linkRedirectHost());
    // The first form needs "ad", at least one digit and a dot before the tracker domain, then a
    // path starting with /serve: ad12 qualifies, plain ad does not. The second takes any path on
    // the redirect host.
    return regexMatches(R"(^(http|https)://ad[0-9]+\.)" + clicks + "/serve.*$", url) ||
           regexMatches("^(http|https)://" + links + "/.*$", url);
}

void QVSAds::handleTargetURL(const std::string& url) {
    BASE_DCHECK_MAIN_THREAD();
    resolve(url, 0);
}

void QVSAds::resolve(const std::string& url, int hops) {
    auto client = QVSAppManager::manager()->httpClient();
    bool served = client->baseURLForPath(url) != client->defaultServerURL();
    // An address that falls back to the default server and is no tracker link is the end of the
    // chain and is opened; the others are requested for their Location header.
    if (!served && !isTrackerURL(url)) {
        openAppPageIfPossibleWithURL(url);
        return;
    }
    // hops counts redirects already followed, from 0. The test for a final address comes first, so
    // one reached by the last permitted redirect is still opened.
    if (hops >= kMaxRedirectHops) {
        LOG_WARNING("ads: link dropped after {} redirects", hops);
        return;
    }
    net::HttpRequest request(url);
    request.setTimeoutInterval(kHopTimeout);
    request.setHTTPShouldHandleCookies(false);
    request.setMaxReplyBytes(QVSHTTPClient::kMaxReplyBytes);  // the body is never used
    net::HttpClient::Handlers handlers;
    // Each hop comes back here, so every one is checked and counted.
    handlers.redirect = [](const net::HttpResponse&, const net::HttpRequest&) {
        // Returning no request keeps the client from following, so the redirect response itself
        // reaches the completion, which reads its Location.
        return std::optional<net::HttpRequest>();
    };
    handlers.completion =
        base::bindWeak(this, [url, hops](QVSAds& me, const net::HttpResponse& response,
                                         const std::optional<base::Error>& error) {
            std::string location = response.valueForHTTPHeaderField("Location");
            // A failure, a reply that is no redirect or a missing Location ends the chain with
            // nothing opened.
            if (error || !isRedirect(response.statusCode) || location.empty()) return;
            me.resolve(absoluteLocation(url, location), hops + 1);
        });
    net::HttpClient::shared()->send(std::move(request), std::move(handlers));
}

std::optional<std::string> QVSAds::storeItemIdentifier(const std::string& url) {
    std::string quoted = regexQuoted(QVConfiguration::storeHost());
    // Group 1 is the scheme, 2 an optional two-character path part and 3 the item number. Paths
    // /us/app/id123456 and /app/id123456?x=1 both give 123456; fewer than six digits, or a name
    // between app and id, gives none.
    std::regex store(
        "^(itms|itms-apps|http|https)://" + quoted + R"((/\w\w)?/app/id(\d{6,})(\?.*)?$)",
        std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_match(url, match, store)) return std::nullopt;
    return match[3].str();
}

void QVSAds::openAppPageIfPossibleWithURL(const std::string& url) {
    BASE_DCHECK_MAIN_THREAD();
    auto& app = ui::Application::shared();
    auto itemId = storeItemIdentifier(url);
    std::shared_ptr<ui::ViewController> top;
    if (auto window = app.keyWindow()) top = window->rootViewController();
    if (itemId && !top)
        LOG_WARNING(
            "QVAdvertService couldn't find root view controller from which to display "
            "StoreKit product page");
    // The system gets the URL both when it is no store link and when there is no controller to
    // present a page from.
    if (!itemId || !top) {
        LOG_INFO("QVAdvertService will open the App Page using the following URL: {}", url);
        (void)app.openURL(url);
        return;
    }
    // Walks up to the topmost controller, since one that is already presenting cannot present
    // another. Meeting a store page on the way ends the call, so a second tap does not stack a
    // second page.
    for (auto next = top; next; next = next->presentedViewController()) {
        top = next;
        if (std::dynamic_pointer_cast<ui::StoreProductViewController>(top)) return;
    }
    auto page = std::make_shared<ui::StoreProductViewController>();
    // The delegate is handed over as a weak pointer; productViewControllerDidFinish dismisses the
    // page when it reports that it is done.
    page->setDelegate(weak_from_this());
    page->loadProductWithParameters(*itemId, [](bool loaded) {
        if (!loaded)
            LOG_ERROR("QVAdvertService App Page open failed because an unknown error occured");
    });
    top->presentViewController(page, true);
}

void QVSAds::productViewControllerDidFinish(
    const std::shared_ptr<ui::StoreProductViewController>& controller) {
    if (!controller) return;
    // Dismissed through its presenter; a page that is no longer presented has none and is left
    // alone.
    if (auto presenting = controller->presentingViewController())
        presenting->dismissViewControllerAnimated(true);
}

void QVSAds::clickedButtonAtIndex(ui::AlertView& alert, int index) {
    // Button 0 closes the alert without following its link. For the others, the cast gives null on
    // an alert of another class, which has no target URL to open.
    if (index == 0) return;
    auto* message = dynamic_cast<QVSAlertView*>(&alert);
    if (message && !message->targetUrl().empty()) handleTargetURL(message->targetUrl());
}

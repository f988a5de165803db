/*
 * Reads one promoted app's settings, works out which button it should show, caches its icon, and
 * opens and tracks its links. updateFromDictionary derives the local and store links and the cache
 * folder that the other methods depend on, so it has to run first. state() is computed afresh on
 * each call, and the button's name, title, color and tracking default follow from it. The offer
 * targets provider is shared by all instances.
 */
#include "crm/client/QVCAppSetting.h"

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCSettingFiles.h"
#include "crm/client/QVCURLHandler.h"
#include "crm/client/UIColorQVCRM.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/ui/Application.h"
#include "qv/QVConfiguration.h"

namespace {

// Strings as they come; numbers as their decimal text (ids are often numbers in JSON).
std::optional<std::string> appText(const base::Value& dictionary, std::string_view key) {
    const base::Value* v = dictionary.find(key);
    if (!v || v->isNull()) return std::nullopt;
    if (const std::string* s = v->getString()) return *s;
    if (auto i = v->getInteger()) return std::to_string(*i);
    return v->description();
}

base::Value member(const base::Value& dictionary, std::string_view key) {
    const base::Value* v = dictionary.find(key);
    // An absent key gives a default Value, so an update overwrites the member instead of keeping
    // the old one.
    return v ? *v : base::Value();
}

QVCAppSetting::OfferTargetsProvider& offerTargets() {
    // Built on first use, so the provider can be set at any point of start-up.
    static QVCAppSetting::OfferTargetsProvider provider;
    return provider;
}

std::string numberText(const base::Value& v) {
    if (auto i = v.getInteger()) return std::to_string(*i);
    if (const std::string* s = v.getString()) return *s;
    return v.description();
}

}  // namespace

void QVCAppSetting::setOfferTargetsProvider(OfferTargetsProvider provider) {
    offerTargets() = std::move(provider);
}

void QVCAppSetting::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    // Null leaves this class's fields as they were.
    if (value.isNull()) return;
    title_ = appText(value, "title");
    scheme_ = appText(value, "scheme");
    icon_ = appText(value, "icon");
    appId_ = appText(value, "app_id");
    offerAppId_ = appText(value, "offer_app_id");
    iTunesEnabled_ = member(value, "itunes");
    cloudEnabled_ = member(value, "cloud");
    halvioId_ = member(value, "halvio_id");
    appDescription_ = appText(value, "app_description");
    version_ = member(value, "version");
    stateName_ = appText(value, "state");
    downloadUrl_ = appText(value, "url");

    localUrl_ = scheme_ ? std::optional(*scheme_ + "://host") : std::nullopt;
    // A given download link wins over the app id; with only the id 123 the link ends in
    // /app/id123.
    if (downloadUrl_) {
        iTunesUrl_ = downloadUrl_;
    } else if (appId_) {
        // The store's product page, over HTTPS.
        iTunesUrl_ = "https://" + QVConfiguration::storeHost() + "/app/id" + *appId_;
    }
    if (auto folder = QVCSettingFiles::baseDirectoryForSettingId(settingId()))
        baseDirectory_ = folder;
}

// The first match decides: an installed copy that can be opened, then an explicit "download", then
// a halvio id that no offer target carries, and last "sale" or the default Buy.
QVCAppSetting::State QVCAppSetting::state() const {
    if (localUrl_ && ui::Application::shared().canOpenURL(*localUrl_)) return Open;
    if (stateName_ == "download") return Download;
    if (!halvioId_.isNull()) {
        // The slashes make id 42 match only a whole path segment: /go/42/x fits, /go/421/x does
        // not.
        const std::string needle = "/" + numberText(halvioId_) + "/";
        bool found = false;
        if (offerTargets()) {
            for (const auto& target : offerTargets()()) {
                // The query goes first, so slashes or ids inside it cannot match.
                std::string path = target.substr(0, target.find_first_of("?#"));
                if (auto scheme = path.find("://"); scheme != std::string::npos) {
                    // Skips the host: the path starts at the first slash after "://", and a target
                    // without one matches nothing.
                    auto slash = path.find('/', scheme + 3);
                    path = slash == std::string::npos ? std::string() : path.substr(slash);
                }
                if (path.find(needle) != std::string::npos) {
                    found = true;
                    break;
                }
            }
        }
        // Also reached with no provider or an empty list, and it outranks a "sale" state.
        if (!found) return Download;
    }
    return stateName_ == "sale" ? Sale : Buy;
}

std::optional<std::string> QVCAppSetting::buttonNameWithState(int state) {
    switch (state) {
        case Open:
            return "open";
        case Download:
            return "download";
        case Buy:
            return "buy";
        case Sale:
            return "sale";
        default:
            return std::nullopt;
    }
}

// Built once, so the localized titles stay as they were at the first call. Without a main bundle
// they are empty.
const base::Value& QVCAppSetting::defaultButtonsInfo() {
    static const base::Value info = [] {
        auto title = [](const char* key) {
            auto bundle = base::Bundle::main();
            return bundle ? bundle->localizedStringForKey(key, "") : std::string();
        };
        auto button = [](std::string t, const char* color) {
            return base::Value::dictionary({{"title", std::move(t)}, {"color", color}});
        };
        return base::Value::dictionary({
            {"open", button(title("_loc:OPEN"), "00aef6")},
            {"download", button(title("_loc:INSTALL"), "2ecc71")},
            {"buy", button(title("_loc:INSTALL"), "2ecc71")},
            {"sale", button(title("_loc:ON SALE"), "ef4a4a")},
        });
    }();
    return info;
}

namespace {
// Falls back field by field: a manager entry with a title but no text "color" keeps its title and
// takes the built-in color.
std::optional<std::string> buttonField(const std::string& name, const char* field) {
    if (auto manager = QVCBaseManager::defaultManager()) {
        if (const base::Value* v = manager->appButtons().find(name)) {
            if (const base::Value* f = v->find(field); f && f->isString()) return *f->getString();
        }
    }
    if (const base::Value* v = QVCAppSetting::defaultButtonsInfo().find(name)) {
        if (const base::Value* f = v->find(field); f && f->isString()) return *f->getString();
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::string> QVCAppSetting::buttonTitleWithName(
    const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    return buttonField(*name, "title");
}

std::optional<gfx::Color> QVCAppSetting::buttonColor() const {
    auto name = buttonName();
    if (!name) return std::nullopt;
    return UIColorQVCRM::colorWithString(buttonField(*name, "color"));
}

std::vector<std::string> QVCAppSetting::possibleTitlesList() {
    std::vector<std::string> titles;
    // Relies on State running without gaps from Open to Sale. Titles may repeat, as Download and
    // Buy share the built-in one.
    for (int state = Open; state <= Sale; ++state)
        if (auto title = buttonTitleWithName(buttonNameWithState(state))) titles.push_back(*title);
    return titles;
}

std::optional<std::string> QVCAppSetting::cachedPathWithFileURL(
    const std::optional<std::string>& url) const {
    if (!baseDirectory_ || !url) return std::nullopt;
    // Version 3 gives the prefix "3_", so a new version gets a new file and its icon is fetched
    // again. A prefix that fails isSafeName is dropped.
    std::string prefix = version_.isNull() ? std::string() : numberText(version_) + "_";
    if (!prefix.empty() && !QVCSettingFiles::isSafeName(prefix)) prefix.clear();
    return base::files::join(*baseDirectory_, prefix + QVCSettingFiles::fileNameForURL(*url));
}

void QVCAppSetting::getIconWithCompletion(
    std::function<void(const std::optional<std::string>&)> completion) {
    if (!baseDirectory_) return;
    auto done = [completion](const std::optional<std::string>& path) {
        if (completion) completion(path);
    };
    if (!icon_) return done(std::nullopt);
    if (!base::files::createDirectories(*baseDirectory_)) return done(std::nullopt);
    std::optional<std::string> source;
    // With "://" the icon is a URL; otherwise it is looked up among the package's resources.
    if (icon_->find("://") != std::string::npos)
        source = *icon_;
    else
        source = QVCSettingFiles::packageResourcePath(*icon_);
    if (!source) return done(std::nullopt);
    auto path = cachedPathWithFileURL(source);
    if (!path) return done(std::nullopt);
    // A file already there is reported at once, without a download or a check of its content.
    if (base::files::exists(*path)) return done(path);
    QVCSettingFiles::downloadFile(*source, *path, QVCSettingFiles::kMaxPictureBytes, done);
}

void QVCAppSetting::handleLocalUrl() {
    if (!localUrl_) return;
    trackClickUrl(*localUrl_, false);
    (void)ui::Application::shared().openURL(*localUrl_);
}

void QVCAppSetting::handleiTunesUrl() {
    if (!iTunesUrl_) return;
    trackClickUrl(*iTunesUrl_, true);
    QVCURLHandler::resolveRedirectsAndOpenWithUrl(*iTunesUrl_, iTunesEnabled_.boolValue(false));
}

void QVCAppSetting::launchAsLocalApp() {
    // Unlike handleLocalUrl, asks first whether the link can be opened and tracks nothing.
    if (localUrl_ && ui::Application::shared().canOpenURL(*localUrl_))
        (void)ui::Application::shared().openURL(*localUrl_);
}

// Sends the click event with an app id and a param. Without an offerAppId_, a query of
// offer_track_param=spring&offer_app_id=9 gives param "spring" and app_id "9"; with no param in
// the link, the button's current name is sent.
void QVCAppSetting::trackClickUrl(const std::string& url, bool trackPromoClick) {
    std::optional<std::string> appId = offerAppId_;
    std::optional<std::string> param;
    const auto question = url.find('?');
    if (question != std::string::npos) {
        std::string query = url.substr(question + 1);
        query = query.substr(0, query.find('#'));
        for (const auto& part : base::text::split(query, "&")) {
            if (param && appId) break;
            auto pieces = base::text::split(part, "=");
            if (pieces.size() != 2) continue;
            if (!appId && pieces[0] == "offer_track_param") param = pieces[1];
            if (pieces[0] == "offer_app_id") appId = pieces[1];
        }
    }
    std::map<std::string, std::string> params;
    if (appId) params["app_id"] = *appId;
    params["param"] = param ? *param : buttonName().value_or("");
    auto manager = QVCBaseManager::defaultManager();
    if (!manager) return;
    manager->trackEvent(kClickEventId, settingId(), params);
    if (trackPromoClick) {
        const std::string track = trackingParameter().empty() ? "0" : trackingParameter();
        manager->trackEvent(kPromoClickEventId, settingId(), {{"param", track}});
    }
}

// QVSAppManager: error alerts and the support mail.
#include "platform/base/Bundle.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/svc/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSocialConfiguration.h"

namespace {

// Turns errors into alerts and opens the support mail. An error enters through proccessError,
// which first gives it to proccessNetworkError and then, for the SSO domain only, picks texts by
// status code or from the form errors in its user info. The network branch shares the session's
// isNetworkError flag, so unforced network errors don't stack up alerts. Alerts are built by
// showAlert, whose optional second button leads to mailToSupport.
constexpr const char* kTitle = "_loc:AlertTitleError";
constexpr const char* kOK = "_loc:ButtonOK";
constexpr const char* kCancel = "_loc:ButtonCancel";
constexpr const char* kMailSupport = "_loc:ProfileEmail";

std::string text(const char* key) {
    return QVSLocalizer::localizer()->localizedStringWithKey(key);
}

// An alert about the account offers the support mail on its second button.
void showAlert(const std::string& message, bool withSupport) {
    // With support the first button reads Cancel instead of OK, since the second one now carries
    // the action. The handler looks the manager up at tap time and captures nothing, so the alert
    // doesn't keep it alive.
    std::vector<std::string> others;
    if (withSupport) others.push_back(text(kMailSupport));
    auto alert = std::make_shared<ui::AlertView>(text(kTitle), message, nullptr,
                                                 text(withSupport ? kCancel : kOK), others);
    if (withSupport)
        alert->setHandler([](ui::AlertView& shown, int index) {
            if (index != shown.cancelButtonIndex()) QVSAppManager::manager()->mailToSupport();
        });
    alert->show();
}

struct StatusAlert {
    std::int64_t status;
    const char* message;
    bool withSupport;
};

// A status not listed here shows no alert. Status 6 is left out because proccessError handles it
// before this table is read.
constexpr StatusAlert kStatusAlerts[] = {
    {2, "_loc:AlertMessageIncorrectCreds", false},
    {3, "_loc:AlertMessageUserBanned", true},
    {4, "_loc:AlertMessageNeedCreatePassword", false},
    {5, "_loc:AlertMessageEmailNotVerified", true},
    {9, "PasswordReset_InvalidToken", true},
};

struct FieldAlert {
    const char* field;
    std::int64_t code;
    const char* message;
};

// Codes have meaning only together with their field: 103 is an incorrect address for "email" but a
// too short password for "password". Each pair appears once, so a record matches one text at most.
constexpr FieldAlert kFieldAlerts[] = {
    {"email", 101, "_loc:AlertMessageDuplicateEmail"},
    {"email", 103, "_loc:AlertMessageIncorrectEmail"},
    {"email", 104, "_loc:AlertMessageIncorrectEmail"},
    {"email", 105, "_loc:AlertMessageEmailNotFound"},
    {"password", 102, "_loc:AlertMessageIncorrectPassword"},
    {"password", 103, "_loc:AlertMessagePasswordTooShort"},
    {"password", 104, "_loc:AlertMessagePasswordTooShort"},
    {"name", 103, "_loc:AlertMessageNameEmpty"},
    {"name", 104, "_loc:AlertMessageNameEmpty"},
    {"name", 106, "Profile_ErrorDuplicateName"},
};

bool isAccountField(const std::string& field) {
    return field == "email" || field == "password" || field == "name";
}

void showFormErrors(const base::Value& formErrors) {
    for (const auto& message : QVSAppManager::formErrorMessages(formErrors))
        showAlert(message, false);
}

}  // namespace

// Input that isn't a dictionary gives an empty list, and a field whose value isn't an array is
// skipped.
std::vector<std::string> QVSAppManager::formErrorMessages(const base::Value& formErrors) {
    std::vector<std::string> messages;
    const base::Dictionary* fields = formErrors.getDictionary();
    if (!fields) return messages;
    for (const auto& [field, records] : *fields) {
        const base::Array* list = records.getArray();
        if (!list) continue;
        for (const auto& record : *list) {
            auto code = record["status"].getInteger();
            // A record without an integer status is passed over and doesn't end the walk, even for
            // an account field.
            if (!code) continue;
            if (isAccountField(field)) {
                for (const auto& entry : kFieldAlerts)
                    if (field == entry.field && *code == entry.code)
                        messages.push_back(text(entry.message));
                // Returns even when no entry matched: "email" with code 101 adds the duplicate
                // e-mail text, while "email" with code 999 adds nothing and still stops. Messages
                // gathered from earlier fields are kept.
                return messages;
            }
            const std::string* message = record["message"].getString();
            if (message && !message->empty()) messages.push_back(*message);
        }
    }
    return messages;
}

void QVSAppManager::proccessNetworkError(const base::Error& error, bool forced) {
    BASE_DCHECK_MAIN_THREAD();
    if (QVSIsNetworkError(error)) {
        // Unforced, the alert needs a session that allows it and hasn't shown one yet; with no
        // session nothing appears.
        if (!forced &&
            (!session_ || !session_->allowPresentingNetworkError || session_->isNetworkError))
            return;
        // Set for forced alerts too, so a later unforced network error stays quiet.
        if (session_) session_->isNetworkError = true;
        showAlert(text("_loc:AlertMessageNetworkError"), false);
        return;
    }
    if (!forced) return;
    // A sign-in or account form that forces this alert would otherwise show nothing for a reply
    // it cannot use: that is a failed exchange as much as a reply that is not JSON.
    if (QVSIsMalformedReply(error)) {
        showAlert(text("_loc:AlertMessageNetworkError"), false);
        return;
    }
    // What is left is a forced error that is neither a network error nor a malformed reply. It is
    // blamed on the network only when the status is neither WWAN nor WiFi.
    int status = httpClient_->networkReachabilityStatus();
    if (status == QVSHTTPClient::ReachableViaWWAN || status == QVSHTTPClient::ReachableViaWiFi)
        return;
    showAlert(text("_loc:AlertMessageNetworkError"), false);
}

void QVSAppManager::proccessError(const base::Error& error) {
    BASE_DCHECK_MAIN_THREAD();
    // Unforced, so a malformed reply shows nothing by this path.
    proccessNetworkError(error, false);
    if (error.domain() != kQVSSOErrorDomain) return;
    if (error.code() == 6) {
        showFormErrors(error.userInfo());
        return;
    }
    for (const auto& entry : kStatusAlerts)
        if (error.code() == entry.status) showAlert(text(entry.message), entry.withSupport);
}

void QVSAppManager::showUserBannedAlert() {
    BASE_DCHECK_MAIN_THREAD();
    showAlert(text("_loc:AlertMessageUserBanned"), true);
}

std::string QVSAppManager::supportMailSubject() {
    auto bundle = base::Bundle::main();
    auto info = [&](const char* key) {
        // A missing bundle or a non-string entry becomes empty text, which also triggers the
        // fallback to CFBundleName.
        base::Value value = bundle ? bundle->objectForInfoDictionaryKey(key) : base::Value();
        const std::string* text = value.getString();
        return text ? *text : std::string();
    };
    std::string name = info("CFBundleDisplayName");
    if (name.empty()) name = info("CFBundleName");
    // With name "App", version "2.1" and system "17.0", the part after the prefix reads "App 2.1
    // [iOS 17.0]."
    return base::text::format("Halvio: %@ %@ [iOS %@].", {name, info("CFBundleShortVersionString"),
                                                          ui::Device::current().systemVersion()});
}

void QVSAppManager::mailToSupport() {
    BASE_DCHECK_MAIN_THREAD();
    std::string address = QVSocialConfiguration::supportEmail();
    if (svc::MailComposer::canSendMail()) {
        svc::MailComposer::present({{address}, supportMailSubject(), ""});
        return;
    }
    // This route passes the address alone, without the subject. If the URL can't be opened, the
    // user sees nothing and only the log tells.
    if (!ui::Application::shared().openURL("mailto:" + address))
        LOG_WARNING("social: no mail handling for the support mail");
}

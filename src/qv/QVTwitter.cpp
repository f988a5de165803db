/*
 * Sends signed posts for one Twitter account. postMessage and postImage both go through
 * performRequestWithParameters, which first authorizes if no account is held yet and then calls
 * send. send builds the body, signs the request and passes the answer to parseResponse, which
 * shows an alert for a failure. The caller's handler travels in a shared slot that is emptied when
 * it is called.
 */
#include "qv/QVTwitter.h"

#include <vector>

#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Environment.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WeakCallbackOr.h"
#include "platform/gfx/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/MultipartFormData.h"
#include "platform/net/OAuth1.h"
#include "platform/ui/AlertView.h"

namespace {

using ErrorOpt = std::optional<base::Error>;

base::SharedSlot<QVTwitter>& slot() {
    static base::SharedSlot<QVTwitter> slot;
    return slot;
}

std::string text(const std::string& key) {
    return base::Bundle::main()->localizedStringForKey(key, "", QVTwitter::kStringsTable);
}

base::Error twitterError(std::int64_t code, const std::string& description) {
    return base::Error::withDescription(QVTwitter::kErrorDomain, code, description);
}

}  // namespace

std::shared_ptr<QVTwitter> QVTwitter::defaultTwitter() {
    return slot().get();
}

void QVTwitter::setDefaultTwitter(std::shared_ptr<QVTwitter> twitter) {
    if (twitter == slot().peek()) return;
    slot().set(std::move(twitter));
}

bool QVTwitter::isEnabled() {
    return svc::TwitterAccountStore::shared()->hasTwitterAccount();
}

std::string QVTwitter::apiBaseURL() {
    return base::environmentValue(kAPIURLVariable, kDefaultAPIURL);
}

// Completes with the store's own error if it has one, else with 601 or 602, else with none.
void QVTwitter::authorizeWithCompletion(ErrorHandler handler) {
    BASE_DCHECK_MAIN_THREAD();
    if (!accountStore_) accountStore_ = svc::TwitterAccountStore::shared();
    auto store = accountStore_;
    // Stores the account only if this object still exists. The handler does not depend on that and
    // is called either way.
    auto keep =
        base::bindWeak(this, [](QVTwitter& self, const auto& account) { self.account_ = account; });
    store->requestAccessToTwitterAccounts([keep, store, handler = std::move(handler)](
                                              bool granted, const ErrorOpt& error) {
        // The store answers on its own queue; the rest happens on the main loop.
        base::postToMain([keep, store, handler, granted, error] {
            ErrorOpt outcome = error;
            // Only fills in an error when the store gave none, so a refusal with its own error
            // keeps that one.
            if (!outcome && !granted)
                outcome =
                    twitterError(kErrorAccessRefused, "Access to the Twitter accounts was refused");
            if (!outcome) {
                const auto accounts = store->twitterAccounts();
                if (accounts.empty())
                    outcome = twitterError(kErrorNoAccount, "No Twitter account is set up");
                else
                    keep(accounts.front());
            }
            // Runs after the account is stored, so a handler that finds no error can send at once.
            if (handler) handler(outcome);
        });
    });
}

void QVTwitter::postMessage(const std::string& message, Handler handler) {
    performRequestWithParameters({{"status", message}}, apiBaseURL() + kStatusPath, nullptr,
                                 std::move(handler));
}

void QVTwitter::postImage(const gfx::Image& image, const std::string& message, Handler handler) {
    const auto png = image.pngData();
    const std::string media = png ? std::string(png->begin(), png->end()) : std::string();
    // The parameters are empty because the status travels as a part of the multipart body; send
    // then sets no form body, and the block supplies the only one.
    performRequestWithParameters(
        {}, apiBaseURL() + kStatusWithMediaPath,
        [message, media](net::HttpRequest& request) {
            net::MultipartFormData form;
            form.appendPart("status", message, "", "multipart/form-data");
            form.appendPart("media", media, "", "multipart/form-data");
            request.setMultipartBody(form);
        },
        std::move(handler));
}

void QVTwitter::performRequestWithParameters(const std::map<std::string, std::string>& parameters,
                                             const std::string& url, RequestBlock block,
                                             Handler handler) {
    BASE_DCHECK_MAIN_THREAD();
    // Shared because either the authorization failure or the answer to the request may finish the
    // post, and both must see whether the handler has already been called.
    auto once = std::make_shared<Handler>(std::move(handler));
    if (isAuthorized()) {
        send(parameters, url, block, once);
        return;
    }
    // The exchange empties the slot before the call, so a second arrival, even from inside the
    // handler, finds nothing to run.
    auto fail = [once] {
        if (*once) std::exchange(*once, nullptr)(false);
    };
    // The first function covers the case where this object is gone before the authorization ends:
    // the handler still gets false. The second runs with the object alive and sends only when
    // there is no error.
    authorizeWithCompletion(base::bindWeakOr(
        this, [fail](const ErrorOpt&) { fail(); },
        [parameters, url, block, once, fail](QVTwitter& self, const ErrorOpt& error) {
            if (error) return fail();
            self.send(parameters, url, block, once);
        }));
}

// Expects the authorization to be done. Everything that changes the request must come before the
// signing step, since the signature is made over the finished request.
void QVTwitter::send(const std::map<std::string, std::string>& parameters, const std::string& url,
                     const RequestBlock& block, std::shared_ptr<Handler> once) {
    net::HttpRequest request(url, "POST");
    // The map hands over its fields sorted by key.
    if (!parameters.empty())
        request.setFormBody(
            std::vector<std::pair<std::string, std::string>>(parameters.begin(), parameters.end()));
    if (block) block(request);
    // Signed last, over what the block added. An account with no credential on the device is
    // not sent for: the post fails as one with no answer.
    const auto credential =
        account_ ? svc::TwitterAccountStore::credentialForAccount(*account_) : std::nullopt;
    // The empty keys are never used for signing: the check below tests the credential first and
    // stops there.
    const net::OAuth1Credentials keys =
        credential ? net::OAuth1Credentials{credential->consumerKey, credential->consumerSecret,
                                            credential->oauthToken, credential->oauthTokenSecret}
                   : net::OAuth1Credentials{};
    // OAuth 1.0 timestamps are whole seconds, so the fraction is cut off.
    const auto now = static_cast<std::int64_t>(base::Clock::current()->now().seconds());
    if (!credential || !net::OAuth1::sign(request, keys, now)) {
        LOG_WARNING("Post error: the Twitter account cannot sign the request");
        // Answered on a later turn, as a request would be.
        base::postToMain([once] {
            (void)parseResponse(net::HttpResponse{});
            // The handler gets false whatever parseResponse returned; that call is made for its
            // alert.
            if (*once) std::exchange(*once, nullptr)(false);
        });
        return;
    }
    // The callback holds the handler slot and not this object, so the answer is handled even if
    // the QVTwitter has been released meanwhile.
    net::HttpClient::shared()->send(
        std::move(request), [once](const net::HttpResponse& response, const ErrorOpt& error) {
            LOG_INFO("Post error: {}", error ? error->localizedDescription() : "(null)");
            // An answer cut off after its status line is no answer.
            net::HttpResponse answer = response;
            // Without this, a 200 that came with an error would pass parseResponse as a success
            // and show no alert. A 403 with an error keeps its status and so still gets the
            // post-limit alert.
            if (error && answer.isSuccess()) answer.statusCode = 0;
            const bool ok = parseResponse(answer);
            if (*once) std::exchange(*once, nullptr)(ok && !error);
        });
}

// Only 200 itself passes; another success status such as 204 shows the internet alert too. The
// alert appears before the caller's handler runs, and also when there is no handler.
bool QVTwitter::parseResponse(const net::HttpResponse& response) {
    if (response.statusCode == 200) return true;
    const std::string title =
        text(response.statusCode == 403 ? "Twitter_PostLimitAlert" : "Twitter_InternetErrorAlert");
    auto alert = std::make_shared<ui::AlertView>(title, "", nullptr, text("OkButtonTitle"),
                                                 std::vector<std::string>{});
    alert->show();
    return false;
}

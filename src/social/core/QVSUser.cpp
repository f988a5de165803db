#include "social/core/QVSUser.h"

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/store/Context.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSObjectRequest.h"

namespace {

std::string pathOf(unsigned type) {
    return QVSAppManager::manager()->httpClient()->pathPatthernWithType(type).value_or("");
}

// Sends a login-like request and hands over the mapped user with the reply's error.
void sendUserRequest(const std::string& method, unsigned pathType, base::Value params,
                     bool checkEnvelope, QVSUser::Completion completion) {
    QVSObjectRequest::send(
        method, pathOf(pathType), params, checkEnvelope,
        [completion = std::move(completion)](const std::optional<base::Error>& error,
                                             const store::MappingResult& result,
                                             const base::Value& reply) {
            std::optional<base::Error> failure =
                error ? error : QVSObjectRequest::processMappingResult(reply);
            QVSUser user(result.first("payload"));
            if (failure)
                LOG_ERROR("social: user request failed: {} {}", failure->domain(), failure->code());
            auto session = QVSAppManager::manager()->session();
            if (session) session->saveToSecureStore();
            completion(failure, user);
        });
}

// The login parameters every account request carries.
base::Value loginParameters(base::Dictionary params, const std::string& deviceId) {
    auto bundle = base::Bundle::main();
    if (bundle) params["bundle_id"] = bundle->bundleIdentifier();
    params["device_id"] = deviceId;
    return base::Value(std::move(params));
}

}  // namespace

std::optional<std::int64_t> QVSUser::userId() const {
    return get("userId").getInteger();
}

QVSUser QVSUser::currentUser() {
    auto session = QVSAppManager::manager()->session();
    auto context = QVSCoreData::socialDefaultContext();
    if (!session || session->email.empty() || !context) return QVSUser();
    auto found =
        context->fetch(store::FetchRequest(kEntityName)
                           .where(store::Predicate::eqIgnoringCase("email", session->email))
                           .limitTo(1));
    return found.ok() && !found->empty() ? QVSUser(found->front()) : QVSUser();
}

QVSUser QVSUser::userWithId(std::int64_t userId) {
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return QVSUser();
    auto found = context->fetch(
        store::FetchRequest(kEntityName).where(store::Predicate::eq("userId", userId)).limitTo(1));
    return found.ok() && !found->empty() ? QVSUser(found->front()) : QVSUser();
}

void QVSUser::loginUserWithEmail(const std::string& email, const std::string& password,
                                 Completion completion) {
    auto session = QVSAppManager::manager()->session();
    if (!session || session->deviceId.empty()) {
        completion(QVSErrorWithType(QVSErrorNoDeviceId), QVSUser());
        return;
    }
    sendUserRequest("POST", QVSPathUserLogin,
                    loginParameters({{"email", email}, {"password", password}}, session->deviceId),
                    false, std::move(completion));
}

void QVSUser::loginUserWithFacebookAccessToken(const std::string& token, Completion completion) {
    auto session = QVSAppManager::manager()->session();
    if (!session || session->deviceId.empty()) {
        completion(QVSErrorWithType(QVSErrorNoDeviceId), QVSUser());
        return;
    }
    sendUserRequest("POST", QVSPathUserLoginFacebook,
                    loginParameters({{"access_token", token}}, session->deviceId), false,
                    std::move(completion));
}

void QVSUser::getCurrentUserInfoWithCompletion(Completion completion) {
    sendUserRequest("GET", QVSPathCurrentUserInfo, {}, false, std::move(completion));
}

#include "social/core/QVSPhoto.h"

#include "platform/base/Log.h"
#include "platform/net/MultipartFormData.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSOperation.h"

namespace {

std::string pathOf(unsigned type) {
    return QVSAppManager::manager()->httpClient()->pathPatthernWithType(type).value_or("");
}

// The end of one upload: the delegate hears it and the manager's count goes down.
void endUpload(bool finished) {
    auto manager = QVSAppManager::manager();
    manager->endPhotoUpload();
    if (auto delegate = manager->photoUploadDelegate()) {
        if (finished)
            delegate->photoUploadFinished();
        else
            delegate->photoUploadFailed();
    }
}

void addPhoto(const std::string& uniqueName, const std::optional<std::string>& comment,
              QVSPhoto::UploadCompletion completion) {
    auto manager = QVSAppManager::manager();
    base::Dictionary params{{"unique_name", uniqueName}, {"object_type", "photo"}};
    if (auto location = manager->location()) {
        params["lng"] = location->longitude;
        params["lat"] = location->latitude;
    }
    QVSOperation::socialOperationWithMethod(
        manager->httpClient(), "POST", pathOf(QVSPathObjectAdd), base::Value(std::move(params)),
        [uniqueName, comment, completion](const base::Value& reply) {
            auto id = reply["payload"]["id"].getInteger();
            if (comment && id)
                QVSPhoto::postComment(*comment, *id, [](const std::optional<base::Error>& e) {
                    if (e)
                        LOG_WARNING("social: photo comment failed: {} {}", e->domain(), e->code());
                });
            endUpload(true);
            completion(std::nullopt, uniqueName);
        },
        [completion](const base::Error& error) {
            endUpload(false);
            completion(error, {});
        });
}

}  // namespace

void QVSPhoto::uploadWithData(const base::Data& jpeg, const std::optional<std::string>& comment,
                              UploadCompletion completion) {
    auto manager = QVSAppManager::manager();
    if (!manager->isUserAuthorized()) {
        completion(QVSErrorWithType(QVSErrorNoCredentials), {});
        return;
    }
    auto client = manager->httpClient();
    auto request =
        client->requestWithMethod("POST", pathOf(QVSPathObjectUpload) + "?object_type=photo");
    net::MultipartFormData form;
    form.appendPart("upload", std::string(jpeg.begin(), jpeg.end()), "photo.jpg", "image/jpeg");
    request.setMultipartBody(form);
    request.setTimeoutInterval(QVSHTTPClient::kRequestTimeout);

    manager->beginPhotoUpload();
    if (auto delegate = manager->photoUploadDelegate()) delegate->photoUploadStarted();
    QVSOperation::sessionOperationWithRequest(
        client, std::move(request),
        [comment, completion](const base::Value& reply) {
            const std::string* name = reply["payload"]["unique_name"].getString();
            if (!name || name->empty()) {
                LOG_WARNING("social: the upload reply names no file");
                endUpload(false);
                completion(std::nullopt, {});
                return;
            }
            addPhoto(*name, comment, completion);
        },
        [completion](const base::Error& error) {
            endUpload(false);
            completion(error, {});
        });
}

void QVSPhoto::postComment(const std::string& text, int64_t photoId,
                           std::function<void(const std::optional<base::Error>&)> handler) {
    std::string path = "object/" + std::to_string(photoId) + "/comment";
    QVSOperation::socialOperationWithMethod(
        QVSAppManager::manager()->httpClient(), "POST", path,
        base::Value(base::Dictionary{{"text", text}}),
        [handler](const base::Value&) {
            if (handler) handler(std::nullopt);
        },
        [handler](const base::Error& error) {
            if (handler) handler(error);
        });
}

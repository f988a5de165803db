#include "qv/QVMailer.h"

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/HttpClient.h"
#include "qv/QVBase64.h"
#include "qv/QVConfiguration.h"
#include "qv/QVMailRelay.h"

namespace {

constexpr double kTimeoutSeconds = 60;

qvmailrelay::Fields baseFields(const std::string& email, const std::string& subject,
                               const std::string& message) {
    return {{"password", QVConfiguration::mailRelayPassword()},
            {"email", email},
            {"subject", subject},
            {"message", message}};
}

bool isComplete(const std::string& email, const std::string& subject, const std::string& message) {
    return !email.empty() && !subject.empty() && !message.empty();
}

}  // namespace

std::shared_ptr<QVMailer> QVMailer::create(std::weak_ptr<QVMailerDelegate> delegate,
                                           const std::string& email, const std::string& subject,
                                           const std::string& message, const std::string& filetype,
                                           const std::string& filename,
                                           const base::Data& filedata) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<QVMailer> mailer(new QVMailer);
    if (!isComplete(email, subject, message)) return mailer;
    auto fields = baseFields(email, subject, message);
    if (!filetype.empty() && !filename.empty() && !filedata.empty()) {
        fields.emplace_back("filetype", filetype);
        fields.emplace_back("filename", filename);
        fields.emplace_back("filedata", QVBase64::base64EncodingWithLineLength(filedata, 0));
    }
    mailer->send(std::move(delegate), std::move(fields));
    return mailer;
}

std::shared_ptr<QVMailer> QVMailer::create(std::weak_ptr<QVMailerDelegate> delegate,
                                           const std::string& email, const std::string& subject,
                                           const std::string& message,
                                           const std::vector<FileItem>& fileItems) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<QVMailer> mailer(new QVMailer);
    if (!isComplete(email, subject, message)) return mailer;
    auto fields = baseFields(email, subject, message);
    if (!fileItems.empty()) {
        base::Array files;
        for (const auto& item : fileItems)
            files.push_back(base::Dictionary{
                {QVMailerFileNameKey, item.name},
                {QVMailerFileTypeKey, item.type},
                {QVMailerFileDataKey, QVBase64::base64EncodingWithLineLength(item.data, 0)}});
        fields.emplace_back("files", base::toJson(base::Value(std::move(files))));
    }
    mailer->send(std::move(delegate), std::move(fields));
    return mailer;
}

QVMailer::~QVMailer() {
    if (task_) task_->cancel();
}

void QVMailer::send(std::weak_ptr<QVMailerDelegate> delegate, qvmailrelay::Fields fields) {
    delegate_ = std::move(delegate);
    self_ = shared_from_this();
    auto request = qvmailrelay::request(kScriptPath, fields, kTimeoutSeconds);
    if (!request) {
        // No usable relay: fail as a transport failure would, from the loop.
        base::RunLoop::main().post(
            base::bindWeak(this, [](QVMailer& m) { m.didLoad(net::HttpResponse{}, true); }));
        return;
    }
    task_ = net::HttpClient::shared()->send(
        *request, base::bindWeak(this, [](QVMailer& m, const net::HttpResponse& response,
                                          const std::optional<base::Error>& error) {
            m.didLoad(response, bool(error));
        }));
}

void QVMailer::cancel() {
    BASE_DCHECK_MAIN_THREAD();
    if (task_) task_->cancel();
    task_.reset();
    self_.reset();
}

void QVMailer::didLoad(const net::HttpResponse& response, bool failed) {
    auto keep = std::move(self_);  // lives to the end of this call
    task_.reset();
    data_ = response.body;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (!failed && data_ == "ok")
        delegate->mailerDidFinish(*this);
    else
        delegate->mailerDidFail(*this);
}

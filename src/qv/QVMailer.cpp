/*
 * Posts one mail as a form to a relay script and tells a delegate how it went. Both create
 * overloads turn their attachments into extra form fields and pass them to start, which stops at
 * an incomplete mail and otherwise calls send to build and launch the request. From send until
 * didLoad or cancel the mailer holds a strong reference to itself, because the callbacks are bound
 * weakly and the caller may drop its own pointer meanwhile.
 */
#include "qv/QVMailer.h"

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/HttpClient.h"
#include "qv/QVBase64.h"
#include "qv/QVMailRelay.h"

namespace {

constexpr double kMailTimeoutSeconds = 60;

// Only emptiness is tested, so a subject of a single space counts as given.
bool isComplete(const std::string& email, const std::string& subject, const std::string& message) {
    return !email.empty() && !subject.empty() && !message.empty();
}

base::Result<net::HttpRequest> relayRequest(const std::string& email, const std::string& subject,
                                            const std::string& message,
                                            const qvmailrelay::Fields& attachment) {
    std::string password = BASE_TRY(qvmailrelay::password());
    qvmailrelay::Fields fields{{"password", std::move(password)},
                               {"email", email},
                               {"subject", subject},
                               {"message", message}};
    // The attachment fields follow the four fixed ones; an empty list adds none, so a plain mail
    // posts exactly four fields.
    fields.insert(fields.end(), attachment.begin(), attachment.end());
    return qvmailrelay::request(QVMailer::kScriptPath, fields, kMailTimeoutSeconds);
}

}  // namespace

std::shared_ptr<QVMailer> QVMailer::create(std::weak_ptr<QVMailerDelegate> delegate,
                                           const std::string& email, const std::string& subject,
                                           const std::string& message, const std::string& filetype,
                                           const std::string& filename,
                                           const base::Data& filedata) {
    Fields attachment;
    // One absent part drops the whole attachment, yet the mail itself still goes out.
    if (!filetype.empty() && !filename.empty() && !filedata.empty()) {
        attachment = {{"filetype", filetype},
                      {"filename", filename},
                      {"filedata", QVBase64::base64EncodingWithLineLength(filedata, 0)}};
    }
    return start(std::move(delegate), email, subject, message, std::move(attachment));
}

std::shared_ptr<QVMailer> QVMailer::create(std::weak_ptr<QVMailerDelegate> delegate,
                                           const std::string& email, const std::string& subject,
                                           const std::string& message,
                                           const std::vector<FileItem>& fileItems) {
    Fields attachment;
    // All items travel in one field as a JSON array, two files giving an array of two objects.
    // Base64 is needed because a JSON string cannot carry arbitrary bytes. Items are not filtered
    // here, so one with an empty name is still sent.
    if (!fileItems.empty()) {
        base::Array files;
        for (const auto& item : fileItems)
            files.push_back(base::Dictionary{
                {QVMailerFileNameKey, item.name},
                {QVMailerFileTypeKey, item.type},
                {QVMailerFileDataKey, QVBase64::base64EncodingWithLineLength(item.data, 0)}});
        attachment = {{"files", base::toJson(base::Value(std::move(files)))}};
    }
    return start(std::move(delegate), email, subject, message, std::move(attachment));
}

std::shared_ptr<QVMailer> QVMailer::start(std::weak_ptr<QVMailerDelegate> delegate,
                                          const std::string& email, const std::string& subject,
                                          const std::string& message, Fields attachment) {
    BASE_DCHECK_MAIN_THREAD();
    // The constructor is private, which rules out std::make_shared. The shared_ptr must own the
    // object before send runs, as send calls shared_from_this.
    std::shared_ptr<QVMailer> mailer(new QVMailer);
    if (!isComplete(email, subject, message)) return mailer;
    mailer->send(std::move(delegate), email, subject, message, attachment);
    return mailer;
}

QVMailer::~QVMailer() {
    if (task_) task_->cancel();
}

void QVMailer::send(std::weak_ptr<QVMailerDelegate> delegate, const std::string& email,
                    const std::string& subject, const std::string& message,
                    const Fields& attachment) {
    delegate_ = std::move(delegate);
    // Taken before any callback is queued; without it a mailer nobody else holds would be
    // destroyed and its weak callback would never reach the delegate.
    self_ = shared_from_this();
    auto request = relayRequest(email, subject, message, attachment);
    // Posting instead of calling didLoad here lets create return first, so the caller has its
    // pointer before the delegate is called. task_ stays empty on this path, so isSending() is
    // false.
    if (!request) {
        // The relay is not asked: fail as a transport failure would, from the loop.
        base::RunLoop::main().post(base::bindWeak(this, [error = request.error()](QVMailer& m) {
            m.didLoad(net::HttpResponse{}, error);
        }));
        return;
    }
    task_ = net::HttpClient::shared()->send(
        *request, base::bindWeak(this, [](QVMailer& m, const net::HttpResponse& response,
                                          const std::optional<base::Error>& error) {
            m.didLoad(response, error);
        }));
}

void QVMailer::cancel() {
    BASE_DCHECK_MAIN_THREAD();
    if (task_) task_->cancel();
    task_.reset();
    // Released last, since this may be the final reference and destroy the mailer; no member may
    // be touched after it.
    self_.reset();
}

// Both the refused and the sent request end here. The body must match exactly: "OK" or "ok" with a
// line break after it counts as a failure.
void QVMailer::didLoad(const net::HttpResponse& response, std::optional<base::Error> error) {
    auto keep = std::move(self_);  // lives to the end of this call
    // Cleared before the delegate is called, so isSending() is already false inside its methods;
    // data_ and error_ are likewise stored first for it to read.
    task_.reset();
    data_ = response.body;
    error_ = std::move(error);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (!error_ && data_ == "ok")
        delegate->mailerDidFinish(*this);
    else
        delegate->mailerDidFail(*this);
}

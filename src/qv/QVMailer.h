#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace net {
class HttpTask;
struct HttpResponse;
}  // namespace net

class QVMailer;

// Hears whether the relay took a mail.
class QVMailerDelegate {
  public:
    virtual ~QVMailerDelegate() = default;
    virtual void mailerDidFinish(QVMailer&) {}  // the relay answered exactly "ok"
    virtual void mailerDidFail(QVMailer&) {}    // any other answer, or no answer (error())
};

// One mail sent through the maker's mail relay ("/attmailer.php" on the web host, over HTTPS),
// with optional attachments. The relay's password comes from QVConfiguration; without one the
// relay is not asked and the delegate hears of the failure. The mailer keeps itself alive while
// its request runs. Main thread.
class QVMailer : public std::enable_shared_from_this<QVMailer> {
  public:
    // Attachment item keys, as the relay's "files" field names them.
    static constexpr const char* QVMailerFileNameKey = "name";
    static constexpr const char* QVMailerFileTypeKey = "type";
    static constexpr const char* QVMailerFileDataKey = "data";

    struct FileItem {
        std::string name;
        std::string type;
        base::Data data;
    };

    static constexpr const char* kScriptPath = "/attmailer.php";

    // With a missing (empty) address, subject or text the mailer stays inert: nothing is sent
    // and the delegate never hears. The attachment fields go out only when type, name and bytes
    // are all given.
    static std::shared_ptr<QVMailer> create(std::weak_ptr<QVMailerDelegate> delegate,
                                            const std::string& email, const std::string& subject,
                                            const std::string& message,
                                            const std::string& filetype = {},
                                            const std::string& filename = {},
                                            const base::Data& filedata = {});
    // The "files" field (a JSON array) goes out only when the list holds an item.
    static std::shared_ptr<QVMailer> create(std::weak_ptr<QVMailerDelegate> delegate,
                                            const std::string& email, const std::string& subject,
                                            const std::string& message,
                                            const std::vector<FileItem>& fileItems);
    ~QVMailer();

    // Stops a running request; the delegate does not hear of it.
    void cancel();
    bool isSending() const { return bool(task_); }
    // The relay's reply.
    const std::string& data() const { return data_; }
    // Why the relay gave no reply: it could not be used (no password, not https) or the
    // request failed. None after a reply, whatever it said.
    const std::optional<base::Error>& error() const { return error_; }

  private:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    QVMailer() = default;
    static std::shared_ptr<QVMailer> start(std::weak_ptr<QVMailerDelegate> delegate,
                                           const std::string& email, const std::string& subject,
                                           const std::string& message, Fields attachment);
    void send(std::weak_ptr<QVMailerDelegate> delegate, const std::string& email,
              const std::string& subject, const std::string& message, const Fields& attachment);
    void didLoad(const net::HttpResponse& response, std::optional<base::Error> error);

    std::weak_ptr<QVMailerDelegate> delegate_;
    std::string data_;
    std::optional<base::Error> error_;
    std::shared_ptr<QVMailer> self_;  // held while the request runs
    std::shared_ptr<net::HttpTask> task_;
};

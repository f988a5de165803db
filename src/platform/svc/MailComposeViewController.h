#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
class TextField;
class TextView;
}  // namespace ui

namespace svc {

class MailComposeViewController;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

// One file added to a mail.
struct MailAttachment {
    base::Data data;
    std::string mimeType;
    std::string fileName;
    bool operator==(const MailAttachment&) const = default;
};

// A mail as the composer handed it on (sent or saved).
struct ComposedMailRecord {
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;
    std::vector<MailAttachment> attachments;
    MailComposeResult result = MailComposeResult::Sent;
};

class MailComposeViewControllerDelegate {
  public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // The composer does not close itself: the delegate dismisses it.
    virtual void mailComposeControllerDidFinish(MailComposeViewController& controller,
                                                MailComposeResult result,
                                                const std::optional<base::Error>& error) = 0;
};

// The device's mail composer screen: To, Subject and Body, which the person may edit, and
// Send, Save and Cancel. Sent and saved mails are recorded (there is no mail server here); a
// test may script the next send to fail. Main thread.
class MailComposeViewController : public ui::ViewController {
  public:
    static constexpr const char* kSendTitle = "Send";
    static constexpr const char* kSaveTitle = "Save";
    static constexpr const char* kCancelTitle = "Cancel";

    MailComposeViewController();
    std::string className() const override { return "MailComposeViewController"; }
    void loadView() override;

    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const {
        return delegate_.lock();
    }
    void setMailComposeDelegate(const std::shared_ptr<MailComposeViewControllerDelegate>& d) {
        delegate_ = d;
    }
    void setToRecipients(std::vector<std::string> recipients);
    void setSubject(std::string subject);
    void setMessageBody(std::string body);
    void addAttachmentData(base::Data data, std::string mimeType, std::string fileName);

    const std::vector<std::string>& toRecipients() const { return recipients_; }
    const std::string& subject() const { return subject_; }
    const std::string& messageBody() const { return body_; }
    const std::vector<MailAttachment>& attachments() const { return attachments_; }

    // The buttons.
    void send();
    void save();
    void cancel();

    // Mails sent or saved in this run, in order.
    static std::vector<ComposedMailRecord> finishedMails();
    // The error the next send fails with (tests); none: it is sent.
    static void setNextSendError(std::optional<base::Error> error);

  private:
    void finish(MailComposeResult result, const std::optional<base::Error>& error);
    void takeEdits();

    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    std::vector<std::string> recipients_;
    std::string subject_;
    std::string body_;
    std::vector<MailAttachment> attachments_;
    bool finished_ = false;
    std::shared_ptr<ui::TextField> toField_;
    std::shared_ptr<ui::TextField> subjectField_;
    std::shared_ptr<ui::TextView> bodyView_;
};

}  // namespace svc

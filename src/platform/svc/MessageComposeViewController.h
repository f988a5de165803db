#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

namespace svc {

class MessageComposeViewController;

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

// One file added to a message.
struct MessageAttachment {
    base::Data data;
    std::string typeIdentifier;
    std::string fileName;
};

// A message as the composer handed it on.
struct ComposedMessage {
    std::string body;
    std::vector<MessageAttachment> attachments;
    MessageComposeResult result = MessageComposeResult::Sent;
};

class MessageComposeViewControllerDelegate {
  public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    // The composer does not close itself: the delegate dismisses it.
    virtual void messageComposeViewControllerDidFinish(MessageComposeViewController& controller,
                                                       MessageComposeResult result) = 0;
};

// The device's text message composer: the body, attachments, Send and Cancel. A device that
// cannot send messages gives no composer (`create` answers none); a test may script that and a
// failing send. Finished messages are recorded. Main thread.
class MessageComposeViewController : public ui::ViewController {
  public:
    static constexpr const char* kSendTitle = "Send";
    static constexpr const char* kCancelTitle = "Cancel";

    // A composer, or none on a device that cannot send messages.
    static std::shared_ptr<MessageComposeViewController> create();
    static void setCanBeMade(bool canBeMade);
    // The next send fails (tests).
    static void setNextSendFails(bool fails);
    static std::vector<ComposedMessage> finishedMessages();

    MessageComposeViewController();
    std::string className() const override { return "MessageComposeViewController"; }
    void loadView() override;

    void setMessageComposeDelegate(const std::shared_ptr<MessageComposeViewControllerDelegate>& d) {
        delegate_ = d;
    }
    void setBody(std::string body) { body_ = std::move(body); }
    const std::string& body() const { return body_; }
    bool addAttachmentData(base::Data data, std::string typeIdentifier, std::string fileName);
    const std::vector<MessageAttachment>& attachments() const { return attachments_; }

    // The buttons.
    void send();
    void cancel();

  private:
    void finish(MessageComposeResult result);

    std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
    std::string body_;
    std::vector<MessageAttachment> attachments_;
    bool finished_ = false;
};

}  // namespace svc

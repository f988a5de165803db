/*
 * Runs a text message composer from its creation to a single final result. The buttons built in
 * loadView call send or cancel, and both end in finish, which records the message unless it was
 * cancelled, logs the outcome and tells the delegate. Whether a composer can be made, whether the
 * next send fails, and the finished messages are state shared by all composers.
 */
#include "platform/svc/MessageComposeViewController.h"

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/svc/StandInScreen.h"

namespace svc {

namespace {

struct MessageState {
    bool canBeMade = true;
    bool nextSendFails = false;
    std::vector<ComposedMessage> finished;
};

MessageState& messageState() {
    static base::SharedSlot<MessageState> slot;
    return *slot.get();
}

}  // namespace

std::shared_ptr<MessageComposeViewController> MessageComposeViewController::create() {
    // Only this factory looks at the flag; constructing the class directly skips the check.
    if (!messageState().canBeMade) return nullptr;
    return std::make_shared<MessageComposeViewController>();
}

void MessageComposeViewController::setCanBeMade(bool canBeMade) {
    messageState().canBeMade = canBeMade;
}

void MessageComposeViewController::setNextSendFails(bool fails) {
    messageState().nextSendFails = fails;
}

std::vector<ComposedMessage> MessageComposeViewController::finishedMessages() {
    return messageState().finished;
}

MessageComposeViewController::MessageComposeViewController() : ui::ViewController(std::string()) {}

void MessageComposeViewController::loadView() {
    using Self = MessageComposeViewController;
    StandInScreen screen(*this);
    screen.button<Self>(kCancelTitle, StandInScreen::Left, [](Self& c) { c.cancel(); });
    screen.button<Self>(kSendTitle, StandInScreen::Right, [](Self& c) { c.send(); });
    screen.text("Message", body_);
    for (const auto& a : attachments_)
        screen.line("Attachment", a.fileName + " (" + a.typeIdentifier + ")");
    setView(screen.take());
}

bool MessageComposeViewController::addAttachmentData(base::Data data, std::string typeIdentifier,
                                                     std::string fileName) {
    // All three parts are required. On false nothing was stored, so the caller can go on with the
    // attachments it had.
    if (data.empty() || typeIdentifier.empty() || fileName.empty()) return false;
    attachments_.push_back({std::move(data), std::move(typeIdentifier), std::move(fileName)});
    return true;
}

void MessageComposeViewController::send() {
    // Reads and clears the flag in one step, so after setNextSendFails(true) one send fails and
    // the following one is sent.
    const bool fails = std::exchange(messageState().nextSendFails, false);
    finish(fails ? MessageComposeResult::Failed : MessageComposeResult::Sent);
}

void MessageComposeViewController::cancel() {
    finish(MessageComposeResult::Cancelled);
}

void MessageComposeViewController::finish(MessageComposeResult result) {
    BASE_DCHECK_MAIN_THREAD();
    if (finished_) return;
    // Set before the delegate runs, so a send or cancel from its callback returns early.
    finished_ = true;
    // Failed messages are recorded as well, so readers of finishedMessages must look at the result
    // to tell them from sent ones.
    if (result != MessageComposeResult::Cancelled)
        messageState().finished.push_back({body_, attachments_, result});
    LOG_INFO("message composer: {}", result == MessageComposeResult::Sent     ? "sent"
                                     : result == MessageComposeResult::Failed ? "failed"
                                                                              : "cancelled");
    if (auto delegate = delegate_.lock())
        delegate->messageComposeViewControllerDidFinish(*this, result);
}

}  // namespace svc

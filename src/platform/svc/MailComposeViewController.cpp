/*
 * Builds a mail form and turns a press of Send, Save or Cancel into one reported result. Values
 * set before the view loads wait in the members until loadView fills the fields from them; later
 * setters write both the member and the field. Send and save copy the fields back into the members
 * first, then all three buttons end in finish, which records the mail if it was sent or saved and
 * calls the delegate. The recorded mails and the scripted send error live in one state shared by
 * every composer.
 */
#include "platform/svc/MailComposeViewController.h"

#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/SystemTexts.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace svc {

namespace {

struct ComposerState {
    std::vector<ComposedMailRecord> finished;
    std::optional<base::Error> nextSendError;
};

ComposerState& mailState() {
    static base::SharedSlot<ComposerState> slot;
    return *slot.get();
}

// The separator goes in only once the result has text, so {"a", "b"} gives "a, b" and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

// Reads back what joined wrote, and also what a person typed: "a, , b," gives {"a", "b"}, since
// parts that are empty after trimming are dropped.
std::vector<std::string> addresses(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& part : base::text::split(text, ",")) {
        auto address = base::text::trim(part);
        if (!address.empty()) out.push_back(address);
    }
    return out;
}

}  // namespace

MailComposeViewController::MailComposeViewController() : ui::ViewController(std::string()) {}

void MailComposeViewController::loadView() {
    const auto bounds = ui::Device::current().screenBounds();
    const double width = bounds.size.width;
    auto root = std::make_shared<ui::View>(bounds);
    root->setBackgroundColor(gfx::Color::white());
    // Laid out for the screen; the views follow the size it is shown at (a sheet on a tablet).
    using ui::Autoresizing;
    // Each button's outlet names its part, in any language.
    auto button = [&](const char* title, const char* outlet, double x, unsigned resizing,
                      void (MailComposeViewController::*action)()) {
        auto b = ui::Button::create(ui::Button::Type::System, {x, 20, 80, 44});
        b->setOutletName(outlet);
        b->setAutoresizingMask(resizing);
        b->setTitle(ui::systemText(title), ui::ControlState::Normal);
        // The action holds the controller weakly: the controller owns the view and so the button,
        // and a strong capture would close a cycle that keeps them all alive. shared_from_this
        // needs the controller to be owned by a shared_ptr already when the view loads.
        b->addTarget(
            shared_from_this(),
            [weak = weak_from_this(), action](const std::shared_ptr<ui::Control>&) {
                // weak_from_this gives the base type, so a cast is needed before the member
                // pointer can be called.
                if (auto self = std::dynamic_pointer_cast<MailComposeViewController>(weak.lock()))
                    ((*self).*action)();
            },
            ui::ControlEvent::TouchUpInside);
        root->addSubview(b);
    };
    button(kCancelTitle, "cancelButton", 8, Autoresizing::None, &MailComposeViewController::cancel);
    // Half the 80-point button width is taken off the middle: on a 320-point screen it spans 120
    // to 200, and the two flexible margins keep it centred.
    button(kSaveTitle, "saveButton", width / 2 - 40,
           Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin,
           &MailComposeViewController::save);
    button(kSendTitle, "sendButton", width - 88, Autoresizing::FlexibleLeftMargin,
           &MailComposeViewController::send);
    auto row = [&](const char* label, const char* outlet, double y) {
        auto l = std::make_shared<ui::Label>(gfx::Rect{8, y, 70, 32});
        l->setText(ui::systemText(label));
        root->addSubview(l);
        auto field = std::make_shared<ui::TextField>(gfx::Rect{80, y, width - 88, 32});
        // The field starts at 80 and is width - 88 wide, which leaves 8 points free at the right
        // edge.
        field->setAutoresizingMask(Autoresizing::FlexibleWidth);
        // The accessibility label keeps the untranslated key, while the visible label goes through
        // systemText.
        field->setAccessibilityLabel(label);
        field->setOutletName(outlet);
        root->addSubview(field);
        return field;
    };
    toField_ = row("To", "toField", 72);
    toField_->setText(joined(recipients_));
    subjectField_ = row("Subject", "subjectField", 108);
    subjectField_->setText(subject_);
    // The body starts 8 points below the subject row (108 + 32 + 8). Each attachment moves it down
    // by 32, so with two of them it starts at 212.
    double bodyTop = 148;
    for (const auto& attachment : attachments_) {
        auto l = std::make_shared<ui::Label>(gfx::Rect{8, bodyTop, width - 16, 28});
        l->setAutoresizingMask(Autoresizing::FlexibleWidth);
        l->setText(ui::systemText("Attachment") + ": " + attachment.fileName + " (" +
                   attachment.mimeType + ")");
        root->addSubview(l);
        bodyTop += 32;
    }
    bodyView_ = std::make_shared<ui::TextView>();
    bodyView_->setFrame({8, bodyTop, width - 16, bounds.size.height - bodyTop - 8});
    bodyView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    bodyView_->setAccessibilityLabel("Body");
    bodyView_->setText(body_);
    root->addSubview(bodyView_);
    setView(root);
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    recipients_ = std::move(recipients);
    // The field is null until loadView has run; until then the member alone carries the value.
    if (toField_) toField_->setText(joined(recipients_));
}

void MailComposeViewController::setSubject(std::string subject) {
    subject_ = std::move(subject);
    if (subjectField_) subjectField_->setText(subject_);
}

void MailComposeViewController::setMessageBody(std::string body) {
    body_ = std::move(body);
    if (bodyView_) bodyView_->setText(body_);
}

void MailComposeViewController::addAttachmentData(base::Data data, std::string mimeType,
                                                  std::string fileName) {
    // The attachment rows are built in loadView, so a file must be added before that to be listed
    // on the screen.
    attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

void MailComposeViewController::takeEdits() {
    // Without a loaded view there are no edits, and the values from the setters stand.
    if (toField_) recipients_ = addresses(toField_->text());
    if (subjectField_) subject_ = subjectField_->text();
    if (bodyView_) body_ = bodyView_->text();
}

void MailComposeViewController::send() {
    takeEdits();
    auto error = std::move(mailState().nextSendError);
    // A moved-from optional still counts as set, so without the reset every later send would fail
    // too.
    mailState().nextSendError.reset();
    // A scripted error takes precedence over the recipient check. The check runs on the edited
    // field, so clearing To makes the send fail.
    if (!error && recipients_.empty())
        error = base::Error::withDescription("MFMailComposeErrorDomain", 1,
                                             "The mail has no recipient.");
    finish(error ? MailComposeResult::Failed : MailComposeResult::Sent, error);
}

void MailComposeViewController::save() {
    takeEdits();
    finish(MailComposeResult::Saved, std::nullopt);
}

void MailComposeViewController::cancel() {
    // The edits are not taken over: a cancelled mail is not recorded, and the getters keep the
    // values from before the edits.
    finish(MailComposeResult::Cancelled, std::nullopt);
}

void MailComposeViewController::finish(MailComposeResult result,
                                       const std::optional<base::Error>& error) {
    BASE_DCHECK_MAIN_THREAD();
    // One answer per composer, as the device gives.
    if (finished_) return;
    // Set before the delegate is called, so a delegate that calls send, save or cancel from its
    // callback gets no second answer.
    finished_ = true;
    // Recorded before the delegate hears of it, so finishedMails already holds the mail during the
    // callback. A failed send leaves no record.
    if (result == MailComposeResult::Sent || result == MailComposeResult::Saved)
        mailState().finished.push_back({recipients_, subject_, body_, attachments_, result});
    if (auto delegate = delegate_.lock())
        delegate->mailComposeControllerDidFinish(*this, result, error);
}

std::vector<ComposedMailRecord> MailComposeViewController::finishedMails() {
    return mailState().finished;
}

void MailComposeViewController::setNextSendError(std::optional<base::Error> error) {
    mailState().nextSendError = std::move(error);
}

}  // namespace svc

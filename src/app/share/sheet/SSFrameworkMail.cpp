/*
 * Fills a mail composer from a prepared destination dictionary, presents it and turns its result
 * into a yes or no. Two kinds of object take part: each share makes a new delegate, kept in the
 * holder, while the completion lives on the one shared object, where the delegate's callback looks
 * it up.
 */
#include "app/share/sheet/SSFrameworkMail.h"

#include "app/core/DXULocalizationManager.h"
#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Image.h"
#include "platform/svc/MailComposer.h"
#include "platform/ui/ViewController.h"

// Made on first use and kept from then on. Its slot is separate from the one in holder(), so
// replacing the delegate for a new share does not touch the stored completion.
std::shared_ptr<SSFrameworkMail> SSFrameworkMail::shared() {
    static base::SharedSlot<std::shared_ptr<SSFrameworkMail>> slot;
    auto& object = *slot.get();
    if (!object) object = std::make_shared<SSFrameworkMail>();
    return object;
}

std::shared_ptr<SSFrameworkMail>& SSFrameworkMail::holder() {
    static base::SharedSlot<std::shared_ptr<SSFrameworkMail>> slot;
    return *slot.get();
}

void SSFrameworkMail::shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                                    const std::shared_ptr<ui::ViewController>& viewController) {
    BASE_DCHECK_MAIN_THREAD();
    const base::Value d = SSFrameworkSocial::processSocialDict(dict, customParamsDict);
    auto subject = SSFrameworkSocial::stringFromValue(d.find("subject"));
    // Only a missing or non-string subject gets the default; an empty string is used as given.
    if (!subject)
        subject = DXULocalizationManager::shared()->localizedStringForKey(kDefaultSubjectKey);
    const std::string body = SSFrameworkSocial::stringFromValue(d.find("text")).value_or("");
    auto picture = SSFrameworkSocial::imageFromValue(d.find("image"));

    auto object = std::make_shared<SSFrameworkMail>();
    // The holder owns the delegate after this method returns, until the next share replaces it.
    holder() = object;
    // No mail account, no composer.
    if (!svc::MailComposer::canSendMail() || !viewController) return;
    auto composer = std::make_shared<svc::MailComposeViewController>();
    composer->setMailComposeDelegate(object);
    composer->setSubject(*subject);
    composer->setMessageBody(body);
    if (picture) {
        // A failed encoding costs only the attachment; the mail is still presented with subject
        // and body.
        if (auto jpeg = picture->jpegData(kJpegQuality))
            composer->addAttachmentData(*jpeg, "image/jpeg", kAttachmentFileName);
    }
    viewController->presentViewController(composer, true);
}

// Runs the plain share first and then stores the completion, replacing that of an earlier share.
void SSFrameworkMail::shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                                    const std::shared_ptr<ui::ViewController>& viewController,
                                    Completion completion) {
    shareWithDict(dict, customParamsDict, viewController);
    shared()->setMailBlock(std::move(completion));
}

// The composer is dismissed first, whatever the outcome. The completion is read from shared()
// because this delegate's own mailBlock_ is not the one that was set.
void SSFrameworkMail::mailComposeControllerDidFinish(svc::MailComposeViewController& controller,
                                                     svc::MailComposeResult result,
                                                     const std::optional<base::Error>& error) {
    controller.dismissViewControllerAnimated(true);
    if (error) return;
    if (const auto& block = shared()->mailBlock()) block(result == svc::MailComposeResult::Sent);
}

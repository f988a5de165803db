/*
 * Fills a text message composer from a prepared destination dictionary, presents it and reports
 * whether the message was sent. The delegate is a new object for each share, kept in the holder,
 * while the completion sits on a separate shared object that the delegate's callback consults.
 */
#include "app/share/sheet/SSFrameworkSMS.h"

#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

// Made on first use and kept, so a completion stored on it outlasts the delegate object that
// holder() swaps at each share.
std::shared_ptr<SSFrameworkSMS> SSFrameworkSMS::shared() {
    static base::SharedSlot<std::shared_ptr<SSFrameworkSMS>> slot;
    auto& object = *slot.get();
    if (!object) object = std::make_shared<SSFrameworkSMS>();
    return object;
}

std::shared_ptr<SSFrameworkSMS>& SSFrameworkSMS::holder() {
    static base::SharedSlot<std::shared_ptr<SSFrameworkSMS>> slot;
    return *slot.get();
}

void SSFrameworkSMS::shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                                   const std::shared_ptr<ui::ViewController>& viewController) {
    BASE_DCHECK_MAIN_THREAD();
    const base::Value d = SSFrameworkSocial::processSocialDict(dict, customParamsDict);
    const std::string body = SSFrameworkSocial::stringFromValue(d.find("text")).value_or("");
    auto picture = SSFrameworkSocial::imageFromValue(d.find("image"));

    auto object = std::make_shared<SSFrameworkSMS>();
    holder() = object;
    auto composer = svc::MessageComposeViewController::create();
    // With no composer the share ends here, with the holder already replaced and nothing
    // presented.
    if (!composer) return;
    composer->setMessageComposeDelegate(object);
    composer->setBody(body);
    if (picture) {
        // If the PNG cannot be made, the message goes up with its text alone.
        if (auto png = picture->pngData())
            composer->addAttachmentData(*png, kAttachmentTypeIdentifier, kAttachmentFileName);
    }
    if (viewController) viewController->presentViewController(composer, true);
}

void SSFrameworkSMS::shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                                   const std::shared_ptr<ui::ViewController>& viewController,
                                   Completion completion) {
    shareWithDict(dict, customParamsDict, viewController);
    shared()->setSmsBlock(std::move(completion));
}

// Dismisses the composer before the completion runs. An empty completion is skipped, so a share
// needs none.
void SSFrameworkSMS::messageComposeViewControllerDidFinish(
    svc::MessageComposeViewController& controller, svc::MessageComposeResult result) {
    controller.dismissViewControllerAnimated(true);
    if (const auto& block = shared()->smsBlock()) block(result == svc::MessageComposeResult::Sent);
}

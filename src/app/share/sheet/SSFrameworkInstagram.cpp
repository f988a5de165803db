/*
 * Writes the picture of a prepared destination dictionary as a JPEG to a fixed file in Documents
 * and opens the open-in menu on it. The holder owns the object made for the share and that object
 * owns the document controller, so both outlive the call until another share replaces them. A step
 * that fails logs and returns, so the menu appears only for a file written in the same call.
 */
#include "app/share/sheet/SSFrameworkInstagram.h"

#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Image.h"
#include "platform/svc/DocumentInteractionController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<SSFrameworkInstagram>& SSFrameworkInstagram::holder() {
    static base::SharedSlot<std::shared_ptr<SSFrameworkInstagram>> slot;
    return *slot.get();
}

std::string SSFrameworkInstagram::filePath() {
    return base::files::join(base::files::documentsPath(), kFileName);
}

std::string SSFrameworkInstagram::fileURL(const std::string& path) {
    return "file://" + base::text::percentEncode(path, "/");
}

bool SSFrameworkInstagram::isAvailable() {
    return ui::Application::shared().canOpenURL(kAppURL);
}

void SSFrameworkInstagram::shareWithDict(
    const base::Value& dict, const base::Value& customParamsDict,
    const std::shared_ptr<ui::ViewController>& viewController) {
    BASE_DCHECK_MAIN_THREAD();
    auto object = std::make_shared<SSFrameworkInstagram>();
    // The object of the previous share is replaced here even if this share returns early, and the
    // holder then has an object whose doc() is null.
    holder() = object;
    const base::Value d = SSFrameworkSocial::processSocialDict(dict, customParamsDict);
    auto caption = SSFrameworkSocial::stringFromValue(d.find("text"));
    auto picture = SSFrameworkSocial::imageFromValue(d.find("image"));
    // An older file in Documents is never handed over in place of a missing picture.
    if (!picture) {
        LOG_INFO("instagram: no picture to hand over");
        return;
    }
    const std::string path = filePath();
    auto jpeg = picture->jpegData(1.0);
    if (!jpeg) {
        LOG_WARNING("instagram: the picture cannot be encoded");
        return;
    }
    if (auto status = base::files::createDirectories(base::files::documentsPath()); !status) {
        LOG_WARNING("instagram: {}", status.error().description());
        return;
    }
    if (auto status = base::updateFileAtomically(path, *jpeg); !status) {
        LOG_WARNING("instagram: cannot write the picture: {}", status.error().description());
        return;
    }
    auto doc = svc::DocumentInteractionController::interactionControllerWithURL(fileURL(path));
    doc->setUTI(kUTI);
    if (caption) doc->setAnnotation(base::Value::dictionary({{kCaptionKey, *caption}}));
    // Without this owner the controller could go away when the method returns, while its menu is
    // still up.
    object->setDoc(doc);
    if (viewController) doc->presentOpenInMenuFromRect({}, viewController->view(), true);
}

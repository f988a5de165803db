/*
 * Runs one photo pick from the choice sheet to the caller's completion. A tap on the sheet opens
 * either the collage screen or a picker, and what the picker returns goes through image processing
 * into deliver(). A controller made by the factory holds itself through retainedSelf_, so each way
 * a pick can end has to reach release(), and code that runs after that needs a local reference to
 * the object. Albums on a tablet come up in a popover and other pickers as a presented screen;
 * popover_ tells the closing code which of the two it has to undo.
 */
#include "social/screens/QVSCaptureController.h"

#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PropertyValues.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/ViewController.h"
#include "qv/QVUIImageAdditions.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSViewController.h"
#include "social/screens/QVSCollageViewController.h"

namespace {

std::string text(const char* key) {
    return QVSLocalizer::localizer()->localizedStringWithKey(key);
}

bool available(svc::ImagePickerController::SourceType type) {
    return svc::ImagePickerController::isSourceTypeAvailable(type);
}

// Searches depth first and looks inside buttons too, so a button is found at whatever level the
// sheet nests it.
void collectButtons(const ui::View& view, std::vector<std::shared_ptr<ui::Button>>& out) {
    for (const auto& sub : view.subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(sub)) out.push_back(button);
        collectButtons(*sub, out);
    }
}

}  // namespace

// The title colour comes from the font-color entry of the sheet's style class. If the entry is
// absent or does not parse as a colour, captureColor_ keeps the black it is declared with.
QVSCaptureController::QVSCaptureController() {
    auto properties = ui::Stylesheet::shared().propertiesFor(kSheetStyleClass);
    if (auto found = properties.find("font-color"); found != properties.end())
        if (auto color = ui::props::color(base::Value(found->second))) captureColor_ = *color;
}

std::shared_ptr<ui::ActionSheet> QVSCaptureController::defaultActionSheet() {
    auto sheet = std::make_shared<ui::ActionSheet>("", nullptr, "", "", std::vector<std::string>{});
    sheet->setTag(kActionSheetTag);
    // The order is a contract with clickedButtonAtIndex, which repeats these two availability
    // checks to turn a bare index back into a choice. A button added or moved here needs the
    // matching change there.
    if (available(SourceType::Camera)) sheet->addButtonWithTitle(text(kCameraTitleKey));
    if (available(SourceType::PhotoLibrary)) sheet->addButtonWithTitle(text(kAlbumsTitleKey));
    return sheet;
}

std::shared_ptr<QVSCaptureController>
QVSCaptureController::captureControllerWithPresentingController(
    const std::shared_ptr<ui::ViewController>& controller, gfx::Size size, Completion completion) {
    auto capture = std::make_shared<QVSCaptureController>();
    // This cycle is deliberate: the object lives on after the caller drops the result, and only
    // release() breaks it.
    capture->retainedSelf_ = capture;
    capture->presenting_ = controller;
    capture->completion_ = std::move(completion);
    capture->imageSize_ = size;
    double width = controller ? controller->view()->frame().width() : 0;
    // A 10 by 10 anchor just above the view's top edge, centred across it. A width of 375 gives
    // int(187.5) - 5 = 182, so it spans 182 to 192.
    capture->popoverRect_ = {double(int(width * 0.5)) - 5, -10, 10, 10};
    return capture;
}

std::shared_ptr<ui::ActionSheet> QVSCaptureController::captureImageFromController(
    const std::shared_ptr<ui::ViewController>& controller, gfx::Size size, bool beforeAfterEnabled,
    gfx::Rect fromRect, Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto sheet = defaultActionSheet();
    // This has to come before the controller is made: one that holds itself, with no sheet on
    // screen to end the pick, would never be freed.
    if (sheet->numberOfButtons() == 0 || !controller) return sheet;
    if (beforeAfterEnabled)
        sheet->addButtonWithTitle(text(kBeforeTitleKey) + "/" + text(kAfterTitleKey));
    // Cancel is added last, so the sources and the collage keep the low indices that
    // clickedButtonAtIndex counts down from.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(text(kCancelTitleKey)));
    auto capture =
        captureControllerWithPresentingController(controller, size, std::move(completion));
    sheet->setDelegate(capture);
    if (!fromRect.isEmpty() && ui::Device::current().isPad()) {
        sheet->showFromRect(fromRect, controller->view(), true);
    } else {
        sheet->showInView(controller->view());
    }
    return sheet;
}

void QVSCaptureController::captureImageFromController(
    const std::shared_ptr<ui::ViewController>& controller, gfx::Size size, bool beforeAfterEnabled,
    Completion completion) {
    (void)captureImageFromController(controller, size, beforeAfterEnabled, gfx::Rect{},
                                     std::move(completion));
}

// The album here is files, and one may not decode: the person hears why the pick took nothing.
svc::ImagePickerController::UnreadableAlert QVSCaptureController::unreadablePhotoAlert() {
    return {text(kUnreadableTitleKey), text(kUnreadableMessageKey), text(kUnreadableButtonKey)};
}

std::shared_ptr<svc::ImagePickerController> QVSCaptureController::defaultImagePickerController() {
    auto picker = std::make_shared<svc::ImagePickerController>();
    picker->setUnreadableAlert(unreadablePhotoAlert());
    picker->setNavigationBarTintColor(captureColor_);
    picker->setAllowsEditing(true);
    // The picker gets a weak reference and does not prolong this controller's life.
    // weak_from_this() is empty unless a shared_ptr owns the controller, so one built without it
    // would hear nothing back.
    picker->setDelegate(weak_from_this());
    return picker;
}

void QVSCaptureController::captureImageWithSourceType(SourceType sourceType) {
    BASE_DCHECK_MAIN_THREAD();
    if (!available(sourceType)) {
        // Nothing will ever end this pick.
        release();
        return;
    }
    auto picker = defaultImagePickerController();
    picker->setSourceType(sourceType);
    // No sheet is closing here, so the tablet's album popover may open within this call; the other
    // pickers are still posted.
    presentPicker(picker, false);
}

void QVSCaptureController::willPresentActionSheet(ui::ActionSheet& sheet) {
    std::vector<std::shared_ptr<ui::Button>> buttons;
    collectButtons(sheet, buttons);
    for (const auto& button : buttons)
        for (unsigned state :
             {ui::ControlState::Normal, ui::ControlState::Highlighted, ui::ControlState::Selected})
            button->setTitleColor(captureColor_, state);
}

void QVSCaptureController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // release() may drop the last owner while this method is running; the local reference keeps
    // the members valid until it returns.
    auto keep = shared_from_this();
    sheet.setDelegate(nullptr);
    if (index == sheet.cancelButtonIndex()) {
        release();
        return;
    }
    auto picker = defaultImagePickerController();
    bool camera = false;
    // Takes one off the index for each source button that precedes the collage. With both sources
    // present, Albums is 1, then 0, then -1, and the collage is 2, then 1, then 0. Camera is 0,
    // then -1, and skips the second step, as it would otherwise be counted twice. Zero therefore
    // means the collage, with or without either source.
    if (available(SourceType::Camera)) {
        if (index == 0) camera = true;
        --index;
    }
    if (!camera && available(SourceType::PhotoLibrary)) --index;
    if (index == 0) {
        openCollage();
        return;
    }
    picker->setSourceType(camera ? SourceType::Camera : SourceType::PhotoLibrary);
    presentPicker(picker, true);
}

void QVSCaptureController::openCollage() {
    auto collage = std::make_shared<QVSCollageViewController>();
    // The collage calls the completion itself, so this controller can let go as soon as the screen
    // is handed over.
    collage->setCompletion(completion_);
    if (auto social = std::dynamic_pointer_cast<QVSViewController>(presenting_)) {
        social->pushControllerModalOnPad(collage);
    } else if (presenting_) {
        // Other presenters get the collage inside a navigation controller of its own. It is the
        // sole screen in that stack, so its close() dismisses instead of popping.
        auto nav = std::make_shared<QVSNavigationController>(collage);
        collage->addLeftBarButtonWithTitle(collage->localizedStringWithKey("_loc:ButtonClose"));
        presenting_->presentViewController(nav, true);
    }
    release();
}

void QVSCaptureController::presentPicker(const std::shared_ptr<svc::ImagePickerController>& picker,
                                         bool queued) {
    const bool library = picker->sourceType() == SourceType::PhotoLibrary;
    if (library && ui::Device::current().isPad()) {
        if (!queued) return presentLibraryPopover(picker);
        // The task owns the picker, which was otherwise held just by a local variable of the
        // caller. The controller is bound weakly.
        base::postToMain(base::bindWeak(weak_from_this(), [picker](QVSCaptureController& self) {
            self.presentLibraryPopover(picker);
        }));
        return;
    }
    // Hidden for the camera alone; the picked and cancelled paths both show it again.
    if (!library) ui::Application::shared().setStatusBarHidden(true);
    // After the sheet has gone.
    base::postToMain(base::bindWeak(weak_from_this(), [picker](QVSCaptureController& self) {
        if (self.presenting_) self.presenting_->presentViewController(picker, true);
    }));
}

void QVSCaptureController::presentLibraryPopover(
    const std::shared_ptr<svc::ImagePickerController>& picker) {
    if (!presenting_) return;
    if (popover_) {
        // The hook goes first: with popover_ still set, a dismissal reported through it would
        // match and release the controller in the middle of opening the next popover.
        popover_->didDismiss = nullptr;
        popover_->dismissPopoverAnimated(false);
        popover_.reset();
    }
    auto popover = std::make_shared<ui::PopoverController>(picker);
    popover_ = popover;
    if (auto social = std::dynamic_pointer_cast<QVSViewController>(presenting_))
        social->setDefaultPopover(popover);
    // After the screen's own hook: this controller hears the tap outside and tells the screen.
    popover->didDismiss = base::bindWeak(
        weak_from_this(),
        [](QVSCaptureController& self, const std::shared_ptr<ui::PopoverController>& gone) {
            self.popoverControllerDidDismissPopover(gone);
        });
    popover->presentPopoverFromRect(popoverRect_, presenting_->view(), true);
}

void QVSCaptureController::clearPresentersPopover() {
    if (auto social = std::dynamic_pointer_cast<QVSViewController>(presenting_))
        social->setDefaultPopover(nullptr);
}

void QVSCaptureController::imagePickerController(svc::ImagePickerController& picker,
                                                 const svc::PickedMedia& media) {
    // The last branch below calls processed at once, which can reach release() before this method
    // returns.
    auto keep = shared_from_this();
    ui::Application::shared().setStatusBarHidden(false);
    base::Value metadata = media.metadata;
    // Inside the callback release() is the captured function that detaches the picker, not the
    // member of the same name. Picker and controller are both bound weakly, so slow processing
    // keeps neither alive.
    auto processed = base::bindWeak(
        weak_from_this(),
        [release = base::bindWeak(base::weakFrom(&picker), [](svc::ImagePickerController& shown) {
             shown.setDelegate({});
         })](QVSCaptureController& self, std::shared_ptr<gfx::Image> image) {
            release();
            self.deliver(std::move(image));
        });
    QVSAppManager::manager()->updateLocation();
    if (media.editedImage) {
        // The edit replaces the original's pixels, so the original's orientation must not go with
        // it; 1 is the Exif value for upright. Metadata that is neither a dictionary nor null
        // cannot take the key and passes unchanged.
        if (metadata.isDictionary() || metadata.isNull()) metadata["Orientation"] = 1;
        QVUIImageAdditions::processWithScaledSize(*media.editedImage, imageSize_, metadata, false,
                                                  std::move(processed));
    } else if (!media.referenceURL.empty()) {
        QVUIImageAdditions::processImageWithURL(media.referenceURL, gfx::Rect::null(), imageSize_,
                                                std::move(processed));
    } else if (media.originalImage) {
        QVUIImageAdditions::processWithScaledSize(*media.originalImage, imageSize_, metadata, false,
                                                  std::move(processed));
    } else {
        // A pick with no picture still goes through deliver(), which closes the picker and
        // releases the controller without calling the completion.
        processed(std::shared_ptr<gfx::Image>());
    }
}

void QVSCaptureController::deliver(std::shared_ptr<gfx::Image> image) {
    clearPresentersPopover();
    // Moving the completion out leaves the member empty, so a second delivery has nothing to call.
    auto completion = std::exchange(completion_, nullptr);
    if (popover_) {
        popover_->didDismiss = nullptr;
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
        if (image && completion) completion(image);
        release();
        return;
    }
    ui::Application::shared().setStatusBarHidden(false);
    if (!presenting_) return release();
    auto self = shared_from_this();
    // The completion waits for the dismissal callback here, while the popover branch calls it
    // directly. The captured reference keeps the controller alive until then.
    presenting_->dismissViewControllerAnimated(true, [self, image, completion] {
        if (image && completion) completion(image);
        self->release();
    });
}

// Closes the picker just as deliver() does, but leaves completion_ uncalled; it goes away with the
// controller.
void QVSCaptureController::imagePickerControllerDidCancel(svc::ImagePickerController& picker) {
    auto keep = shared_from_this();
    picker.setDelegate({});
    clearPresentersPopover();
    if (popover_) {
        popover_->didDismiss = nullptr;
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
        release();
        return;
    }
    ui::Application::shared().setStatusBarHidden(false);
    if (!presenting_) return release();
    auto self = shared_from_this();
    presenting_->dismissViewControllerAnimated(true, [self] { self->release(); });
}

void QVSCaptureController::popoverControllerDidDismissPopover(
    const std::shared_ptr<ui::PopoverController>& popover) {
    auto keep = shared_from_this();
    if (popover) popover->didDismiss = nullptr;
    clearPresentersPopover();
    // Only the current popover ends the pick. A late report from one already replaced leaves the
    // controller holding itself.
    if (popover && popover == popover_) {
        popover_.reset();
        release();
    }
}

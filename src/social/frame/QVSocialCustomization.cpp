/*
 * Keeps the customization in use in one shared slot and builds the controls that screens ask it
 * for. Constructing one also acts outside the object: it registers the stylesheet file and sets up
 * the navigation controller class. Buttons take their look from stylesheet classes and their
 * titles from the localizer, while the upload bar, the account form and, if a maker is registered,
 * the photo popover come from the screen makers.
 */
#include "social/frame/QVSocialCustomization.h"

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Stylesheet.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/frame/QVSDefaultAddPhotoPopover.h"
#include "social/frame/QVSDefaultLoaderView.h"
#include "social/frame/QVSLoginViewController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSStyleRenderer.h"

namespace {

base::SharedSlot<QVSocialCustomization>& customizationSlot() {
    // A function-local static is built on the first call, so the slot does not depend on the order
    // in which other static objects are initialized.
    static base::SharedSlot<QVSocialCustomization> slot;
    return slot;
}

void loadStylesheet() {
    auto bundle = base::Bundle::main();
    auto path = bundle ? bundle->pathForResource(QVSocialCustomization::kStylesheetName, "")
                       : std::optional<std::string>();
    // A missing bundle and a missing resource both end here: a warning is logged and construction
    // goes on.
    if (!path) {
        LOG_WARNING("social: no stylesheet {}", QVSocialCustomization::kStylesheetName);
        return;
    }
    // Parsed when a social screen first asks for a style; the first screen shows none.
    ui::Stylesheet::shared().loadFileWhenNeeded(*path);
}

}  // namespace

QVSocialCustomization::QVSocialCustomization()
    : doneButtonColor_(gfx::Color::rgba(0, 131 / 255.0, 214 / 255.0)) {
    // A host's subclass runs this constructor too, so it gets the stylesheet and these defaults
    // before its own changes.
    if (ui::Device::current().isPhone()) welcomeScreen_ = kWelcomeScreen;
    loadStylesheet();
    QVSNavigationController::setup();
}

std::optional<gfx::Color> QVSocialCustomization::backgroundColor() const {
    // The flag is separate from the optional because an empty colour is a valid result: a host
    // that set none keeps none, and a missing picture is not looked up again.
    if (backgroundColorPending_) {
        backgroundColor_ = gfx::Color::withPatternImage(gfx::Image::named(kBackgroundPatternName));
        backgroundColorPending_ = false;
    }
    return backgroundColor_;
}

std::shared_ptr<QVSocialCustomization> QVSocialCustomization::customization() {
    return customizationSlot().get();
}

void QVSocialCustomization::setCustomization(std::shared_ptr<QVSocialCustomization> customization) {
    customizationSlot().set(std::move(customization));
}

std::shared_ptr<ui::Button> QVSocialCustomization::followButton() {
    auto button = QVSStyleRenderer::buildCustomButtonWithClass(kFollowButtonClass);
    gfx::Size size;
    if (auto image = button->backgroundImageForState(ui::ControlState::Normal))
        size = image->size();
    // Without a background image for the normal state, the button keeps a default size.
    button->setFrame({{0, 0}, size});
    auto localizer = QVSLocalizer::localizer();
    // With a title per state, switching the selected state changes the text without setting a
    // title again.
    button->setTitle(localizer->localizedStringWithKey(kFollowTitleKey), ui::ControlState::Normal);
    button->setTitle(localizer->localizedStringWithKey(kUnfollowTitleKey),
                     ui::ControlState::Selected);
    button->setTitle(std::string(), ui::ControlState::Disabled);
    return button;
}

// Unlike followButton(), this sets no frame; the caller sizes the button.
std::shared_ptr<ui::Button> QVSocialCustomization::sendButton() {
    auto button = QVSStyleRenderer::buildCustomButtonWithClass(kSendButtonClass);
    button->setTitle(QVSLocalizer::localizer()->localizedStringWithKey(kSendTitleKey),
                     ui::ControlState::Normal);
    return button;
}

void QVSocialCustomization::mailToSupport() {
    QVSAppManager::manager()->mailToSupport();
}

std::shared_ptr<QVSLoaderView> QVSocialCustomization::loaderView() const {
    // A new loader on each call, so each screen can place its own.
    auto loader = std::make_shared<QVSDefaultLoaderView>();
    loader->setColor(gfx::Color::whiteLevel(kLoaderWhiteLevel));
    return loader;
}

std::shared_ptr<QVSUploadProgressView> QVSocialCustomization::uploadProgressView() const {
    return QVSScreenMakers::shared()->makeUploadProgressView();
}

std::shared_ptr<QVSAddPhotoPopover> QVSocialCustomization::addPhotoPopover() const {
    auto makers = QVSScreenMakers::shared();
    // The maker is tested first, as the built-in list is only the fallback.
    if (makers->addPhotoPopoverMaker) return makers->makeAddPhotoPopover();
    return std::make_shared<QVSDefaultAddPhotoPopover>();
}

std::shared_ptr<QVSLoginViewController> QVSocialCustomization::registerViewControllerWithMode(
    int mode) const {
    // The mode is passed on unchecked.
    return QVSScreenMakers::shared()->makeRegister(mode);
}

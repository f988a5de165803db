/*
 * Keeps one share sheet controller and reuses it for every opening. The first call picks the phone
 * or tablet layout and builds the controller; later calls only pass new parameters to it. The
 * overload with a picture opens the sheet through the other one, then sets the image.
 */
#include "app/share/sheet/SSFramework.h"

#include "app/share/sheet/SSFrameworkViewController.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"

std::shared_ptr<SSFramework> SSFramework::instance() {
    static base::SharedSlot<std::shared_ptr<SSFramework>> slot;
    auto& object = *slot.get();
    if (!object) object = std::make_shared<SSFramework>();
    return object;
}

void SSFramework::showSharingControllerWithView(
    const std::shared_ptr<ui::View>& view, const std::string& place,
    const base::Value& socialSharingParams,
    const std::shared_ptr<ui::ViewController>& viewController) {
    BASE_DCHECK_MAIN_THREAD();
    // The layout is chosen only while no controller is held. If it is missing, viewController_
    // stays null, so the next call tries again.
    if (!viewController_) {
        const bool tablet = ui::Device::current().isPad();
        const char* layout = tablet ? kLayoutTablet : kLayoutPhone;
        if (!ui::LayoutLoader::exists(layout)) {
            LOG_WARNING("share sheet: no layout '{}'", layout);
            return;
        }
        auto made = std::make_shared<SSFrameworkViewController>(layout);
        if (tablet) {
            // The tablet layout is drawn lying down.
            auto frame = made->view()->frame();
            // Width and height change places: a 768 x 1024 frame becomes 1024 x 768 at the origin.
            made->view()->setFrame({0, 0, frame.height(), frame.width()});
        }
        viewController_ = made;
    }
    // Called for its effect alone: the view is there before showWithView runs, also for a
    // controller handed in through setViewController.
    viewController_->view();
    viewController_->showWithView(view, place, socialSharingParams, viewController);
}

void SSFramework::showSharingControllerWithView(
    const std::shared_ptr<ui::View>& view, const std::string& place,
    const base::Value& socialSharingParams,
    const std::shared_ptr<ui::ViewController>& viewController,
    const std::shared_ptr<gfx::Image>& image) {
    // Opening comes first because it may be what creates the controller and its image view. The
    // null test covers a missing layout. Since the sheet is reused, a null image is passed on too,
    // rather than leaving the previous picture in place.
    showSharingControllerWithView(view, place, socialSharingParams, viewController);
    if (viewController_ && viewController_->sharingImageView())
        viewController_->sharingImageView()->setImage(image);
}

/*
 * Builds the picker's view for one source and turns a tap into a single delegate call. The library
 * path goes from a row's button through pickAssetWithURL() and an asynchronous read to finish(),
 * while the camera path goes from the shutter through takePicture() straight to finish(). The flag
 * picking_ admits one library read at a time and drives the indicator. The source, tint and
 * library shape the view only while loadView() runs, so set them before the view loads.
 */
#include "platform/svc/ImagePickerController.h"

#include <algorithm>

#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageAdditions.h"
#include "platform/svc/Camera.h"
#include "platform/svc/PhotoLibrary.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SystemTexts.h"

namespace svc {

namespace {

// The title and Cancel button start at y 20 and are 44 high, so they end at 64, where the list
// begins.
constexpr double kBarHeight = 64;
constexpr double kRowHeight = 44;

// Orientations 2, 3, 6 and 7 lie on their side: upright, width and height swap.
bool turnsSideways(int orientation) {
    return orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
}

}  // namespace

ImagePickerController::ImagePickerController() : ui::ViewController(std::string()) {}

// Being static, this asks a default PhotoLibrary, not one given to a picker by setPhotoLibrary().
bool ImagePickerController::isSourceTypeAvailable(SourceType type) {
    if (type == SourceType::Camera) return Camera::isAvailable();
    return !PhotoLibrary().assetURLs().empty();
}

std::shared_ptr<PhotoLibrary> ImagePickerController::library() {
    if (!library_) library_ = std::make_shared<PhotoLibrary>();
    return library_;
}

void ImagePickerController::loadView() {
    using ui::Autoresizing;
    const auto bounds = ui::Device::current().screenBounds();
    const double width = bounds.size.width;
    auto root = std::make_shared<ui::View>(bounds);
    const bool camera = sourceType_ == SourceType::Camera;
    root->setBackgroundColor(camera ? gfx::Color::black() : gfx::Color::white());
    // Button handlers hold the picker weakly: the picker owns the view and the view its buttons,
    // so a strong capture would form a cycle.
    auto self = weak_from_this();
    // Laid out for the screen; a popover's smaller frame narrows the rows with it.
    auto button = [&](const std::shared_ptr<ui::View>& parent, const std::string& title,
                      gfx::Rect frame, unsigned resizing, std::function<void()> action) {
        auto b = ui::Button::create(ui::Button::Type::System, frame);
        b->setTitle(title, ui::ControlState::Normal);
        if (tint_) b->setTitleColor(*tint_, ui::ControlState::Normal);
        b->setAutoresizingMask(resizing);
        b->addTarget(
            shared_from_this(),
            [self, action](const std::shared_ptr<ui::Control>&) {
                // The lock guards the raw pointer inside the action, but its temporary is gone
                // before the action runs. That is why finish() and cancel() take their own hold on
                // the picker.
                if (self.lock()) action();
            },
            ui::ControlEvent::TouchUpInside);
        parent->addSubview(b);
    };
    auto me = this;
    button(root, ui::systemText(kCancelTitle), {8, 20, 80, 44}, Autoresizing::FlexibleRightMargin,
           [me] { me->cancel(); });
    // The helper returns nothing, so the new button is found as the last subview; add nothing to
    // root between the two calls.
    root->subviews().back()->setOutletName("cancelButton");
    if (camera) {
        button(root, ui::systemText(kShutterTitle),
               {width / 2 - 60, bounds.size.height - 80, 120, 60},
               Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
                   Autoresizing::FlexibleTopMargin,
               [me] { me->takePicture(); });
        // A longer translation widens the shutter about its centre.
        auto& shutter = static_cast<ui::Button&>(*root->subviews().back());
        const gfx::Rect frame = shutter.frame();
        // On a 320 wide screen the shutter spans 100 to 220 with its centre at 160; a fitted width
        // of 160 moves its left edge to 80.
        const double w = shutter.widthFittingTitle(frame.width());
        shutter.setFrame({frame.midX() - w / 2, frame.y(), w, frame.height()});
        setView(root);
        // The camera view has no activity indicator, so activity_ is not set here and setPicking()
        // has to allow for that.
        return;
    }
    auto title = std::make_shared<ui::Label>(gfx::Rect{width / 2 - 60, 20, 120, 44});
    title->setText(ui::systemText(kLibraryTitle));
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setAutoresizingMask(Autoresizing::FlexibleLeftMargin |
                               Autoresizing::FlexibleRightMargin);
    root->addSubview(title);
    auto list = std::make_shared<ui::ScrollView>(
        gfx::Rect{0, kBarHeight, width, bounds.size.height - kBarHeight});
    list->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    double y = 0;
    for (const auto& url : library()->assetURLs()) {
        // An URL that yields no file name is shown whole, so its row still has a title.
        std::string name = PhotoLibrary::fileNameOfURL(url).value_or(url);
        button(list, name, {0, y, width, kRowHeight}, Autoresizing::FlexibleWidth,
               [me, url] { me->pickAssetWithURL(url); });
        y += kRowHeight;
    }
    // The height is the sum of the rows: three assets give 132, an empty library 0.
    list->setContentSize({width, y});
    root->addSubview(list);
    activity_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::WhiteLarge);
    activity_->setColor(gfx::Color::darkGray());
    activity_->setOutletName("activityIndicator");
    // Half of 37 is 18.5, which centres the indicator. It is added after the list so that it lies
    // above the rows.
    activity_->setFrame({width / 2 - 18.5, bounds.size.height / 2 - 18.5, 37, 37});
    activity_->setAutoresizingMask(
        Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
        Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
    root->addSubview(activity_);
    setView(root);
}

void ImagePickerController::setPicking(bool picking) {
    // The flag changes even without an indicator, since it is what blocks a second pick.
    picking_ = picking;
    if (!activity_) return;
    if (picking)
        activity_->startAnimating();
    else
        activity_->stopAnimating();
}

void ImagePickerController::pickAssetWithURL(const std::string& url) {
    BASE_DCHECK_MAIN_THREAD();
    if (picking_) return;
    // Set before the read starts, so that a callback, however early, has the last word on the
    // flag.
    setPicking(true);
    auto done = base::bindWeak(
        this, [url](ImagePickerController& self, std::optional<PhotoLibrary::Asset> asset) {
            // Cleared before finish(), so the delegate can start another pick from within its
            // callback.
            self.setPicking(false);
            if (!asset) return;
            const auto& bitmap = asset->bitmap;
            gfx::Size upright{double(bitmap.width), double(bitmap.height)};
            // For example, a 4000 by 3000 bitmap with orientation 3 is drawn into a 3000 by 4000
            // image.
            if (turnsSideways(asset->orientation)) upright = {upright.height, upright.width};
            auto original =
                gfx::processCGImage(bitmap, gfx::Rect::null(), asset->orientation, upright, true);
            self.finish(original, asset->metadata, url);
        });
    auto failed = base::bindWeak(this, [](ImagePickerController& self, const base::Error&) {
        self.setPicking(false);
        const UnreadableAlert& texts = self.unreadableAlert_;
        // Without a message the failure is silent; the picker is ready for another tap either way.
        if (texts.message.empty()) return;
        std::make_shared<ui::AlertView>(texts.title, texts.message, nullptr, texts.button,
                                        std::vector<std::string>{})
            ->show();
    });
    library()->assetForURL(url, std::move(done), std::move(failed));
}

void ImagePickerController::takePicture() {
    BASE_DCHECK_MAIN_THREAD();
    auto shot = Camera::takePicture();
    // With no picture the delegate hears nothing and the picker stays up.
    if (!shot) return;
    finish(shot->image, shot->metadata, {});
}

// Both sources end here. A null original stops the pick without a delegate call.
void ImagePickerController::finish(std::shared_ptr<gfx::Image> original, base::Value metadata,
                                   std::string url) {
    if (!original) return;
    PickedMedia media;
    if (allowsEditing_) {
        auto bitmap = gfx::RawBitmap::fromImage(*original);
        // The shorter side sets the square: 3000 by 4000 gives 3000. A failed bitmap conversion
        // gives 0, which leaves editedImage null while the original is still delivered.
        double side = std::min(bitmap ? bitmap->width : 0, bitmap ? bitmap->height : 0);
        if (side > 0)
            media.editedImage =
                gfx::processCGImage(*bitmap, gfx::Rect::null(), 0, {side, side}, true);
    }
    // Moved only now, as the editing step above still reads the original.
    media.originalImage = std::move(original);
    media.metadata = std::move(metadata);
    media.referenceURL = std::move(url);
    // The delegate may drop its last reference to the picker during the call; this one keeps it
    // alive until the call returns.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerController(*this, media);
}

void ImagePickerController::cancel() {
    BASE_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace svc

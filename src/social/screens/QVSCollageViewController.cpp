/*
 * Lets the person fill two side-by-side areas with photos, pan and zoom each one, and share the
 * visible parts as a single collage image. A button records its side in photoPickingType_ and
 * opens the source sheet; the picked photo is scaled in the background of that choice, stored for
 * its side and fitted into its scroll view. Sharing turns each scroll view's zoom and offset into
 * a crop of the stored image, so image, content size and zoom have to stay in step. The completion
 * runs at most once, just before the screen closes.
 */
#include "social/screens/QVSCollageViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "qv/QVUIImageAdditions.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSocialImage.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSCaptureController.h"

namespace {

constexpr double kMargin = 10;
constexpr double kButtonHeight = 44;
constexpr double kGap =
    QVSCollageViewController::kCollageSide - 2 * QVSCollageViewController::kHalfWidth;  // 8 of 612
constexpr const char* kButtonStyle = "collage-button";
constexpr const char* kShareButtonStyle = "collage-share-button";

using SourceType = svc::ImagePickerController::SourceType;

bool collageSourceAvailable(SourceType type) {
    return svc::ImagePickerController::isSourceTypeAvailable(type);
}

}  // namespace

QVSCollageViewController::QVSCollageViewController() = default;

void QVSCollageViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSViewController::viewDidLoad();
    setTitle(localizedStringWithKey(QVSCaptureController::kBeforeTitleKey) + "/" +
             localizedStringWithKey(QVSCaptureController::kAfterTitleKey));
    view()->setBackgroundColor(gfx::Color::white());
    buildAreas();
}

void QVSCollageViewController::buildAreas() {
    beforeScrollView_ = photoScrollView();
    afterScrollView_ = photoScrollView();
    beforeImageView_ = std::make_shared<ui::ImageView>();
    afterImageView_ = std::make_shared<ui::ImageView>();
    beforeScrollView_->addSubview(beforeImageView_);
    afterScrollView_->addSubview(afterImageView_);
    beforeScrollView_->setAccessibilityLabel("before photo");
    afterScrollView_->setAccessibilityLabel("after photo");
    auto root = view();
    root->addSubview(beforeScrollView_);
    root->addSubview(afterScrollView_);
    // The action pointer is copied into a closure that outlives this call, so it has to point to a
    // string that lasts as long as the button, as the class constants do. The controller is bound
    // weakly because its own view holds the button.
    auto button = [&](const std::string& title, const char* style, const char* action) {
        auto b = QVSStyleRenderer::buildCustomButtonWithClass(style);
        b->setTitle(title, ui::ControlState::Normal);
        b->addAction(base::bindWeak(this,
                                    [action](QVSCollageViewController& self) {
                                        self.performSelectorWithId(action);
                                    }),
                     ui::ControlEvent::TouchUpInside);
        root->addSubview(b);
        return b;
    };
    beforeButton_ = button(localizedStringWithKey(QVSCaptureController::kBeforeTitleKey),
                           kButtonStyle, kBeforeAction);
    afterButton_ = button(localizedStringWithKey(QVSCaptureController::kAfterTitleKey),
                          kButtonStyle, kAfterAction);
    shareButton_ = button(localizedStringWithKey(kShareTitleKey), kShareButtonStyle, kShareAction);
    layoutAreas();
}

// Both orientations run the base layout first and then place the areas from the bounds the view
// has at that moment.
void QVSCollageViewController::layoutPortrait() {
    QVSViewController::layoutPortrait();
    layoutAreas();
}

void QVSCollageViewController::layoutLandscape() {
    QVSViewController::layoutLandscape();
    layoutAreas();
}

// The areas keep the halves' proportions, as large as the view allows, the buttons below them.
void QVSCollageViewController::layoutAreas() {
    // The share button is built last, so once it exists the other views do too. A layout call that
    // comes before buildAreas() has finished stops here.
    if (!shareButton_) return;
    gfx::Rect b = view()->bounds();
    // The height sets aside four margins and two button rows; the smaller ratio wins so that both
    // directions fit. If width decides, a view 326 wide gives (326 - 20) / 612 = 0.5, areas 151
    // wide, x = 10 and afterX = 10 + ceil(310 * 0.5) = 165. The share button then spans 165 + 151
    // - 10 = 306.
    double scale = std::min((b.width() - 2 * kMargin) / kCollageSide,
                            (b.height() - 4 * kMargin - 2 * kButtonHeight) / kHalfHeight);
    // A view smaller than its margins would give a negative scale and negative frames.
    scale = std::max(scale, 0.1);
    double side = kCollageSide * scale;
    double x = std::floor((b.width() - side) / 2);
    gfx::Size area{std::floor(kHalfWidth * scale), std::floor(kHalfHeight * scale)};
    double afterX = x + std::ceil((kHalfWidth + kGap) * scale);
    beforeScrollView_->setFrame({{x, kMargin}, area});
    afterScrollView_->setFrame({{afterX, kMargin}, area});
    double y = kMargin + area.height + kMargin;
    beforeButton_->setFrame({x, y, area.width, kButtonHeight});
    afterButton_->setFrame({afterX, y, area.width, kButtonHeight});
    shareButton_->setFrame(
        {x, y + kButtonHeight + kMargin, afterX + area.width - x, kButtonHeight});
}

std::shared_ptr<ui::ScrollView> QVSCollageViewController::photoScrollView() {
    auto area = std::make_shared<ui::ScrollView>();
    // Starting limits only; reloadPhoto() replaces both once the size of a picture is known.
    area->setMinimumZoomScale(0.1);
    area->setMaximumZoomScale(2.0);
    area->setBounces(false);
    area->setBouncesZoom(false);
    area->setShowsHorizontalScrollIndicator(false);
    area->setShowsVerticalScrollIndicator(false);
    area->setMultipleTouchEnabled(true);
    // shared_from_this() requires a shared_ptr to own the controller already, so the view must not
    // be loaded from the constructor.
    area->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
    // Stays hidden until reloadPhoto() has a picture to show in it.
    area->setHidden(true);
    return area;
}

void QVSCollageViewController::viewWillDisappear(bool animated) {
    QVSViewController::viewWillDisappear(animated);
    dismissPopover(false);
}

// Clears the hook before closing, so a dismissal made by this code is not reported back as a tap
// outside. Does nothing when no popover is open.
void QVSCollageViewController::dismissPopover(bool animated) {
    if (!popover_) return;
    popover_->didDismiss = nullptr;
    popover_->dismissPopoverAnimated(animated);
    popover_.reset();
}

void QVSCollageViewController::performSelectorWithId(const std::string& actionId,
                                                     const base::Value&,
                                                     const std::shared_ptr<ui::WebView>&) {
    if (actionId == kBeforeAction || actionId == kAfterAction) {
        // The side is recorded before the sheet opens, because imagePickerController() reads it
        // when the photo comes back. Action names other than these three are ignored.
        photoPickingType_ = actionId == kBeforeAction ? kPickingBefore : kPickingAfter;
        showPhotoPickingAlertSheet();
    } else if (actionId == kShareAction) {
        share();
    }
}

void QVSCollageViewController::showPhotoPickingAlertSheet() {
    auto sheet = std::make_shared<ui::ActionSheet>("", nullptr, "", "", std::vector<std::string>{});
    if (collageSourceAvailable(SourceType::Camera))
        sheet->addButtonWithTitle(localizedStringWithKey(QVSCaptureController::kCameraTitleKey));
    if (collageSourceAvailable(SourceType::PhotoLibrary))
        sheet->addButtonWithTitle(localizedStringWithKey(QVSCaptureController::kAlbumsTitleKey));
    // Checked before Cancel is added, so a device with no source gets no sheet at all.
    if (sheet->numberOfButtons() == 0) return;
    sheet->setCancelButtonIndex(
        sheet->addButtonWithTitle(localizedStringWithKey(QVSCaptureController::kCancelTitleKey)));
    sheet->setDelegate(std::dynamic_pointer_cast<ui::ActionSheetDelegate>(shared_from_this()));
    sheet->showInView(view());
}

void QVSCollageViewController::willPresentActionSheet(ui::ActionSheet& sheet) {
    for (const auto& button : sheet.buttonViews()) {
        for (unsigned state :
             {ui::ControlState::Normal, ui::ControlState::Selected, ui::ControlState::Highlighted})
            button->setTitleColor(gfx::Color::black(), state);
        button->setBackgroundColor(gfx::Color::clear());
    }
}

void QVSCollageViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (index == sheet.cancelButtonIndex()) return;
    auto picker = std::make_shared<svc::ImagePickerController>();
    picker->setUnreadableAlert(QVSCaptureController::unreadablePhotoAlert());
    picker->setDelegate(
        std::dynamic_pointer_cast<svc::ImagePickerControllerDelegate>(shared_from_this()));
    bool camera = false;
    // Camera is button 0 only when it is available. With both sources, 0 is the camera and 1 the
    // albums; without a camera, 0 is the albums.
    if (collageSourceAvailable(SourceType::Camera)) {
        camera = index == 0;
        --index;
    }
    picker->setSourceType(camera ? SourceType::Camera : SourceType::PhotoLibrary);
    if (!camera && ui::Device::current().isPad()) {
        // Replacing popover_ without this would leave the earlier popover's hook attached.
        dismissPopover(false);
        popover_ = std::make_shared<ui::PopoverController>(picker);
        popover_->didDismiss = base::bindWeak(
            this,
            [](QVSCollageViewController& self, const std::shared_ptr<ui::PopoverController>& gone) {
                self.popoverControllerDidDismissPopover(gone);
            });
        gfx::Rect b = view()->bounds();
        // A 10 by 10 anchor in the middle of the view: bounds of 768 by 1024 give an origin of
        // (379, 507).
        popover_->presentPopoverFromRect({b.width() * 0.5 - 5, b.height() * 0.5 - 5, 10, 10},
                                         view(), true);
        return;
    }
    // Presents from the navigation controller if there is one, otherwise from this screen, and in
    // both cases moves up one level if that host has a parent.
    std::shared_ptr<ui::ViewController> host = navigationController();
    if (!host) host = shared_from_this();
    if (auto parent = host->parentViewController()) host = parent;
    host->presentViewController(picker, true);
}

void QVSCollageViewController::popoverControllerDidDismissPopover(
    const std::shared_ptr<ui::PopoverController>& popover) {
    // A report from a popover that has since been replaced must not clear the current one.
    if (popover && popover == popover_) {
        popover_->didDismiss = nullptr;
        popover_.reset();
    }
}

// Gives the smallest size with the picture's proportions that still covers one half. A picture
// relatively wider than the half is matched by height and spills over sideways; others are matched
// by width, so a narrow one 604 wide is scaled by 302 / 604 = 0.5 in both directions.
gfx::Size QVSCollageViewController::targetSizeForImageSize(gfx::Size size) {
    // Avoids dividing by zero; a pick that brings no original image also ends up here and gets the
    // size of the half.
    if (size.width <= 0 || size.height <= 0) return {kHalfWidth, kHalfHeight};
    double ratio = size.width / size.height;
    float scale = ratio > kHalfWidth / kHalfHeight ? float(kHalfHeight / size.height)
                                                   : float(kHalfWidth / size.width);
    return {size.width * scale, size.height * scale};
}

void QVSCollageViewController::imagePickerController(svc::ImagePickerController& picker,
                                                     const svc::PickedMedia& media) {
    QVSAppManager::manager()->updateLocation();
    gfx::Size target =
        targetSizeForImageSize(media.originalImage ? media.originalImage->size() : gfx::Size{});
    // The side is copied now because the image may arrive after another button has changed
    // photoPickingType_. A null image leaves the photo already in place.
    auto arrived =
        base::bindWeak(this, [side = photoPickingType_](QVSCollageViewController& self,
                                                        std::shared_ptr<gfx::Image> image) {
            if (!image) return;
            if (side == kPickingBefore) self.beforeImage_ = image;
            if (side == kPickingAfter) self.afterImage_ = image;
            // The side picked may have changed meanwhile; refit the one this pick was for.
            int current = std::exchange(self.photoPickingType_, side);
            self.reloadPhoto();
            self.photoPickingType_ = current;
        });
    // The reference URL is preferred and the original image is the fallback. With neither, nothing
    // is processed, but the picker still closes below.
    if (!media.referenceURL.empty()) {
        QVUIImageAdditions::processImageWithURL(media.referenceURL, gfx::Rect::null(), target,
                                                std::move(arrived));
    } else if (media.originalImage) {
        QVUIImageAdditions::processWithScaledSize(*media.originalImage, target, media.metadata,
                                                  false, std::move(arrived));
    }
    // Detached before closing, so the picker has no delegate to call while it goes away. The
    // processing started above does not depend on it.
    picker.setDelegate({});
    if (popover_ && ui::Device::current().isPad() &&
        picker.sourceType() == SourceType::PhotoLibrary) {
        dismissPopover(true);
        return;
    }
    if (auto presenter = picker.presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

void QVSCollageViewController::imagePickerControllerDidCancel(svc::ImagePickerController& picker) {
    // The tablet's albums come in a popover, which the cancel closes as a pick would.
    if (popover_ && popover_->contentViewController().get() == &picker) {
        dismissPopover(true);
        return;
    }
    // The camera, and albums outside a popover, were presented as a screen, so whoever presented
    // the picker takes it down.
    if (auto presenter = picker.presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

std::shared_ptr<ui::View> QVSCollageViewController::viewForZoomingInScrollView(
    ui::ScrollView& scrollView) {
    if (&scrollView == beforeScrollView_.get()) return beforeImageView_;
    return afterImageView_;
}

// Works on the side named by photoPickingType_, which is why the arrival callback swaps that
// member around its call. Without views or an image it changes nothing.
void QVSCollageViewController::reloadPhoto() {
    const bool before = photoPickingType_ == kPickingBefore;
    auto imageView = before ? beforeImageView_ : afterImageView_;
    auto area = before ? beforeScrollView_ : afterScrollView_;
    auto image = before ? beforeImage_ : afterImage_;
    if (!imageView || !area || !image) return;
    imageView->setImage(image);
    gfx::Size size = image->size();
    gfx::Size bounds = area->bounds().size;
    // The larger ratio makes the picture cover the area with no empty strip. For an area of 100 by
    // 200 and a picture of 400 by 500 the ratios are 0.25 and 0.4, so the minimum is 0.4 and the
    // maximum below becomes 0.8; from 0.5 upwards the maximum is 1.0.
    float minimum = std::max(float(bounds.width) / float(size.width),
                             float(bounds.height) / float(size.height));
    area->setMinimumZoomScale(minimum);
    area->setMaximumZoomScale(minimum < 0.5f ? minimum * 2 : 1.0);
    area->setHidden(false);
    // A transform left from the previous photo is reset before the frame is set, so that the frame
    // is the picture's own size.
    imageView->setTransform(gfx::AffineTransform::identity());
    imageView->setFrame({{0, 0}, size});
    area->setContentSize(size);
    // Centres the picture at its full size, before the zoom is applied: 400 by 500 in an area of
    // 100 by 200 gives (150, 150).
    area->setContentOffset(
        {size.width / 2 - bounds.width / 2, size.height / 2 - bounds.height / 2});
    area->setZoomScale(minimum);
}

// Dividing by the zoom turns scrolled distances into coordinates of the stored image, since
// reloadPhoto() makes the content size equal to the image size. At zoom 0.5 an offset of (50, 20)
// and a width of 151 become (100, 40) and 302. Fractions are cut off, and the zoom must not be
// zero.
gfx::Rect QVSCollageViewController::cropRect(const ui::ScrollView& area) {
    double zoom = area.zoomScale();
    gfx::Point offset = area.contentOffset();
    gfx::Size size = area.bounds().size;
    return {std::trunc(offset.x / zoom), std::trunc(offset.y / zoom), std::trunc(size.width / zoom),
            std::trunc(size.height / zoom)};
}

void QVSCollageViewController::share() {
    // Both sides are required; until then the tap does nothing and the screen stays open. It also
    // means both scroll views have been through reloadPhoto(), so their zoom and offset describe a
    // real picture.
    if (!beforeImage_ || !afterImage_) return;
    auto collage = QVSSocialImage::collageImageBefore(*beforeImage_, cropRect(*beforeScrollView_),
                                                      *afterImage_, cropRect(*afterScrollView_));
    // Once: the screen goes right after.
    if (auto completion = std::exchange(completion_, nullptr); completion && collage)
        completion(collage);
    close();
}

void QVSCollageViewController::leftBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    close();
}

void QVSCollageViewController::close() {
    auto nav = navigationController();
    // With another screen beneath it the collage is popped. Alone in its stack, as when
    // openCollage() wraps it, or with no navigation controller, it is dismissed as a presented
    // screen.
    if (nav && nav->viewControllers().size() >= 2) {
        nav->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimated(true);
}

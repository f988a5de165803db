#include "app/shell/DXSocialView.h"

#include "app/core/DXEventTracker.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Once.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewRegistry.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSImage.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSocialConfiguration.h"

namespace {
constexpr double kButtonRadiusPhone = 25;
constexpr double kButtonRadiusPad = 45;
constexpr double kCellSpacing = 6;
gfx::Color cellBackground() {
    return gfx::Color::rgba(245 / 255.0, 245 / 255.0, 245 / 255.0);
}

// Shows the thumbnail file in the image view, when it is there.
void showThumbnail(ui::ImageView& view, const QVSImage& thumb) {
    auto path = thumb.localImagePath();
    view.setImage(path ? gfx::Image::fromFile(*path) : nullptr);
    view.setNeedsLayout();
}

}  // namespace

DXSocialView::DXSocialView() = default;

DXSocialView::~DXSocialView() = default;

void DXSocialView::registerClass() {
    static base::Once once;
    once([] {
        ui::ViewRegistry::registerClass(
            "DXSocialView", [] { return std::shared_ptr<DXSocialView>(new DXSocialView()); });
    });
}

std::shared_ptr<DXSocialView> DXSocialView::create(gfx::Rect /*frame*/) {
    registerClass();
    std::shared_ptr<DXSocialView> view;
    auto loaded = ui::LayoutLoader::load(kLayoutName, nullptr);
    if (loaded.ok()) {
        view = std::dynamic_pointer_cast<DXSocialView>(loaded.value());
        if (!view) LOG_ERROR("{}: the root view is not a DXSocialView", kLayoutName);
    } else {
        LOG_ERROR("{}", loaded.error().localizedDescription());
    }
    if (!view) {
        // Still a working strip: an empty one without a button.
        view = std::shared_ptr<DXSocialView>(new DXSocialView());
        view->setFrame({{0, 0}, {320, 100}});
    }
    view->didLoad();
    return view;
}

void DXSocialView::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("photosView", photosView_, false);
    binder.outlet("takePhotoButton", takePhotoButton_);
    binder.action("takePhoto", [this](const std::shared_ptr<ui::View>&) { takePhoto(); });
}

void DXSocialView::didLoad() {
    if (takePhotoButton_) {
        takePhotoButton_->setCornerRadius(ui::Device::current().isPad() ? kButtonRadiusPad
                                                                        : kButtonRadiusPhone);
    }
    auto& center = base::NotificationCenter::defaultCenter();
    authorized_ =
        center.addObserver(kQVSUserDidAuthorize, base::bindWeak(this, &DXSocialView::reload));
    failedToAuthorize_ =
        center.addObserver(kQVSUserDidFailToAuthorize, base::bindWeak(this, &DXSocialView::reload));
    reload();
}

void DXSocialView::reload() {
    ++reloadCount_;
    // Later, once the home screen has set the delegate and added the strip.
    base::postToMain(base::bindWeak(this, &DXSocialView::loadFeed));
}

void DXSocialView::loadFeed() {
    // Without social servers there is nothing to show, and the social store stays closed.
    if (!QVSocialConfiguration::isConfigured()) return;
    auto manager = QVSAppManager::manager();
    // A sign-in under way ends with a notification that loads again.
    if (manager->isUserAuthorizing()) return;
    int type =
        manager->isUserAuthorized() && QVSUser::currentUser().followingCount().value_or(0) > 0
            ? kOwnFeedType
            : kWeekTopFeedType;
    currentFeed_ = QVSFeed::feedWithType(type, 0, std::nullopt, kPhotosCount);
    QVSFeed asked = currentFeed_;
    updateCells();
    QVSFeed::loadFeedWithType(
        type, 0, std::nullopt, kPhotosCount,
        base::bindWeak(this, [type, asked](DXSocialView& self, const std::optional<base::Error>&) {
            if (!self.currentFeed_) {
                self.currentFeed_ = QVSFeed::feedWithType(type, 0, std::nullopt, kPhotosCount);
            } else if (!(self.currentFeed_ == asked)) {
                return;  // a later load owns the strip
            }
            self.updateCells();
        }));
}

void DXSocialView::updateCells() {
    photos_.clear();
    if (currentFeed_)
        for (const auto& object : currentFeed_.sortedPhotos())
            photos_.push_back(std::make_shared<QVSPhoto>(object));
    if (!photosView_) return;
    for (const auto& cell : std::vector(photosView_->subviews())) cell->removeFromSuperview();
    double side = photosView_->frame().height() - 2 * kCellSpacing;
    if (side <= 0) return;
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        double x = kCellSpacing + double(i) * (side + kCellSpacing);
        photosView_->addSubview(makeCell(photos_[i], {{x, kCellSpacing}, {side, side}}));
    }
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(photosView_))
        scroll->setContentSize(
            {kCellSpacing + double(photos_.size()) * (side + kCellSpacing), side});
}

std::shared_ptr<ui::View> DXSocialView::makeCell(const std::shared_ptr<QVSPhoto>& photo,
                                                 gfx::Rect frame) {
    auto cell = ui::Button::create(ui::Button::Type::Custom, frame);
    cell->setAccessibilityLabel("Photo " + std::to_string(photo->photoId()));
    cell->setBackgroundColor(cellBackground());
    std::weak_ptr<QVSPhoto> weakPhoto = photo;
    cell->addAction(base::bindWeak(this,
                                   [weakPhoto](DXSocialView& self) {
                                       if (auto p = weakPhoto.lock()) self.selectPhoto(p);
                                   }),
                    ui::ControlEvent::TouchUpInside);
    auto thumbView = std::make_shared<ui::ImageView>(gfx::Rect{{0, 0}, frame.size});
    thumbView->setContentMode(ui::ContentMode::ScaleAspectFit);
    thumbView->setUserInteractionEnabled(false);
    cell->addSubview(thumbView);
    QVSImage thumb = photo->thumbImage();
    if (!thumb) return cell;
    if (thumb.localImagePath()) {
        showThumbnail(*thumbView, thumb);
        return cell;
    }
    thumb.loadImageWithCompletion(base::bindWeak(
        thumbView, [thumb](ui::ImageView& view, const std::optional<base::Error>& error) {
            if (!error) showThumbnail(view, thumb);
        }));
    return cell;
}

void DXSocialView::selectPhoto(const std::shared_ptr<QVSPhoto>& photo) {
    if (!photo) return;
    DXEventTracker::trackAction(kSocialSourceEvent);
    if (auto delegate = delegate_.lock()) delegate->didSelectPhoto(photo);
}

void DXSocialView::takePhoto() {
    DXEventTracker::trackAction(kSocialSourceEvent);
    if (auto delegate = delegate_.lock()) delegate->didSelectTakePhotoButton();
}

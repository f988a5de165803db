#include "app/shell/DXSocialView.h"

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Once.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewRegistry.h"
#include "social/core/QVSAppManager.h"

namespace {
constexpr double kButtonRadiusPhone = 25;
constexpr double kButtonRadiusPad = 45;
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
    // The strip shows the recent feed photos; the feed comes with the social feed's work.
    photos_.clear();
}

void DXSocialView::selectPhoto(const std::shared_ptr<QVSPhoto>& photo) {
    if (!photo) return;
    if (auto delegate = delegate_.lock()) delegate->didSelectPhoto(photo);
}

void DXSocialView::takePhoto() {
    if (auto delegate = delegate_.lock()) delegate->didSelectTakePhotoButton();
}

#include "app/shell/menu/LeftMenuViewController.h"

#include <algorithm>

#include "app/achievements/AchivementManager.h"
#include "app/achievements/AchivementsViewController.h"
#include "app/core/Localization.h"
#include "app/look/MyNavigationController.h"
#include "app/shell/menu/DXOtherAppsListView.h"
#include "crm/client/QVCAppSetting.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/View.h"

void LeftMenuViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("backFon", backFon_, false);
    binder.outlet("btnAchievements", btnAchievements_, false);
    binder.action("didClickAchievements", this, &LeftMenuViewController::didClickAchievements);
}

void LeftMenuViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (btnAchievements_) {
        btnAchievements_->setTitle(
            base::text::capitalized(Localization::instance()->stringWithKey(kAchievementsTitleKey)),
            ui::ControlState::Normal);
    }
    updateAppsList();
    appsObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        QVCAppsDidUpdateNotification, base::bindWeak(this, [](LeftMenuViewController& self) {
            base::postToMain(base::bindWeak(&self, &LeftMenuViewController::updateAppsList));
        }));
}

void LeftMenuViewController::updateAppsList() {
    auto root = view();
    if (otherApps_) otherApps_->removeFromSuperview();
    // As wide as the part of the menu the container shows.
    const double width = std::min(root->bounds().size.width, kRearWidth);
    const double room = std::max(0.0, root->bounds().size.height - kOtherAppsTop);
    otherApps_ = DXOtherAppsListView::create(gfx::Rect{0, kOtherAppsTop, width, room});
    otherApps_->setFrame(gfx::Rect{0, kOtherAppsTop, width, otherApps_->appsTableHeight()});
    root->addSubview(otherApps_);
}

std::shared_ptr<ui::SlideOutViewController> LeftMenuViewController::revealViewController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(p)) return reveal;
    return nullptr;
}

void LeftMenuViewController::didClickAchievements() {
    auto reveal = revealViewController();
    if (!reveal) return;
    auto front = reveal->frontViewController();
    auto top = front;
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(front))
        top = nav->topViewController();
    if (std::dynamic_pointer_cast<AchivementsViewController>(top)) {
        reveal->revealToggle(true);
        return;
    }
    AchivementManager::instance()->checkAchivements();
    std::shared_ptr<AchivementsViewController> list;
    if (ui::Device::current().isPad())
        list = AchivementsViewController_iPad::create(AchivementsViewController::kIPadNibName);
    else
        list = AchivementsViewController_iPhone::create(AchivementsViewController::kIPhoneNibName);
    reveal->pushFrontViewController(MyNavigationController::create(list), true);
}

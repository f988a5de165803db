#pragma once

#include <memory>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/ViewController.h"

class DXOtherAppsListView;

namespace ui {
class Button;
class SlideOutViewController;
}  // namespace ui

// The side menu, the rear screen of the slide-out container. Least form: the device class's
// layout file with one route, the achievements list; the other rows and routes come with the
// shell's own work. Never made itself: start-up makes a device subclass.
class LeftMenuViewController : public ui::ViewController {
  public:
    // The width of the container's rear that the menu fills.
    static constexpr double kRearWidth = 272;
    static constexpr const char* kAchievementsTitleKey = "txt_main_results";

    using ui::ViewController::ViewController;
    std::string className() const override { return "LeftMenuViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;

    // The achievements route: closes the menu when the list is already in front; otherwise
    // restarts broken day series and makes a new list of the device the front.
    void didClickAchievements();

    // The list of the maker's other applications below the rows, made anew whenever the CRM's
    // list of applications changes.
    void updateAppsList();
    const std::shared_ptr<DXOtherAppsListView>& otherAppsFooter() const { return otherApps_; }
    static constexpr double kOtherAppsTop = 180;

    // The menu's background (optional in the layout file).
    const std::shared_ptr<ui::View>& backFon() const { return backFon_; }
    // The achievements row (optional in the layout file).
    const std::shared_ptr<ui::Button>& btnAchievements() const { return btnAchievements_; }

  private:
    std::shared_ptr<ui::SlideOutViewController> revealViewController() const;

    std::shared_ptr<ui::View> backFon_;
    std::shared_ptr<ui::Button> btnAchievements_;
    std::shared_ptr<DXOtherAppsListView> otherApps_;

    base::Subscription appsObserver_;
};

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/gfx/AttributedString.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

class DXOtherAppsListView;
class QVRate;

namespace gfx {
class Image;
}

namespace ui {
class Button;
class ImageView;
class Label;
class SlideOutViewController;
}  // namespace ui

// A menu row: its title sits left and a little high in the row.
class DXLeftMenuTableViewCell : public ui::TableViewCell {
  public:
    using ui::TableViewCell::TableViewCell;
    std::string className() const override { return "DXLeftMenuTableViewCell"; }
    void layoutSubviews() override;
};

// The side menu, the rear screen of the slide-out container: the profile area, the route rows
// (home, Halvio, options, rate when offered, achievements) and the maker's other applications
// as the table's footer. A route closes the menu when its screen is already on top of the
// front; otherwise a new stack with the screen becomes the front. Never made itself: start-up
// makes a device subclass.
class LeftMenuViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
  public:
    // The width of the container's rear that the menu fills.
    static constexpr double kRearWidth = 272;
    static constexpr double kRowHeight = 45;
    static constexpr const char* kCellIdentifier = "LeftMenuCell";
    static constexpr const char* kBackgroundColor = "#2a3033";
    static constexpr const char* kCreateProfileKey = "txt_create_profile";
    static constexpr const char* kCreateProfileImage = "leftmenu_create_profile";
    static constexpr const char* kNotificationImage = "3_0_TrainingSettings_notification@2x.png";
    static constexpr const char* kGenderTrackedKey = "DXGenderTracked";
    static constexpr const char* kScreenName = "menu";
    static constexpr unsigned kDXCRMSideMenuEventId = 303;
    static constexpr unsigned kProfileEvent = 10;

    // One row: its icon-font glyph, the operation it performs and its title key.
    struct MenuItem {
        std::string fontIcon;
        std::string selector;
        std::string titleKey;
    };
    // The analytics event a tap on a row reports, by the row's position (the reports read
    // them so): home, Halvio, options, rate, achievements; none past the fifth row.
    static std::optional<unsigned> rowEvent(std::size_t row);

    explicit LeftMenuViewController(const std::string& nibName);
    std::string className() const override { return "LeftMenuViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The rows: G home, H Halvio, I options, J rate (with a menu rate offer and no rating of
    // this version yet), T achievements.
    void fillItemsArray();
    const std::vector<MenuItem>& menuItems() const { return menuItems_; }
    std::size_t selectedIdx() const { return selectedIdx_; }
    gfx::AttributedString buttonTitleAtIndex(std::size_t index) const;

    void configureProfileButton();
    void checkIfSocialOn();
    void setupAppsList();
    void updateAppsList();
    void onSettingsUpdated();
    void languageChangeNotification();

    // Routes.
    virtual void didHome() {}
    void didShare();
    // Marks the gender as tracked; the device classes then open the feed.
    virtual void share();
    virtual void didOptions() {}
    // Opens the application's own page on the store's web site; no row leads here.
    void didGift();
    void didProfile();
    void didProfileButton();
    virtual void showUserProfile() {}
    void didRateApp();
    void didClickAchievements();

    // The front stack's top screen, or the front itself when it is no navigation stack.
    std::shared_ptr<ui::ViewController> getFrontViewController() const;

    // Table.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didHighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didUnhighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::shared_ptr<DXOtherAppsListView>& otherAppsFooter() const { return otherApps_; }
    const std::shared_ptr<ui::View>& backFon() const { return backFon_; }
    const std::shared_ptr<ui::TableView>& menuItemsTable() const { return menuItemsTable_; }
    const std::shared_ptr<ui::ImageView>& imageProfile() const { return imageProfile_; }
    const std::shared_ptr<ui::Label>& lblNickname() const { return lblNickname_; }
    const std::shared_ptr<ui::Button>& btnProfile() const { return btnProfile_; }

  protected:
    std::shared_ptr<ui::SlideOutViewController> revealViewController() const;
    // Closes the menu when `isOnTop` holds for the front's top screen, else makes `make()`, in
    // a new stack, the front.
    void routeTo(const std::function<bool(const std::shared_ptr<ui::ViewController>&)>& isOnTop,
                 const std::function<std::shared_ptr<ui::ViewController>()>& make);
    void closeMenu();
    void makeFront(std::shared_ptr<ui::ViewController> front);
    // The profile button's title size, by device.
    virtual double profileFontSize() const { return 16; }

  private:
    void performSelector(const std::string& selector);
    // Highlights the row and remembers its item, so that rows coming or going never move the
    // highlight onto another item.
    void selectRow(std::size_t row);
    void setCell(ui::TableViewCell& cell, std::size_t index, bool highlighted) const;
    // Shows the avatar rounded; the avatar's image.
    std::shared_ptr<gfx::Image> makeRoundedImage(const std::shared_ptr<gfx::Image>& image);

    std::size_t selectedIdx_ = 0;
    // The item chosen last (its operation); empty before the first choice.
    std::string selectedItem_;
    std::vector<MenuItem> menuItems_;
    std::shared_ptr<ui::Button> btnProfile_;
    std::shared_ptr<ui::ImageView> imageProfile_;
    std::shared_ptr<ui::TableView> menuItemsTable_;
    std::shared_ptr<ui::View> backFon_;
    std::shared_ptr<ui::ImageView> imageNotifications_;
    std::shared_ptr<ui::Label> lbNotificationsCount_;
    std::shared_ptr<ui::Label> lblNickname_;
    std::shared_ptr<DXOtherAppsListView> otherApps_;
    std::shared_ptr<QVRate> offerRate_;

    std::vector<base::Subscription> observers_;
};

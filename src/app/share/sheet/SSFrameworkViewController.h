#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
}  // namespace ui

// The share sheet: the picture panel above a grid of the destinations this device can reach.
// It is shown as a popup over the caller's screen; once it is on screen it takes a picture of
// its picture panel, and a tap hands that picture and the caller's parameters to the
// destination, then closes the sheet. Made once by SSFramework and reused.
class SSFrameworkViewController : public ui::ViewController,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
  public:
    static constexpr const char* kStoryboardIdentifier = "SSFrameworkViewController";
    static constexpr const char* kCellIdentifier = "ssframeworkCollectionCell";
    static constexpr const char* kDefaultPlace = "app";
    static constexpr const char* kCancelKey = "txt_cancel";
    static constexpr double kRowHeight = 85;
    static constexpr double kControlsExtraHeight = 65;
    static constexpr int kTilesPerRowPhone = 4;
    static constexpr int kTilesPerRowTablet = 5;
    static constexpr double kDispatchDelay = 0.15;
    static constexpr double kHighlightedAlpha = 0.4;

    explicit SSFrameworkViewController(std::string nibName);
    std::string className() const override { return "SSFrameworkViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The tiles for the destinations available now, in the sheet's fixed order: each
    // {"type", "name", "image"}.
    static base::Array generateSocialNetworksList();
    // One opening: takes the parameters and shows the sheet over `viewController`.
    void showWithView(const std::shared_ptr<ui::View>& view, const std::string& place,
                      const base::Value& socialSharingParams,
                      const std::shared_ptr<ui::ViewController>& viewController);
    // Closes the sheet.
    void onCancel();

    const base::Array& socialNetworks() const { return socialNetworks_; }
    const std::string& socialSharingPlace() const { return socialSharingPlace_; }
    const base::Value& socialSharingParams() const { return socialSharingParams_; }
    std::shared_ptr<ui::ViewController> externalViewController() const {
        return externalViewController_.lock();
    }
    const std::shared_ptr<gfx::Image>& imageForSharing() const { return imageForSharing_; }

    const std::shared_ptr<ui::View>& sharingView() const { return sharingView_; }
    const std::shared_ptr<ui::View>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ImageView>& sharingImageView() const { return sharingImageView_; }
    const std::shared_ptr<ui::View>& controlsView() const { return controlsView_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ui::CollectionView>& socialCollectionView() const {
        return socialCollectionView_;
    }

    // Grid.
    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& view, const ui::IndexPath& ip) override;
    bool shouldHighlightItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override {
        return true;
    }
    void didHighlightItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& ip) override;
    void didUnhighlightItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& ip) override;
    void didSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& ip) override;

  private:
    void layoutPanels();
    void share(std::size_t index);

    base::Array socialNetworks_;
    std::string socialSharingPlace_ = kDefaultPlace;
    base::Value socialSharingParams_;
    std::weak_ptr<ui::ViewController> externalViewController_;
    std::shared_ptr<gfx::Image> imageForSharing_;

    std::shared_ptr<ui::View> sharingView_;
    std::shared_ptr<ui::View> imageView_;
    std::shared_ptr<ui::ImageView> sharingImageView_;
    std::shared_ptr<ui::View> controlsView_;
    std::shared_ptr<ui::CollectionView> socialCollectionView_;
    std::shared_ptr<ui::View> scanScreenView_;
    std::shared_ptr<ui::Button> cancelButton_;
};

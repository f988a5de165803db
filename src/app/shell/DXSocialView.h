#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/KeptStripPage.h"

#include "platform/base/Subscription.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"
#include "social/core/QVSFeed.h"
#include "social/core/QVSPhoto.h"

namespace base {
struct Notification;
}
namespace ui {
class Button;
class ImageView;
}  // namespace ui

// What the photo strip tells the home screen.
class DXSocialViewDelegate {
  public:
    virtual ~DXSocialViewDelegate() = default;
    virtual void didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) = 0;
    virtual void didSelectTakePhotoButton() = 0;
};

// One photo of the strip: its thumbnail, a square of the cell's width.
class DXSocialViewCell : public ui::CollectionViewCell {
  public:
    static constexpr const char* kCellIdentifier = "socialViewCell";
    static const char* cellIdentifier() { return kCellIdentifier; }

    DXSocialViewCell();
    std::string className() const override { return "DXSocialViewCell"; }

    const std::shared_ptr<QVSPhoto>& photo() const { return photo_; }
    // Shows the cached thumbnail at once; else, with `download`, asks the server for it once the
    // first screen is up and shows it when it arrives.
    void setPhoto(std::shared_ptr<QVSPhoto> photo, const std::string& thumbnailUrl,
                  bool download = true);
    const std::shared_ptr<ui::ImageView>& thumbnaiView() const { return thumbnaiView_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<QVSPhoto> photo_;
    std::shared_ptr<ui::ImageView> thumbnaiView_;
};

// The home screen's social photo strip, built from its layout file "DXSocialView": thumbnails of
// a feed page in a row and a take-photo button. Signed in as someone who follows people it shows
// the user's own feed, else the week's top photos, 12 at most. Reloads when the social
// authorization changes. Before the social store is open, the week's top page it showed last
// comes from its kept page (KeptStripPage), and the store is read once the first screen is up.
class DXSocialView : public ui::View,
                     public ui::LayoutOwner,
                     public ui::CollectionViewDataSource,
                     public ui::CollectionViewDelegate {
  public:
    static constexpr const char* kLayoutName = "DXSocialView";
    // A tablet's strip: as wide as the screen, a larger round button at its right end.
    static constexpr const char* kTabletLayoutName = "DXSocialView_iPad";
    static constexpr int kPhotosCount = 12;
    static constexpr int kOwnFeedType = 0;
    static constexpr int kWeekTopFeedType = 1;
    static constexpr std::uint32_t kSocialSourceEvent = 16;

    // The frame is not used: the layout file gives it.
    static std::shared_ptr<DXSocialView> create(gfx::Rect frame);
    ~DXSocialView() override;

    std::string className() const override { return "DXSocialView"; }

    void setDelegate(std::weak_ptr<DXSocialViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // With `reload`, loads the feed on a later turn of the main loop; without, shows the current
    // page again at once.
    void updateContent(bool reload);
    void authorizationStateChanged(const base::Notification& notification);
    // Shows the cached page at once, then loads a fresh one; nothing without social servers.
    void loadFeed();
    // The photos of the current page, one cell each; the week's top page is kept.
    void updateCells();
    // Whether the cells show the kept page rather than the store's.
    bool showsKeptPage() const { return keptShown_; }
    // Makes the layout file's root view of this class; the application calls it once.
    static void registerClass();
    const std::vector<std::shared_ptr<QVSPhoto>>& photos() const { return photos_; }
    // How often a reload was asked for.
    int reloadCount() const { return reloadCount_; }
    // Tells the delegate about a tap on one of the strip's photos.
    void selectPhoto(const std::shared_ptr<QVSPhoto>& photo);
    void onTakePhotoButton();

    const std::shared_ptr<ui::Button>& takePhotoButton() const { return takePhotoButton_; }
    const std::shared_ptr<ui::CollectionView>& photoCollection() const { return photoCollection_; }
    // The row's flow layout: item size and spacing from the layout file.
    ui::CollectionViewFlowLayout& photoCollectionLayout() {
        return photoCollection_->collectionViewLayout();
    }

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                   const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

    void bindOutlets(ui::OutletBinder& binder) override;
    std::weak_ptr<const void> layoutLifetime() const override { return weak_from_this(); }

  private:
    void tellDelegate(const std::shared_ptr<QVSPhoto>& photo);
    DXSocialView();
    // Set-up after loading: the row, the button's look, the authorization observers, the first
    // load.
    void didLoad();
    // Shows the kept page of the week's top, when there is one; whether it did.
    bool showKeptPage();
    // Keeps the shown page when it is the week's top and differs from the kept one.
    void keepPage(int type);

    std::weak_ptr<DXSocialViewDelegate> delegate_;
    QVSFeed currentFeed_;
    std::vector<std::shared_ptr<QVSPhoto>> photos_;
    std::vector<std::string> thumbnails_;  // each photo's thumbnail address
    int feedType_ = -1;                    // the type of the feed the strip loads
    bool keptShown_ = false;
    // The kept page as this strip last read or wrote it.
    std::optional<std::vector<KeptStripPhoto>> kept_;
    std::shared_ptr<ui::CollectionView> photoCollection_;
    std::shared_ptr<ui::Button> takePhotoButton_;
    int reloadCount_ = 0;
    // The number of the latest load: only its request and reply change the strip.
    int feedLoad_ = 0;
    base::Subscription authorized_;
    base::Subscription failedToAuthorize_;
};

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "social/core/QVSPhoto.h"
#include "social/frame/QVSViewController.h"
#include "social/screens/QVSPhotosCollectionCellDelegate.h"

class QVSPhotosCollectionCell;

// A list of photos as a grid or a column of photo cells in one collection view. A new list comes
// in by a merge on the photo ids: one animated batch of deletions, insertions and moves, or a full
// reload for the first list and for a list with a repeated or missing id. A list that arrives
// during a merge waits (only the latest) and is merged when it ends. The feed and the profile
// derive from it and hand it their lists.
class QVSPhotosViewController : public QVSViewController,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegate,
                                public QVSPhotosCollectionCellDelegate {
  public:
    static constexpr const char* kTrackPageTitle = "Photos page";

    QVSPhotosViewController();
    std::string className() const override { return "QVSPhotosViewController"; }
    std::string trackPageTitle() const override { return kTrackPageTitle; }

    void viewDidLoad() override;

    // Shows exactly `photos`, in that order; force reloads in full.
    void mergePhotos(std::vector<QVSPhoto> photos, bool force);
    // Appends a page of older photos.
    void addPhotos(const std::vector<QVSPhoto>& photos);
    // Refetches a photo shown on screen and redraws its cell (a long cell is measured again).
    virtual void photoUpdated(const QVSPhoto& photo);

    // Collection view.
    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& view, const ui::IndexPath& indexPath) override;
    std::optional<gfx::Size> sizeForItemAtIndexPath(ui::CollectionView& view,
                                                    const ui::IndexPath& indexPath) override;

    // Cell delegate.
    void didSelectUser(const QVSUser& user) override;
    void didSelectPhoto(const QVSPhoto& photo) override;
    void didLikedPhoto(const QVSPhoto& photo) override;
    void didUnlikedPhoto(const QVSPhoto& photo) override;
    void didRemovePhoto(const QVSPhoto& photo) override;
    void didSelectLikers(const QVSPhoto& photo) override;
    // Nothing here: a screen whose cells show the comment button answers it.
    void didSelectCommentButton(const QVSPhoto& /*photo*/) override {}

    // Properties.
    const std::vector<QVSPhoto>& photos() const { return photos_; }
    const std::shared_ptr<ui::CollectionView>& photosView() const { return photosView_; }
    // The layout in use; subclasses change item sizes and spacings with setPhotosLayout.
    const ui::CollectionViewFlowLayout& photosLayout() const;
    void setPhotosLayout(const ui::CollectionViewFlowLayout& layout);
    int photoCellsStyle() const { return photoCellsStyle_; }
    void setPhotoCellsStyle(int style) { photoCellsStyle_ = style; }
    bool photosIsUpdating() const { return photosIsUpdating_; }
    const std::optional<std::vector<QVSPhoto>>& photosToMerge() const { return photosToMerge_; }

    // The one image-less cell every photo list measures long cells on.
    static std::shared_ptr<QVSPhotosCollectionCell> measuringCell();

  protected:
    // The full-reload path of a merge.
    virtual void forceMerge(std::vector<QVSPhoto> photos);

  private:
    void mergeDone();
    void applyBatch(std::vector<QVSPhoto> photos, const std::vector<int64_t>& oldIds,
                    const std::vector<int64_t>& newIds);
    void openDetail(const QVSPhoto& photo);

    std::vector<QVSPhoto> photos_;
    std::shared_ptr<ui::CollectionView> photosView_;
    ui::CollectionViewFlowLayout initialLayout_;
    int photoCellsStyle_ = 1;
    bool photosIsUpdating_ = false;
    std::optional<std::vector<QVSPhoto>> photosToMerge_;
};

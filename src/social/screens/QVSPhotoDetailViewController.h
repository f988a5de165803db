#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "social/core/QVSPhoto.h"
#include "social/screens/QVSCommentsViewController.h"
#include "social/screens/QVSPhotosCollectionCellDelegate.h"

// One photo of a list at a time on a paged strip, with the comments of the photo on show. The
// phone and tablet forms (QVSPhotoDetailViewControllerIphone, QVSPhotoDetailViewControllerIpad)
// place the strip and the comments; openers make one with `photoController()`, then
// `setPhotos(list, index)`. A detail left without photos closes itself.
class QVSPhotoDetailViewController : public QVSCommentsViewController,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate,
                                     public QVSPhotosCollectionCellDelegate {
  public:
    static constexpr const char* kTitleKey = "_loc:Photo";
    static constexpr const char* kPhotoRemovedType = "photo-removed";

    // A new detail for the device: the tablet form on a tablet, else the phone form.
    static std::shared_ptr<QVSPhotoDetailViewController> photoController();
    std::string className() const override { return "QVSPhotoDetailViewController"; }

    // The list in the opener's order and the photo to start at; an index outside the list
    // starts at the first. An empty list leaves nothing to show: the detail closes once shown.
    void setPhotos(std::vector<QVSPhoto> photos, int currentIndex);
    const std::vector<QVSPhoto>& photos() const { return photos_; }
    int currentIndex() const { return currentIndex_; }
    const QVSPhoto& currentPhoto() const { return currentPhoto_; }
    // A photo other than the current one becomes current (loading its picture when needed) and
    // the comments follow it; the same photo again does nothing.
    void setCurrentPhoto(const QVSPhoto& photo);
    bool isAppeared() const { return isAppeared_; }
    const std::shared_ptr<ui::CollectionView>& photosView() const { return photosView_; }

    // Takes a deleted photo out (and announces it); the last one closes the screen.
    void processDeletedPhoto(const QVSPhoto& photo);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The comments table keeps the frame the form gives it.
    void updateTableFrame() override {}

    // Strip.
    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& view, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // Photo pages.
    void didSelectUser(const QVSUser& user) override;
    void didSelectPhoto(const QVSPhoto& /*photo*/) override {}
    void didLikedPhoto(const QVSPhoto& /*photo*/) override {}
    void didUnlikedPhoto(const QVSPhoto& /*photo*/) override {}
    void didRemovePhoto(const QVSPhoto& photo) override;
    void didSelectCommentButton(const QVSPhoto& photo) override;
    void didSelectLikers(const QVSPhoto& photo) override;
    void cellTouched() override;

  protected:
    // The style of the photo pages: the long layout here.
    virtual int pageStyle() const { return 4; }
    // Puts the strip on the current page and the loader over the strip (after every layout).
    void keepCurrentPage();
    // Closes the screen: a pop inside a stack, else a dismissal.
    void close();

  private:
    void showPicture(const QVSPhoto& photo);

    std::shared_ptr<ui::CollectionView> photosView_;
    std::vector<QVSPhoto> photos_;
    QVSPhoto currentPhoto_;
    int currentIndex_ = 0;
    bool isAppeared_ = false;
};

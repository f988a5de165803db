/*
 * Keeps a list of photos, the one on show and the paged strip in step, and lets the inherited
 * comments follow the current photo. `setPhotos` and a finished swipe both lead to
 * `setCurrentPhoto`, which starts loading a missing picture and hands the photo to the comments.
 * Removing a photo adjusts the list and the index first and refreshes the strip and the comments
 * afterwards. The strip is built here but not put into a view: the form for the device does that
 * and calls `keepCurrentPage` after its layouts.
 */
#include "social/screens/QVSPhotoDetailViewController.h"

#include <algorithm>

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "social/frame/QVSLoaderView.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSLikesViewController.h"
#include "social/screens/QVSPhotoDetailViewControllerIpad.h"
#include "social/screens/QVSPhotoDetailViewControllerIphone.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSUserViewController.h"

namespace {

// If either photo has a stored object, the photos' own comparison decides. Otherwise the ids do,
// and id 0 matches nothing, so two empty photos count as different.
bool samePhoto(const QVSPhoto& a, const QVSPhoto& b) {
    if (a.object() || b.object()) return a == b;
    return a.photoId() != 0 && a.photoId() == b.photoId();
}

// Also true when there is nothing to fetch, that is, with no image or no address for it. A false
// result therefore means a load is worth starting.
bool hasPictureOnDisk(const QVSPhoto& photo) {
    QVSImage image = photo.feedImage();
    return !image || image.url().empty() || image.localImagePath().has_value();
}

}  // namespace

std::shared_ptr<QVSPhotoDetailViewController> QVSPhotoDetailViewController::photoController() {
    if (ui::Device::current().isPad()) return std::make_shared<QVSPhotoDetailViewControllerIpad>();
    return std::make_shared<QVSPhotoDetailViewControllerIphone>();
}

void QVSPhotoDetailViewController::setPhotos(std::vector<QVSPhoto> photos, int currentIndex) {
    // Index 5 in a list of three starts at 0, and so does a negative one.
    if (currentIndex < 0 || currentIndex >= int(photos.size())) currentIndex = 0;
    photos_ = std::move(photos);
    currentIndex_ = currentIndex;
    // The index is 0 here and `currentPhoto_` stays as it was; `viewDidAppear` closes the screen.
    if (photos_.empty()) return;
    const QVSPhoto& photo = photos_[std::size_t(currentIndex_)];
    // A new current photo reloads through the comments; the same one reloads here.
    if (samePhoto(photo, currentPhoto_))
        reload();
    else
        setCurrentPhoto(photo);
}

void QVSPhotoDetailViewController::viewDidLoad() {
    QVSCommentsViewController::viewDidLoad();
    // `setPhotos` can run before the view is loaded, when `setCurrentPhoto` may have had no loader
    // to start.
    if (currentPhoto_ && !hasPictureOnDisk(currentPhoto_) && loader()) loader()->startAnimating();
    setTitle(base::text::capitalized(localizedStringWithKey(kTitleKey)));

    photosView_ = std::make_shared<ui::CollectionView>(contentView()->bounds());
    photosView_->setBackgroundColor(gfx::Color::clear());
    auto self = base::sharedFrom(this);
    photosView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    photosView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    photosView_->setPagingEnabled(true);
    photosView_->setShowsHorizontalScrollIndicator(false);
    photosView_->setShowsVerticalScrollIndicator(false);
    photosView_->setBounces(true);
    photosView_->setAccessibilityLabel("photos");
    photosView_->registerClass(QVSPhotosCollectionCell::cellIdentifier(),
                               [] { return QVSPhotosCollectionCell::create(); });
}

void QVSPhotoDetailViewController::viewDidAppear(bool animated) {
    QVSCommentsViewController::viewDidAppear(animated);
    // From here on `scrollViewDidScroll` may change the current photo; earlier offsets come from
    // the layout, not from the user.
    isAppeared_ = true;
    // Nothing to show (an opener handed an empty list): go back where we came from.
    if (photos_.empty()) close();
}

// A page's offset depends on the page size, so it has to be set again after a resize: page 2
// starts at 1536 with pages 768 wide, but at 800 with pages 400 wide.
void QVSPhotoDetailViewController::keepCurrentPage() {
    if (!photosView_) return;
    if (loader()) loader()->setCenter(photosView_->frame().center());
    if (photos_.empty()) return;
    gfx::Rect item = photosView_->frameForItemAtIndexPath(ui::IndexPath::forRow(currentIndex_, 0));
    photosView_->setContentOffset(item.origin, false);
}

void QVSPhotoDetailViewController::setCurrentPhoto(const QVSPhoto& photo) {
    // Also makes a scroll that rests on the page already shown harmless: no new load, and the
    // keyboard stays.
    if (samePhoto(photo, currentPhoto_)) return;
    // Set before the load starts, because its completion compares against `currentPhoto_`.
    currentPhoto_ = photo;
    if (!hasPictureOnDisk(photo)) showPicture(photo);
    setPhoto(photo);
    if (isViewLoaded()) endEditing();
}

void QVSPhotoDetailViewController::showPicture(const QVSPhoto& photo) {
    if (loader()) loader()->startAnimating();
    QVSImage image = photo.feedImage();
    image.loadImageWithCompletion(base::bindWeak(
        this, [photo](QVSPhotoDetailViewController& s, const std::optional<base::Error>& error) {
            // Before the error check, so that a failed load stops the spinner too.
            if (s.loader()) s.loader()->stopAnimating();
            if (error) return;
            // A picture that arrives after the user paged on belongs to another page.
            if (!samePhoto(s.currentPhoto_, photo) || !hasPictureOnDisk(photo)) return;
            s.setPhoto(photo);
        }));
}

int QVSPhotoDetailViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(photos_.size());
}

std::shared_ptr<ui::CollectionViewCell> QVSPhotoDetailViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(
        view.dequeueReusableCellWithReuseIdentifier(QVSPhotosCollectionCell::cellIdentifier(),
                                                    indexPath));
    if (!cell) return cell;
    cell->setCellStyle(pageStyle());
    // The form sets the page size with each layout, so the cell takes it from there.
    cell->setFrame({cell->frame().origin, view.collectionViewLayout().itemSize});
    cell->setCellDelegate(
        std::static_pointer_cast<QVSPhotosCollectionCellDelegate>(base::sharedFrom(this)));
    // A recycled page outside the list is given an empty photo, or it would go on showing its
    // previous one.
    if (indexPath.row >= 0 && indexPath.row < int(photos_.size()))
        cell->setPhoto(photos_[std::size_t(indexPath.row)]);
    else
        cell->setPhoto(QVSPhoto());
    return cell;
}

void QVSPhotoDetailViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != photosView_.get()) return;
    double width = photosView_->frame().width();
    // Before its first layout the strip may have no width, and the division below needs one.
    if (width == 0) return;
    double x = photosView_->contentOffset().x;
    // With pages 320 wide, an offset of 640 gives page 2 and 2 * 320 equals it, so the page
    // counts. An offset of 700 also gives 2, but 640 is not 700: the strip is still between pages.
    auto page = std::int32_t(x / width);
    // Only a strip at rest on a page of the list, once the screen has been seen.
    if (page * width != x || page < 0 || page >= int(photos_.size()) || !isAppeared_) return;
    currentIndex_ = page;
    setCurrentPhoto(photos_[std::size_t(page)]);
}

void QVSPhotoDetailViewController::processDeletedPhoto(const QVSPhoto& photo) {
    base::Dictionary info{{kQVSUpdatedObjectTypeKey, kPhotoRemovedType},
                          {"photoId", photo.photoId()}};
    base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, nullptr,
                                                   base::Value(std::move(info)));
    std::erase_if(photos_, [&](const QVSPhoto& p) { return samePhoto(p, photo); });
    if (photos_.empty()) return close();
    // Deleting the last of three while on index 2 moves to index 1. Deleting one in the middle
    // keeps the index, which now points at the photo that followed.
    if (currentIndex_ >= int(photos_.size())) currentIndex_ = int(photos_.size()) - 1;
    setCurrentPhoto(photos_[std::size_t(currentIndex_)]);
    // The strip must know the shorter list before `keepCurrentPage` asks it for the page's frame.
    if (photosView_) photosView_->reloadData();
    reload();
    keepCurrentPage();
}

void QVSPhotoDetailViewController::close() {
    auto nav = navigationController();
    // Two or more controllers mean there is one beneath to go back to; the root of a stack has to
    // be dismissed instead.
    if (nav && nav->viewControllers().size() >= 2) {
        nav->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimated(true);
}

void QVSPhotoDetailViewController::didSelectUser(const QVSUser& user) {
    endEditing();
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(user);
    pushControllerModalOnPad(profile);
}

void QVSPhotoDetailViewController::didRemovePhoto(const QVSPhoto& photo) {
    processDeletedPhoto(photo);
}

void QVSPhotoDetailViewController::didSelectCommentButton(const QVSPhoto&) {
    // Puts the cursor into the comment field rather than opening another screen.
    if (addCommentView()) addCommentView()->textView()->becomeFirstResponder();
}

void QVSPhotoDetailViewController::didSelectLikers(const QVSPhoto& photo) {
    auto likers = std::make_shared<QVSLikesViewController>();
    likers->setPhoto(photo);
    pushControllerModalOnPad(likers);
}

void QVSPhotoDetailViewController::cellTouched() {
    if (isViewLoaded()) endEditing();
}

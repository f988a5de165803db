/*
 * Drives a collection view from one vector of photos and keeps the two in step while lists are
 * replaced, extended or trimmed. Changes to the list go through mergePhotos, which compares ids
 * and ends in either a batch of row changes or a full reload. Both paths finish in mergeDone,
 * which clears the updating flag and starts the list that waited, if there is one. Cells report
 * taps, likes and removals back through the delegate methods, which open other screens, refetch
 * the photo or merge a shortened list. Long cells get their height from a shared measuring cell,
 * other styles from the layout's item size.
 */
#include "social/screens/QVSPhotosViewController.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSUserViewController.h"

namespace {

// The ids of a list in order, or none when one is missing or repeated.
std::optional<std::vector<int64_t>> idsOf(const std::vector<QVSPhoto>& photos) {
    std::vector<int64_t> ids;
    ids.reserve(photos.size());
    std::unordered_set<int64_t> seen;
    seen.reserve(photos.size());
    for (const auto& photo : photos) {
        int64_t id = photo.photoId();
        // An id of 0 counts as missing. An empty list yields an empty vector, not nullopt, so
        // emptying a filled list still goes through the batch as deletions.
        if (id == 0 || !seen.insert(id).second) return std::nullopt;
        ids.push_back(id);
    }
    return ids;
}

// Maps each id to its row. emplace would keep the first row of a repeated id, but the lists come
// from idsOf, which has already refused repeats.
std::unordered_map<int64_t, int> indexesOf(const std::vector<int64_t>& ids) {
    std::unordered_map<int64_t, int> indexes;
    indexes.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) indexes.emplace(ids[i], int(i));
    return indexes;
}

// Has to agree with QVSPhotosCollectionCell::isLong, since these are the styles whose height
// depends on the photo.
bool isLongStyle(int style) {
    return style == 3 || style == 4;
}

ui::CollectionViewFlowLayout defaultLayout() {
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Vertical;
    layout.itemSize = {240, 275};
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 11;
    layout.sectionInset = {11, 11, 11, 11};
    return layout;
}

}  // namespace

QVSPhotosViewController::QVSPhotosViewController() : initialLayout_(defaultLayout()) {}

// The cell is shared and keeps the state of the last measurement, so set style, frame and photo
// before each reading of its height.
std::shared_ptr<QVSPhotosCollectionCell> QVSPhotosViewController::measuringCell() {
    static base::SharedSlot<QVSPhotosCollectionCell> slot([] {
        auto cell = QVSPhotosCollectionCell::create();
        cell->setHideImages(true);
        return cell;
    });
    return slot.get();
}

void QVSPhotosViewController::viewDidLoad() {
    QVSViewController::viewDidLoad();
    photosView_ = std::make_shared<ui::CollectionView>(contentView()->bounds());
    // Applies a layout that was set before the view existed; until now setPhotosLayout could only
    // store it.
    photosView_->setCollectionViewLayout(initialLayout_);
    photosView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                     ui::Autoresizing::FlexibleHeight);
    photosView_->setBackgroundColor(gfx::Color::clear());
    auto self = base::sharedFrom(this);
    photosView_->setDataSource(self);
    photosView_->setDelegate(self);
    // Both identifiers build the same class, but separate reuse pools keep thumbnails from being
    // handed out as feed or long cells.
    for (const char* id : {QVSPhotosCollectionCell::cellIdentifier(),
                           QVSPhotosCollectionCell::thumbCellIdentifier()})
        photosView_->registerClass(id, [] { return QVSPhotosCollectionCell::create(); });
    contentView()->addSubview(photosView_);
}

const ui::CollectionViewFlowLayout& QVSPhotosViewController::photosLayout() const {
    return photosView_ ? photosView_->collectionViewLayout() : initialLayout_;
}

void QVSPhotosViewController::setPhotosLayout(const ui::CollectionViewFlowLayout& layout) {
    initialLayout_ = layout;
    if (photosView_) photosView_->setCollectionViewLayout(layout);
}

int QVSPhotosViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(photos_.size());
}

std::shared_ptr<ui::CollectionViewCell> QVSPhotosViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
    const char* id = photoCellsStyle_ == 1 ? QVSPhotosCollectionCell::thumbCellIdentifier()
                                           : QVSPhotosCollectionCell::cellIdentifier();
    auto cell = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(
        view.dequeueReusableCellWithReuseIdentifier(id, indexPath));
    if (!cell || indexPath.row < 0 || indexPath.row >= int(photos_.size())) return cell;
    cell->setCellStyle(photoCellsStyle_);
    cell->setCellDelegate(base::sharedFrom(this));
    cell->setPhoto(photos_[std::size_t(indexPath.row)]);
    return cell;
}

std::optional<gfx::Size> QVSPhotosViewController::sizeForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
    // The width is taken from the layout in every style; for long cells the layout's height is
    // just a starting frame that optimalHeight replaces.
    gfx::Size itemSize = view.collectionViewLayout().itemSize;
    if (!isLongStyle(photoCellsStyle_)) return itemSize;
    if (indexPath.row < 0 || indexPath.row >= int(photos_.size())) return itemSize;
    auto cell = measuringCell();
    cell->setCellStyle(photoCellsStyle_);
    cell->setFrame({0, 0, itemSize.width, itemSize.height});
    cell->setPhoto(photos_[std::size_t(indexPath.row)]);
    return gfx::Size{itemSize.width, cell->optimalHeight()};
}

// A page that overlaps the list keeps the repeat: ids 1, 2 plus 2, 3 give 1, 2, 2, 3, which idsOf
// refuses, so the merge becomes a full reload.
void QVSPhotosViewController::addPhotos(const std::vector<QVSPhoto>& photos) {
    std::vector<QVSPhoto> all = photos_;
    all.insert(all.end(), photos.begin(), photos.end());
    mergePhotos(std::move(all), false);
}

void QVSPhotosViewController::mergePhotos(std::vector<QVSPhoto> photos, bool force) {
    BASE_DCHECK_MAIN_THREAD();
    if (photosIsUpdating_) {
        photosToMerge_ = std::move(photos);
        return;
    }
    // Set before a path is chosen, because each one ends in mergeDone, the place that clears it. A
    // path that skipped mergeDone would leave later lists waiting for good.
    photosIsUpdating_ = true;
    // Before viewDidLoad there is no view to animate, so forceMerge just stores the list.
    if (photos_.empty() || force || !photosView_) return forceMerge(std::move(photos));
    auto oldIds = idsOf(photos_);
    if (!oldIds) return forceMerge(std::move(photos));
    auto newIds = idsOf(photos);
    if (!newIds) return forceMerge(std::move(photos));
    applyBatch(std::move(photos), *oldIds, *newIds);
}

void QVSPhotosViewController::applyBatch(std::vector<QVSPhoto> photos,
                                         const std::vector<int64_t>& oldIds,
                                         const std::vector<int64_t>& newIds) {
    auto oldIndex = indexesOf(oldIds);
    auto newIndex = indexesOf(newIds);
    // Shared with the completion, which can run after this call has returned and its locals are
    // gone.
    auto added = std::make_shared<std::unordered_set<int64_t>>();
    // The update block captures locals by reference, so it relies on running before
    // performBatchUpdates returns.
    photosView_->performBatchUpdates(
        [&] {
            // Deletions use rows of the old list, insertions rows of the new one, and moves go
            // from old to new. With old ids 5, 7, 9 and new ids 9, 5, 8, row 1 is deleted, row 2
            // inserted, and the moves are 2 to 0 and 0 to 1.
            std::vector<ui::IndexPath> deletes, inserts;
            for (std::size_t i = 0; i < oldIds.size(); ++i)
                if (!newIndex.count(oldIds[i])) deletes.push_back({0, int(i)});
            for (std::size_t i = 0; i < newIds.size(); ++i) {
                if (oldIndex.count(newIds[i])) continue;
                inserts.push_back({0, int(i)});
                added->insert(newIds[i]);
            }
            photosView_->deleteItemsAtIndexPaths(deletes);
            photosView_->insertItemsAtIndexPaths(inserts);
            for (std::size_t i = 0; i < newIds.size(); ++i) {
                auto it = oldIndex.find(newIds[i]);
                if (it != oldIndex.end() && it->second != int(i))
                    photosView_->moveItemAtIndexPath({0, it->second}, {0, int(i)});
            }
            // The list changes inside the block so that the row count the view reads afterwards
            // matches the deletions and insertions just given.
            photos_ = std::move(photos);
        },
        base::bindWeak(this, [added](QVSPhotosViewController& self, bool) {
            // Walks a copy, since photoUpdated is virtual and an override could change the list.
            // Photos just inserted are skipped; the kept ones are refetched. The updating flag is
            // still set here, so a merge started meanwhile waits.
            for (auto photo : std::vector<QVSPhoto>(self.photos_))
                if (!added->count(photo.photoId())) self.photoUpdated(photo);
            self.mergeDone();
        }));
}

void QVSPhotosViewController::forceMerge(std::vector<QVSPhoto> photos) {
    photos_ = std::move(photos);
    if (photosView_) photosView_->reloadData();
    // Posted rather than called, so further lists arriving in the same turn of the run loop wait
    // and collapse into the latest. An override must reach this function, as mergeDone is private.
    base::postToMain(base::bindWeak(this, &QVSPhotosViewController::mergeDone));
}

void QVSPhotosViewController::mergeDone() {
    photosIsUpdating_ = false;
    if (!photosToMerge_) return;
    // The waiting list is taken out and the slot emptied before merging; otherwise the next
    // mergeDone would find the same list and merge it again, without end.
    auto next = std::move(*photosToMerge_);
    photosToMerge_.reset();
    mergePhotos(std::move(next), false);
}

void QVSPhotosViewController::photoUpdated(const QVSPhoto& photo) {
    if (!photosView_) return;
    auto it = std::find(photos_.begin(), photos_.end(), photo);
    if (it == photos_.end()) return;
    auto cell = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(
        photosView_->cellForItemAtIndexPath({0, int(it - photos_.begin())}));
    if (!cell) return;
    QVSPhoto fetched = photo;
    // The empty batch makes the view ask for item sizes again, so a long row follows its new
    // content.
    auto relayout = base::bindWeak(this, [](QVSPhotosViewController& self) {
        if (self.photosView_ && isLongStyle(self.photoCellsStyle_))
            self.photosView_->performBatchUpdates({});
    });
    // Cell and controller are held weakly, so a late reply does nothing once the cell is gone. A
    // cell reused meanwhile redraws the photo it holds by then.
    fetched.getPhotoInfoWithCompletion(
        base::bindWeak(cell, [relayout](QVSPhotosCollectionCell& shown) {
            shown.updatePhotoInfo();
            relayout();
        }));
}

void QVSPhotosViewController::didSelectUser(const QVSUser& user) {
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(user);
    pushControllerModalOnPad(profile);
}

void QVSPhotosViewController::openDetail(const QVSPhoto& photo) {
    auto it = std::find(photos_.begin(), photos_.end(), photo);
    // Tapping c in a, b, c gives index 2; a photo not in the list gives 0.
    int index = it == photos_.end() ? 0 : int(it - photos_.begin());
    auto detail = QVSPhotoDetailViewController::photoController();
    detail->setPhotos(photos_, index);
    pushControllerModalOnPad(detail);
}

void QVSPhotosViewController::didSelectPhoto(const QVSPhoto& photo) {
    openDetail(photo);
}

void QVSPhotosViewController::didLikedPhoto(const QVSPhoto& photo) {
    photoUpdated(photo);
}

void QVSPhotosViewController::didUnlikedPhoto(const QVSPhoto& photo) {
    photoUpdated(photo);
}

void QVSPhotosViewController::didRemovePhoto(const QVSPhoto& photo) {
    std::vector<QVSPhoto> rest;
    for (const auto& p : photos_)
        if (!(p == photo)) rest.push_back(p);
    mergePhotos(std::move(rest), false);
}

// An unknown id leaves the list as it was, but the merge still runs and refetches the photos on
// screen.
void QVSPhotosViewController::removePhotoWithId(int64_t photoId) {
    std::vector<QVSPhoto> rest;
    for (const auto& p : photos_)
        if (p.photoId() != photoId) rest.push_back(p);
    mergePhotos(std::move(rest), false);
}

void QVSPhotosViewController::didSelectLikers(const QVSPhoto& photo) {
    // On a pad the photo's detail screen takes the place of the likers list.
    if (ui::Device::current().isPad()) return openDetail(photo);
    auto likers = QVSScreenMakers::shared()->makeLikers(photo);
    if (auto nav = navigationController(); nav && likers) nav->pushViewController(likers, true);
}

#pragma once

#include <memory>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/CollectionViewCell.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "social/screens/QVSPhotosCollectionCellDelegate.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// One photo in a collection: a thumbnail (style 1), the tablet feed tile (2), or a long cell with
// a header, the actions row and the likers and comments summaries (3; 4 adds the follow button
// and drops the comments). The cell sends likes, follows, deletions and reports itself and hands
// everything that needs a screen to its delegate. Main thread.
class QVSPhotosCollectionCell : public ui::CollectionViewCell {
  public:
    static constexpr const char* kCellIdentifier = "QVSPhotosCollectionCell_identifier";
    static constexpr const char* kThumbCellIdentifier = "QVSPhotosCollectionCell_thumbIdentifier";
    static const char* cellIdentifier() { return kCellIdentifier; }
    static const char* thumbCellIdentifier() { return kThumbCellIdentifier; }

    // Builds every view once and observes photo changes.
    static std::shared_ptr<QVSPhotosCollectionCell> create(gfx::Rect frame = {});
    QVSPhotosCollectionCell(gfx::Rect frame);
    ~QVSPhotosCollectionCell() override;
    std::string className() const override { return "QVSPhotosCollectionCell"; }

    const QVSPhoto& photo() const { return photo_; }
    // The same photo object again does nothing.
    void setPhoto(const QVSPhoto& photo);
    std::shared_ptr<QVSPhotosCollectionCellDelegate> cellDelegate() const {
        return cellDelegate_.lock();
    }
    void setCellDelegate(const std::shared_ptr<QVSPhotosCollectionCellDelegate>& delegate) {
        cellDelegate_ = delegate;
    }
    int cellStyle() const { return cellStyle_; }
    void setCellStyle(int style);
    bool hideImages() const { return hideImages_; }
    void setHideImages(bool hide) { hideImages_ = hide; }

    // Lays the cell out at its frame; the height the style, width and photo need.
    double optimalHeight();
    // Redraws like, follow, counts, summaries and the app icon from the stored photo.
    void updatePhotoInfo();

    void layoutSubviews() override;

  private:
    void build();
    void updatePhotoState();

    QVSPhoto photo_;
    std::weak_ptr<QVSPhotosCollectionCellDelegate> cellDelegate_;
    int cellStyle_ = 0;
    bool hideImages_ = false;
    double laidOutHeight_ = 0;
};

#pragma once

#include <memory>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/CollectionViewCell.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSUser.h"
#include "social/screens/QVSPhotosCollectionCellDelegate.h"
#include "social/screens/QVSShortUsersList.h"

namespace base {
struct Notification;
}
namespace ui {
class Button;
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace ui

// One photo in a collection: a thumbnail (style 1), the tablet feed tile (2), or a long cell with
// a header, the actions row and the likers and comments summaries (3; 4 adds the follow button
// and drops the comments). The cell sends likes, follows, deletions and reports itself and hands
// everything that needs a screen to its delegate. Main thread.
class QVSPhotosCollectionCell : public ui::CollectionViewCell,
                                public QVSShortUsersListDelegate,
                                public ui::ActionSheetDelegate {
  public:
    static constexpr const char* kCellIdentifier = "QVSPhotosCollectionCell_identifier";
    static constexpr const char* kThumbCellIdentifier = "QVSPhotosCollectionCell_thumbIdentifier";
    static const char* cellIdentifier() { return kCellIdentifier; }
    static const char* thumbCellIdentifier() { return kThumbCellIdentifier; }
    static constexpr const char* kSummaryStyle = "photosCell-likersLabel";
    static constexpr const char* kSummaryLinkStyle = "photosCell-likersLabelLink";
    static constexpr const char* kLikesCountLinkStyle = "photosCell-likersShortInfo";
    static constexpr const char* kFollowStyle = "photo_detail_follow";
    static constexpr const char* kFollowingStyle = "photo_detail_following";
    // The page of the application that posted a photo, on the social host.
    static constexpr const char* kAppLinkFormat = "https://%@/apps/link.php?app=%@";

    // Builds every view once and observes photo changes.
    static std::shared_ptr<QVSPhotosCollectionCell> create(gfx::Rect frame = {});
    explicit QVSPhotosCollectionCell(gfx::Rect frame);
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
    // The application page of the photo's poster; none for a missing or odd id, or our own.
    std::optional<std::string> appLinkUrl() const;

    void layoutSubviews() override;
    // Off the screen (back in its list's pool) the cell drops the decodes not begun yet.
    void didMoveToSuperview() override;
    void touchesBegan();
    bool handleTap(gfx::Point p) override;

    // Actions (also for tests and the terminal).
    void onPhotoTap();
    void onPhotoDoubleTap();
    void onLikeButton();
    void onFollowButton();
    void onCommentButton();
    void onMoreButton();
    void onAppButton();
    void onUserSelected();
    void showLikers();
    void showComments();

    // Summaries.
    void shortUserListDidSelectUser(QVSShortUsersList& list, const QVSUser& user) override;
    void actionWithSelector(const std::string& name) override;
    // More sheet.
    void willPresentActionSheet(ui::ActionSheet& sheet) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    // Views.
    const std::shared_ptr<ui::View>& headerView() const { return headerView_; }
    const std::shared_ptr<ui::ImageView>& photoView() const { return photoView_; }
    const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<ui::View>& buttonsView() const { return buttonsView_; }
    const std::shared_ptr<ui::Button>& likeButton() const { return likeButton_; }
    const std::shared_ptr<ui::Button>& commentButton() const { return commentButton_; }
    const std::shared_ptr<ui::Button>& moreButton() const { return moreButton_; }
    const std::shared_ptr<ui::Button>& appButton() const { return appButton_; }
    const std::shared_ptr<ui::Button>& followButton() const { return followButton_; }
    const std::shared_ptr<ui::ImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::ImageView>& likersImage() const { return likersImage_; }
    const std::shared_ptr<ui::ImageView>& commentsImage() const { return commentsImage_; }
    const std::shared_ptr<QVSShortUsersList>& shortLikersList() const { return shortLikersList_; }
    const std::shared_ptr<QVSShortUsersList>& shortCommentsList() const {
        return shortCommentsList_;
    }

  private:
    void build();
    void applyStyle();
    void place(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& parent);
    void layoutThumbStyle();
    void layoutIpadFeedStyle();
    void layoutLongStyle();
    void setImage(QVSImage image);
    void showImage(const std::string& path);
    void loadPhotoPicture(const std::string& path);
    void showAvatar(const std::string& path);
    void updateUserView();
    void updateFollowButton();
    void applyFollowState(bool following);
    void updateLabels();
    void updateAppIcon();
    void updateLikers();
    void like();
    void updatedObject(const base::Notification& notification);
    QVSUser owner() const;
    bool isLong() const { return cellStyle_ == 3 || cellStyle_ == 4; }

    QVSPhoto photo_;
    std::weak_ptr<QVSPhotosCollectionCellDelegate> cellDelegate_;
    int cellStyle_ = 0;
    bool hideImages_ = false;
    // The comment button's width from its style: the least it takes.
    double commentButtonWidth_ = 0;

    std::shared_ptr<ui::View> headerView_;
    std::shared_ptr<ui::ImageView> photoView_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::View> buttonsView_;
    std::shared_ptr<ui::Button> likeButton_;
    std::shared_ptr<ui::Button> commentButton_;
    std::shared_ptr<ui::Button> moreButton_;
    std::shared_ptr<ui::Button> appButton_;
    std::shared_ptr<ui::ImageView> likersImage_;
    std::shared_ptr<QVSShortUsersList> shortLikersList_;
    std::shared_ptr<ui::ImageView> commentsImage_;
    std::shared_ptr<QVSShortUsersList> shortCommentsList_;
    std::shared_ptr<ui::ImageView> avatarView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Button> followButton_;
    std::shared_ptr<ui::View> separator_;
    std::shared_ptr<ui::TapGestureRecognizer> headerTap_;
    std::shared_ptr<ui::TapGestureRecognizer> bottomTap_;
    std::shared_ptr<ui::ActionSheet> moreSheet_;
    QVSCellPictureLoad photoLoad_;
    // A stored picture waiting for the cell's first layout, which gives the size to decode at.
    std::string unplacedPicture_;
    QVSCellPictureLoad avatarLoad_;
    base::Subscription updated_;
};

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/store/Object.h"
#include "platform/ui/ActionSheet.h"
#include "social/screens/QVSPhotoDetailViewController.h"

namespace base {
struct Notification;
}
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// The photo detail on a tablet: a square strip of thumbnail pages, a panel for the author
// (avatar, name, age, Follow, Like, Report or Delete) and two tabs, the comments (with the
// entry bar) and the likers. Portrait puts the panel under the photo, landscape beside it.
class QVSPhotoDetailViewControllerIpad : public QVSPhotoDetailViewController,
                                         public ui::ActionSheetDelegate {
  public:
    static constexpr const char* kAvatarClass = "photo_detail_avatar";
    static constexpr const char* kNameClass = "photo_detail_name";
    static constexpr const char* kTimeClass = "photo_detail_time";
    static constexpr const char* kFollowClass = "photo_detail_follow";
    static constexpr const char* kFollowingClass = "photo_detail_following";
    static constexpr const char* kReportClass = "photo_detail_report";
    static constexpr const char* kLikeClass = "photo_detail_like";
    static constexpr const char* kLikesTabClass = "userProfile-followersButton";
    static constexpr double kCountTabWidth = 110;
    static constexpr const char* kCommentsTabClass = "userProfile-followingsButton";
    static constexpr const char* kLikeCoverImage = "socialImages/photo-like-cover.png";
    static constexpr const char* kCommentCellIdentifier = "CommentCellIdentifier";
    static constexpr const char* kUserActionCellIdentifier = "UserActionCellIdentifier";
    static constexpr double kLikeCoverIn = 0.3;
    static constexpr double kLikeCoverOut = 0.6;

    std::string className() const override { return "QVSPhotoDetailViewControllerIpad"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutPortrait() override;
    void layoutLandscape() override;
    // The comment and like counts side by side from where the comment count starts, each at
    // least 110 points and as wide as its title.
    void fitCountTabs();
    // The selected tab's list and the author's panel for the photo on show.
    void reload() override;
    // Redraws the panel and the tab titles from the stored data.
    void updateUserView();

    // Table: the comments or the likers.
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                  const ui::IndexPath& ip) override;
    std::optional<double> heightForFooterInSection(ui::TableView&, int) override { return 0; }
    ui::TableViewEditingStyle editingStyleForRowAtIndexPath(ui::TableView& table,
                                                            const ui::IndexPath& ip) override;
    void commitEditingStyle(ui::TableView& table, ui::TableViewEditingStyle style,
                            const ui::IndexPath& ip) override;

    void keyboardWillShow(const base::Notification& note) override;
    // The bar stays where the layout put it.
    void keyboardWillHide(const base::Notification&) override {}

    // Report sheet.
    void willPresentActionSheet(ui::ActionSheet& sheet) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    // Actions (also for tests and the terminal).
    void onUserSelected();
    void onFollowButton();
    void onLikeButton();
    void onReportButton();
    void onLikesButton();
    void onCommentsButton();

    // Views.
    const std::shared_ptr<ui::View>& userView() const { return userView_; }
    const std::shared_ptr<ui::View>& borderView() const { return borderView_; }
    const std::shared_ptr<ui::ImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::Button>& followButton() const { return followButton_; }
    const std::shared_ptr<ui::Button>& reportButton() const { return reportButton_; }
    const std::shared_ptr<ui::Button>& likeButton() const { return likeButton_; }
    const std::shared_ptr<ui::Button>& likesButton() const { return likesButton_; }
    const std::shared_ptr<ui::Button>& commentsButton() const { return commentsButton_; }
    const std::shared_ptr<ui::ActionSheet>& reportSheet() const { return reportSheet_; }
    // The liker rows, newest first.
    const std::vector<store::ObjectPtr>& likes() const { return likes_; }
    bool isLoaded() const { return isLoaded_; }

  protected:
    int pageStyle() const override { return 1; }

  private:
    // Lays out again when the content view's size is not the one laid out.
    void layoutIfResized();
    bool likesSelected() const;
    void reloadLikes();
    void loadAuthorPicture();
    void loadFollowState();
    void applyFollowState(bool following);
    void refetchAfterLike(const QVSPhoto& photo);
    void playLikeAnimation();
    void deletePhoto();
    void reportPhoto();
    void updatedObject(const base::Notification& note);
    std::shared_ptr<ui::Button> tabButton(const std::string& styleClass,
                                          void (QVSPhotoDetailViewControllerIpad::*action)());

    std::shared_ptr<ui::View> userView_;
    std::shared_ptr<ui::View> borderView_;
    std::shared_ptr<ui::ImageView> avatarView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Button> followButton_;
    gfx::Size followButtonSize_;
    std::shared_ptr<ui::Button> reportButton_;
    std::shared_ptr<ui::Button> likeButton_;
    std::shared_ptr<ui::Button> likesButton_;
    std::shared_ptr<ui::Button> commentsButton_;
    std::shared_ptr<ui::ActionSheet> reportSheet_;
    std::vector<store::ObjectPtr> likes_;
    bool isLoaded_ = false;
    // The content size of the last layout: a sheet takes its size as it appears.
    gfx::Size laidOutContent_;
    base::Subscription updated_;
};

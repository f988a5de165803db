#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSUserAction.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class View;
}  // namespace ui

// A row of a people list: the person's round avatar, name, how long ago the action was, and
// Follow / Unfollow. The person is the value at `attribute` of the action; the compact form
// (`simpleView`) shows only the avatar and the name. Main thread.
class QVSUserActionCell : public ui::TableViewCell {
  public:
    static constexpr const char* kAvatarClass = "userAction-avatar";
    static constexpr const char* kNameClass = "userAction-name";
    static constexpr const char* kDurationClass = "userAction-duration";
    static constexpr const char* kFollowButtonClass = "userAction-followButton";
    static constexpr const char* kFollowKey = "_loc:ButtonFollow";
    static constexpr const char* kUnfollowKey = "_loc:ButtonUnfollow";

    explicit QVSUserActionCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSUserActionCell"; }

    const QVSUserAction& userAction() const { return userAction_; }
    // A new action refills the row; the same one does nothing.
    void setUserAction(const QVSUserAction& action);
    // The person the row shows (not the signed-in user).
    QVSUser currentUser() const;

    std::shared_ptr<QVSUserChangedProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSUserChangedProtocol>& d) { delegate_ = d; }
    const std::string& attribute() const { return attribute_; }
    void setAttribute(std::string attribute) { attribute_ = std::move(attribute); }
    bool isRevertedFollowingShowing() const { return revertedFollowing_; }
    void setIsRevertedFollowingShowing(bool on) { revertedFollowing_ = on; }
    bool simpleView() const { return simpleView_; }
    void setSimpleView(bool on) {
        simpleView_ = on;
        setNeedsLayout();
    }

    const std::shared_ptr<ui::ImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return durationLabel_; }
    const std::shared_ptr<ui::Button>& followButton() const { return followButton_; }
    // A follow button's width: the stylesheet's, or wider where either title needs it at its
    // font, with a margin each side.
    static double followButtonWidth(const ui::Button& button, double styledWidth);
    const std::shared_ptr<ui::View>& bottomSeparator() const { return bottomSeparator_; }

    void layoutSubviews() override;
    void onFollowButton(const std::shared_ptr<ui::Control>& sender);
    void onUserSelected();

  private:
    // Whose follow state the button shows and changes.
    QVSUser followUser() const;
    void updateFollowing();
    void loadFollowing();
    void showAvatar(const std::string& path);
    void wire();

    QVSUserAction userAction_;
    std::string attribute_ = "user";
    bool revertedFollowing_ = false;
    bool simpleView_ = false;
    bool wired_ = false;
    std::weak_ptr<QVSUserChangedProtocol> delegate_;
    std::shared_ptr<ui::ImageView> avatarView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> durationLabel_;
    std::shared_ptr<ui::Button> followButton_;
    double followButtonWidth_ = 0;  // the stylesheet's, before the titles widen it
    std::shared_ptr<ui::View> bottomSeparator_;
    QVSSocialImage::Ticket avatarLoad_;  // the picture being loaded
};

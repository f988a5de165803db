#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSUser.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class View;
}  // namespace ui

// A row of the find-friends screen: round avatar, name, the place under the name when known,
// Follow / Unfollow. Fetches a missing place and picture itself; an accepted follow or unfollow
// is announced as a "following" change. Main thread.
class QVSAddFriendsCell : public ui::TableViewCell {
  public:
    static constexpr const char* kNameClass = "userShort-nameLabel";
    static constexpr const char* kLocationClass = "userShort-locationLabel";
    static constexpr const char* kFollowButtonClass = "userAction-followButton";
    static constexpr double kAvatarSide = 32;
    // How much higher the name sits over a place line.
    static constexpr double kNameLift = 6;

    explicit QVSAddFriendsCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSAddFriendsCell"; }

    const QVSUser& user() const { return user_; }
    // Refreshes the whole row.
    void setUser(QVSUser user);
    std::shared_ptr<QVSUserChangedProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSUserChangedProtocol>& d) { delegate_ = d; }

    const std::shared_ptr<ui::ImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& locationLabel() const { return locationLabel_; }
    const std::shared_ptr<ui::Button>& followButton() const { return followButton_; }
    const std::shared_ptr<ui::View>& bottomSeparator() const { return bottomSeparator_; }
    // The text baseline every row's last layout found.
    static double baseline();

    void layoutSubviews() override;
    void tapFollowButton(const std::shared_ptr<ui::Control>& sender);
    void onUserSelected();

  private:
    void wire();
    void update();
    void updateLocation();
    void showLocation(const std::string& location);
    void updateAvatar();
    void showAvatar(const std::string& path);
    void updateFollowing();
    double nameTop(bool withLocation) const;

    QVSUser user_;
    bool wired_ = false;
    std::weak_ptr<QVSUserChangedProtocol> delegate_;
    std::shared_ptr<ui::ImageView> avatarView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> locationLabel_;
    std::shared_ptr<ui::Button> followButton_;
    double followButtonWidth_ = 0;  // the stylesheet's, before the titles widen it
    std::shared_ptr<ui::View> bottomSeparator_;
    QVSSocialImage::Ticket avatarLoad_;  // the picture being loaded
};

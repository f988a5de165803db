#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/AttributedString.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/TableViewCell.h"
#include "social/core/QVSImage.h"
#include "social/core/QVSNotification.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSUser.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

// A row of the notifications table: the acting user's avatar, the text with its names as links
// ("action://user/0", "action://user/1") and "Friend him?" as an action ("action://friendUser"),
// how long ago, and for a photo's notification its thumbnail. Unread rows are pale yellow.
// Main thread.
class QVSNotificationCell : public ui::TableViewCell, public ui::AttributedLabelDelegate {
  public:
    static constexpr const char* kCellClass = "userShortViewComment";
    static constexpr const char* kTimeLabelClass = "userShort-timeLabel";
    static constexpr const char* kLabelClass = "notifications-attributedLabel";
    static constexpr const char* kLinkClass = "notifications-attributedLabelLink";
    static constexpr const char* kActionClass = "notifications-attributedLabelAction";
    static constexpr const char* kFriendAction = "Friend him?";
    static constexpr double kInsetTop = 9;
    static constexpr double kInsetLeft = 11;
    static constexpr double kAvatarSide = 32;
    static constexpr double kPictureSide = 50;
    static constexpr double kTextTop = 11;
    // Height below the text: the time line and the bottom inset.
    static constexpr double kBelowText = 44;
    // Like and comment rows are at least this high.
    static constexpr double kPhotoRowMinimum = 72;

    // The fonts and colours of the text, the names and the action, from the stylesheet.
    struct Look {
        gfx::TextAttributes text;
        gfx::TextAttributes link;
        gfx::TextAttributes action;
        static Look fromStylesheet();
    };

    QVSNotificationCell(const std::string& reuseIdentifier, gfx::Rect rect);
    std::string className() const override { return "QVSNotificationCell"; }

    const QVSNotification& notification() const { return notification_; }
    // Refills the row only for another notification object.
    void setNotification(const QVSNotification& notification);
    std::shared_ptr<QVSUserChangedProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSUserChangedProtocol>& d) { delegate_ = d; }

    const std::shared_ptr<ui::ImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::ImageView>& rightView() const { return rightView_; }
    const std::shared_ptr<ui::AttributedLabel>& attributedLabel() const { return attributedLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }

    // What the row shows: the display text with its names and action styled, and their links.
    struct Shown {
        gfx::AttributedString text;
        std::vector<ui::AttributedLabel::Link> links;
    };
    static Shown shownText(const QVSNotification& notification, const Look& look);
    // The text's width in a row of `rowWidth`: rows without a picture are wider.
    static double textWidth(const std::string& type, double rowWidth);
    // The text's height as the row lays it out.
    static double textHeight(const gfx::AttributedString& text, double width);
    // The row's height in a table of `rowWidth` with the default row height `minimum`.
    static double heightForNotification(const QVSNotification& notification, double rowWidth,
                                        double minimum, const Look& look);

    void layoutSubviews() override;
    void attributedLabelDidSelectLinkWithURL(ui::AttributedLabel& label,
                                             const std::string& url) override;
    void onUserSelected();
    void onRightViewSelected();

  private:
    void wire();
    void update();
    void updateLabels();
    void updateAvatar(const QVSUser& user);
    void updateRightView();
    void setQVSImage(QVSImage image);
    void showAvatar(const std::string& path);
    void showImage(const std::string& path);
    QVSUser user() const;
    QVSUser targetUser() const;
    QVSPhoto photo() const;

    QVSNotification notification_;
    Look look_;
    bool wired_ = false;
    std::weak_ptr<QVSUserChangedProtocol> delegate_;
    std::shared_ptr<ui::ImageView> avatarView_;
    std::shared_ptr<ui::ImageView> rightView_;
    std::shared_ptr<ui::AttributedLabel> attributedLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::View> bottomSeparator_;
    QVSSocialImage::Ticket avatarLoad_;  // the avatar being loaded
    QVSSocialImage::Ticket imageLoad_;   // the photo being loaded
};

#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/TableViewCell.h"
#include "social/core/QVSComment.h"
#include "social/core/QVSSocialImage.h"
#include "social/screens/QVSUserChangedProtocol.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A row of the comments: the author's avatar, name and the comment's age on one line, the text
// under them, and a hairline at the bottom. It measures its own height; a tap anywhere on it
// tells the delegate the author.
class QVSCommentCell : public ui::TableViewCell, public QVSUserChangedProtocol {
  public:
    static constexpr const char* kAvatarClass = "commentCell_avatar";
    static constexpr const char* kNameClass = "commentCell_name";
    static constexpr const char* kDurationClass = "commentCell_duration";
    static constexpr const char* kCommentClass = "commentCell_comment";
    static constexpr double kSeparatorWhite = 229 / 255.0;

    // A row, built (its separator and tap need the row shared first).
    static std::shared_ptr<QVSCommentCell> create(const std::string& reuseIdentifier);
    explicit QVSCommentCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVSCommentCell"; }

    const QVSComment& comment() const { return comment_; }
    // Shows a comment; the same comment again changes nothing.
    void setComment(const QVSComment& comment);
    std::shared_ptr<QVSUserChangedProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVSUserChangedProtocol> d) { delegate_ = std::move(d); }
    // On: the avatar is neither loaded nor shown; its place stays.
    bool hideAvatar() const { return hideAvatar_; }
    void setHideAvatar(bool on) { hideAvatar_ = on; }

    const std::shared_ptr<ui::ImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return durationLabel_; }
    const std::shared_ptr<ui::Label>& commentLabel() const { return commentLabel_; }
    const std::shared_ptr<ui::View>& bottomSeparator() const { return bottomSeparator_; }

    // Loads the picture file off the main thread at the avatar's size, rounded; it is set only
    // while the row still shows a comment by the same author.
    void showAvatar(const std::string& path);
    void layoutSubviews() override;
    // Laid out at the current width: the comment's bottom + 10.
    double optimalHeight();
    void onUserSelected();

  private:
    void build();
    void layoutComment(double x, double top);
    bool showsAuthorOf(const QVSComment& comment) const;
    void loadAvatar();

    QVSComment comment_;
    std::weak_ptr<QVSUserChangedProtocol> delegate_;
    bool hideAvatar_ = false;
    std::shared_ptr<ui::ImageView> avatarView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> durationLabel_;
    std::shared_ptr<ui::Label> commentLabel_;
    std::shared_ptr<ui::View> bottomSeparator_;
    // One line of the name's font, by font (name, size).
    std::map<std::pair<std::string, double>, double> lineHeights_;
    QVSSocialImage::Ticket avatarLoad_;  // the picture being loaded
};

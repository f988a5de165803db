#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "social/core/QVSUser.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// The profile's header: avatar, name, age, location, the photo count, the follower and following
// counts as two buttons, and Follow/Unfollow, Edit and Report. It fills itself from the stored
// person and lays itself out for a phone (style 0), a tablet in landscape (1, a left column) or
// in portrait (2, a centred column); the profile screen wires the buttons.
class QVSUserView : public ui::View {
  public:
    static constexpr int kStylePhone = 0;
    static constexpr int kStyleTabletLeft = 1;
    static constexpr int kStyleTabletCenter = 2;
    static constexpr const char* kNoPhotoImage = "socialImages/userProfile-noPhoto";
    static constexpr double kSeparatorWhite = 229 / 255.0;

    // A header of a style, built, with a zero frame (the owner sets it).
    static std::shared_ptr<QVSUserView> create(int style);
    // What shows where a person's picture is missing: none given, or not loaded (yet).
    static std::shared_ptr<gfx::Image> missingPicture();
    explicit QVSUserView(int style) : viewStyle_(style) {}
    std::string className() const override { return "QVSUserView"; }

    int viewStyle() const { return viewStyle_; }
    // Stores the style and lays out again.
    void setViewStyle(int style);
    const QVSUser& user() const { return user_; }
    // Stores the person and refreshes every control from it.
    void setUser(const QVSUser& user);

    void layoutSubviews() override;
    void layoutIphone();
    void layoutIpadCenter();
    void layoutIpadLeft();
    // Texts, counts, buttons and the avatar from the stored person, then the layout.
    void updateControls();
    // The bottom of the following button: where what lies below starts.
    double currentHeight() const;
    // The stored picture (the own profile's service placeholder becomes the no-photo picture).
    void showAvatar();
    std::string localizedStringWithKey(const std::string& key) const;

    const std::shared_ptr<ui::Button>& followersButton() const { return followersButton_; }
    const std::shared_ptr<ui::Button>& followingButton() const { return followingButton_; }
    const std::shared_ptr<ui::Button>& followButton() const { return followButton_; }
    const std::shared_ptr<ui::Button>& editProfileButton() const { return editProfileButton_; }
    const std::shared_ptr<ui::Button>& profileAbuseButton() const { return profileAbuseButton_; }
    const std::shared_ptr<ui::ImageView>& profileImage() const { return profileImage_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& ageLabel() const { return ageLabel_; }
    const std::shared_ptr<ui::Label>& locationLabel() const { return locationLabel_; }
    const std::shared_ptr<ui::Label>& photoCountDescription() const {
        return photoCountDescription_;
    }
    const std::shared_ptr<ui::Label>& photoCountLabel() const { return photoCountLabel_; }
    const std::shared_ptr<ui::Label>& followersCountLabel() const { return followersCountLabel_; }
    const std::shared_ptr<ui::Label>& followingCountLabel() const { return followingCountLabel_; }

  private:
    void build();
    std::shared_ptr<ui::Label> countLabelIn(const std::shared_ptr<ui::Button>& button,
                                            const char* styleClass);
    // The tablet title of a count: "<n> <word>", the one-form alone for 1, the word alone
    // while the count is unknown.
    std::string countTitle(const std::optional<std::int64_t>& count, const char* wordKey,
                           const char* oneKey) const;
    void placeAbuseButton(double nameTop);
    void placePhotoCountRow(double x, double y, double gap, bool centred);

    int viewStyle_ = kStylePhone;
    QVSUser user_;
    std::shared_ptr<ui::Button> followersButton_;
    std::shared_ptr<ui::Button> followingButton_;
    std::shared_ptr<ui::Button> followButton_;
    std::shared_ptr<ui::Button> editProfileButton_;
    std::shared_ptr<ui::Button> profileAbuseButton_;
    std::shared_ptr<ui::ImageView> profileImage_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> ageLabel_;
    std::shared_ptr<ui::Label> locationLabel_;
    std::shared_ptr<ui::Label> photoCountDescription_;
    std::shared_ptr<ui::Label> photoCountLabel_;
    std::shared_ptr<ui::Label> followersCountLabel_;
    std::shared_ptr<ui::Label> followingCountLabel_;
};

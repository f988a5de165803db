#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/ui/TextView.h"
#include "social/frame/QVSViewController.h"

namespace base {
struct Notification;
}
namespace gfx {
class Image;
}
namespace ui {
class Button;
class Control;
class ImageView;
}  // namespace ui

// Publishes a captured photo to the feed with an optional comment, and to Facebook and Twitter
// when their toggles are on. Share starts the upload and closes the screen at once; what follows
// (events, cross-posts, "photo-added") waits for the upload's success.
class QVSSharePhotoViewController : public QVSViewController, public ui::TextViewDelegate {
  public:
    static constexpr const char* kTwitterSharingKey = "QVSSharePhotoViewControllerTwitterSharing";
    static constexpr const char* kFBSharingKey = "QVSSharePhotoViewControllerFBSharing";
    static constexpr const char* kFacebookButtonClass = "shareView_facebookButton";
    static constexpr const char* kTwitterButtonClass = "shareView_twitterButton";
    static constexpr const char* kShareButtonClass = "shareView_shareButton";
    static constexpr const char* kCloseButtonClass = "closeControlForWhiteBackground";
    static constexpr const char* kEventCategory = "inspire";
    static constexpr double kJpegQuality = 0.61;
    // Told when the picture cannot be encoded; the screen stays.
    static constexpr const char* kNotEncodedMessageKey = "_loc:AlertMessagePhotoNotEncoded";
    static constexpr std::size_t kMaxCommentLength = 255;
    // The comment's height on a phone where the screen has room for it: two lines of its text.
    static constexpr double kPhoneCommentHeight = 60;
    static constexpr int kPlaceholderTag = 0;
    static constexpr int kUserTextTag = 1;

    explicit QVSSharePhotoViewController(std::shared_ptr<gfx::Image> image);
    std::string className() const override { return "QVSSharePhotoViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutPortrait() override;
    void layoutLandscape() override;

    void keyboardWillShow(const base::Notification& note);
    void keyboardWillHide(const base::Notification& note);
    bool textViewShouldBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;

    void onClose(const std::shared_ptr<ui::Control>& sender);
    void fbTapped(const std::shared_ptr<ui::Control>& sender);
    void twitterTapped(const std::shared_ptr<ui::Control>& sender);
    void onShareTap();

    // The comment sent: the text the user typed, trimmed and cut to 255 UTF-16 units; none
    // while the placeholder shows or when nothing is left.
    std::optional<std::string> comment() const;
    // The "Share photo" event's label: "Facebook", "Twitter " before the label so far, "none"
    // when empty.
    static std::string shareLabel(bool facebook, bool twitter);

    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    int gaValue() const { return gaValue_; }
    void setGAValue(int value) { gaValue_ = value; }
    const std::function<void()>& onCompletion() const { return onCompletion_; }
    void setOnCompletion(std::function<void()> completion) {
        onCompletion_ = std::move(completion);
    }
    const std::shared_ptr<ui::ImageView>& photoView() const { return photoView_; }
    const std::shared_ptr<ui::TextView>& commentView() const { return commentView_; }
    const std::string& commentPlaceholder() const { return commentPlaceholder_; }
    const std::shared_ptr<ui::Button>& facebookButton() const { return facebookButton_; }
    const std::shared_ptr<ui::Button>& twitterButton() const { return twitterButton_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<ui::View>& underSocial() const { return underSocial_; }
    bool isTwitterSharing() const { return isTwitterSharing_; }
    bool isFBSharing() const { return isFBSharing_; }

  private:
    void buildTopBar();
    void buildToggles();
    // Everything above the keyboard's `keyboard` points at the bottom (none: the whole height).
    void layoutPhone(double keyboard = 0);
    void layoutPadPortrait();
    void layoutPadLandscape();
    void uploadDidEnd(const std::optional<base::Error>& error, const std::string& uniqueName,
                      const std::string& message);
    void crossPost(const std::string& uniqueName, const std::string& message);
    void setFBSharing(bool on);
    bool isLandscape() const;

    std::shared_ptr<gfx::Image> image_;
    int gaValue_ = 1;
    std::function<void()> onCompletion_;
    std::shared_ptr<ui::ImageView> photoView_;
    std::shared_ptr<ui::TextView> commentView_;
    std::string commentPlaceholder_;
    std::shared_ptr<ui::Button> facebookButton_;
    std::shared_ptr<ui::Button> twitterButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::View> underSocial_;
    bool isTwitterSharing_ = false;
    bool isFBSharing_ = false;
    // The view's shift made for the keyboard, undone when it hides.

    base::Subscription keyboardShowObserver_;
    base::Subscription keyboardHideObserver_;
};

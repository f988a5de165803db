#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/look/BaseViewController.h"
#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/TextView.h"
#include "social/core/QVSAppManager.h"

namespace base {
struct Notification;
}
namespace gfx {
class Image;
}
class QVSUploadProgressView;
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// Told when the phone's share-result screen closes; the receiver dismisses the modal screen.
class ShareViewControllerDelegate {
  public:
    virtual ~ShareViewControllerDelegate() = default;
    virtual void shareViewControllerDidClose() {}
};

// What the share-result screen uses of the social library: sign-in, photo capture, the upload,
// the current user and the Facebook post. The default goes to the application's social flow, the
// social library's capture sheet, QVSPhoto's upload, QVSUser and QVFacebook's photo upload. Tests
// install recording doubles.
class DXShareServices {
  public:
    using Capture = std::function<void(std::shared_ptr<gfx::Image>)>;
    using UploadCompletion =
        std::function<void(const std::optional<base::Error>&, const std::string& uniqueName)>;

    virtual ~DXShareServices() = default;

    static std::shared_ptr<DXShareServices> shared();
    static void setShared(std::shared_ptr<DXShareServices> services);  // null: the default

    virtual bool isAuthorized() const;
    // Presents the social login from `from` (MyQVSocialFlow's sign-in in that screen); `completion`
    // runs after a completed sign-in (and perhaps after a cancelled one: callers check
    // isAuthorized).
    virtual void showLogin(const std::shared_ptr<ui::ViewController>& from,
                           std::function<void()> completion);
    // Offers the photo sources, on a tablet next to `fromRect` (in `from`'s view); `completion`
    // runs with the picked image processed to `size`, never when the user cancels.
    virtual void captureImage(const std::shared_ptr<ui::ViewController>& from, gfx::Size size,
                              gfx::Rect fromRect, Capture completion);
    // Uploads JPEG bytes with the comment to the social feed.
    virtual void uploadPhoto(const base::Data& jpeg, const std::string& comment,
                             UploadCompletion completion);
    virtual std::string currentUserName() const;
    // The Facebook post of an uploaded photo (its social id, the user's name, the text): the
    // photo goes up through the Facebook wrapper's upload and is offered as a link named by the
    // text. The completion hears the error when it failed. The social library's own post
    // publishes nothing, which would close the screen as shared while the switched-on post never
    // left.
    using PostCompletion = std::function<void(const std::optional<base::Error>&)>;
    virtual void publishPost(const std::shared_ptr<gfx::Image>& photo, const std::string& imageId,
                             const std::string& username, const std::string& message, bool force,
                             PostCompletion completion);
};

// The share-result screen after a workout with every exercise done: a photo from the camera or
// the albums, a predefined text (rotating 1, 2, 3 with each opening), a Facebook toggle, Share.
// Share uploads the photo with the text to the social feed (after the sign-in when needed),
// requests the Facebook post when the toggle is on, and closes the screen; a failed post is
// told in an alert.
class DXShareViewController : public BaseViewController,
                              public ui::TextViewDelegate,
                              public PhotoUploadDelegate {
  public:
    static constexpr const char* kIPhoneNibName = "DXShareViewController_iPhone";
    static constexpr const char* kIPadNibName = "DXShareViewController_iPad";
    static constexpr const char* kTitleKey = "txt_shareTo";
    static constexpr const char* kUserOpenedShareWindow = "kUserOpenedShareWindow";
    static constexpr const char* kPublishPermission = "publish_actions";
    static constexpr const char* kPostFailedKey = "txt_facebookPostFailed";
    static constexpr double kPhotoSide = 612;
    static constexpr double uploadAnimationDuration = 3.0;

    // Watches the keyboard from creation on.
    explicit DXShareViewController(std::string nibName = {});
    ~DXShareViewController() override;
    std::string className() const override { return "DXShareViewController"; }

    void setDelegate(std::weak_ptr<ShareViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<ShareViewControllerDelegate> delegate() const { return delegate_.lock(); }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void didAddPhoto();
    void shareOnFacebookChecked(const std::shared_ptr<ui::View>& sender);
    // Ignored while an upload or a sign-in for one is under way.
    void didShare();
    void postOnFBWithPhoto(const std::string& uniqueName, const std::string& userName);
    // Closes the screen; each device closes its own way.
    virtual void didClose();
    void showUserVc() { didClose(); }
    std::vector<std::string> sharedTextOptions() const;
    virtual void keyboardWillShown(const base::Notification& notification);

    bool shouldChangeTextInRange(ui::TextView& textView, gfx::TextRange range,
                                 const std::string& text) override;
    void textViewDidEndEditing(ui::TextView& textView) override;

    // Upload progress, when the screen is told of it (nothing makes it the social library's
    // upload delegate as the system stands).
    void photoUploadStarted() override;
    void photoUploadFinished() override;
    void photoUploadFailed() override;
    void finishUpload();

    const std::string& predefinedText() const { return predefinedText_; }
    bool proccesingPermissions() const { return proccesingPermissions_; }
    bool isUploading() const { return uploading_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<ui::Button>& addPhotoButton() const { return addPhotoButton_; }
    const std::shared_ptr<ui::Button>& shareOnFacebookButton() const {
        return shareOnFacebookButton_;
    }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::ImageView>& photoImageView() const { return photoImageView_; }
    const std::shared_ptr<ui::ImageView>& addPhotoImageView() const { return addPhotoImageView_; }
    const std::shared_ptr<ui::Label>& addPhotoLabel() const { return addPhotoLabel_; }
    const std::shared_ptr<ui::ImageView>& titleImageView() const { return titleImageView_; }
    const std::shared_ptr<ui::ImageView>& topImageView() const { return topImageView_; }
    const std::shared_ptr<QVSUploadProgressView>& progressView() const { return progressView_; }

  protected:
    void animateTextViewTo(const gfx::Rect& frame, const std::function<void()>& after = {});
    gfx::Rect textViewOriginalRect() const { return textViewOriginalRect_; }

  private:
    void upload();
    void uploadFinished(const std::optional<base::Error>& error, const std::string& uniqueName);
    void publish(const std::string& uniqueName, const std::string& userName);
    void hideNavigationBar();
    void layOutTitle();

    std::weak_ptr<ShareViewControllerDelegate> delegate_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::Button> addPhotoButton_;
    std::shared_ptr<ui::Button> shareOnFacebookButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::ImageView> photoImageView_;
    std::shared_ptr<ui::ImageView> addPhotoImageView_;
    std::shared_ptr<ui::Label> addPhotoLabel_;
    std::shared_ptr<ui::ImageView> titleImageView_;
    std::shared_ptr<ui::ImageView> topImageView_;
    std::shared_ptr<QVSUploadProgressView> progressView_;
    std::string predefinedText_;
    gfx::Rect textViewOriginalRect_;
    bool proccesingPermissions_ = false;
    bool waitingForFinishUpload_ = false;
    bool uploading_ = false;
    base::Subscription keyboardObservation_;
};

// The phone's screen, presented modally. Its layout takes "_4" on a phone screen that is not
// 568 points tall and "_5" otherwise. Closing tells the delegate.
class DXShareViewController_iPhone : public DXShareViewController {
  public:
    static std::shared_ptr<DXShareViewController_iPhone> create(const std::string& nibName);
    explicit DXShareViewController_iPhone(const std::string& nibName);
    std::string className() const override { return "DXShareViewController_iPhone"; }

    void viewDidLoad() override;
    void didClose() override;
    void keyboardWillShown(const base::Notification& notification) override;

  private:
    void fitTitleBesideCloseButton();
};

// The tablet's screen, shown as a popup over its host. Closing removes that popup; the
// delegate is not told (it dismisses modal screens only).
class DXShareViewController_iPad : public DXShareViewController {
  public:
    static std::shared_ptr<DXShareViewController_iPad> create(const std::string& nibName);
    explicit DXShareViewController_iPad(const std::string& nibName);
    std::string className() const override { return "DXShareViewController_iPad"; }

    // The screen the popup shows over. Unset, the delegate is taken for it when it is a
    // screen (whoever shows the popup is its delegate).
    void setPopupHost(std::weak_ptr<ui::ViewController> host) { popupHost_ = std::move(host); }
    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void didClose() override;
    void keyboardWillShown(const base::Notification& notification) override;

    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

  private:
    std::weak_ptr<ui::ViewController> popupHost_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::View> backgroundView_;
};

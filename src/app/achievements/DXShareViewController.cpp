/*
 * Runs a screen that collects a photo, a text and a Facebook choice, uploads the photo with the
 * text, then optionally posts to Facebook and closes. Control passes from didShare through an
 * optional sign-in to upload, and on to uploadFinished, which starts the post before closing.
 * Calls to the social library for sign-in, capture, upload and posting go through a replaceable
 * services object, and uploading_ keeps a second upload from starting. The base class does the
 * shared layout, while the phone and tablet classes adjust its frames, lift the text above the
 * keyboard and close in their own way. Their viewDidLoad must call the base one first, because
 * they start from the frames and colours it has set.
 */
#include "app/achievements/DXShareViewController.h"

#include <cmath>

#include "app/core/DXULocalizationManager.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/look/UIImageDesignImage.h"
#include "app/shell/MyQVSocialFlow.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "qv/QVFacebook.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSCaptureController.h"
#include "social/screens/QVSUploadProgressView.h"

namespace {

using ErrorOpt = std::optional<base::Error>;

constexpr double kTextAnimationDuration = 0.1;
// The least room between the phone's title group and the band's left edge or the close button.
constexpr double kTitleSideMargin = 8;
// The status bar over the top band.
constexpr double kStatusBarHeight = 20;

std::string shareText(const std::string& key) {
    return DXULocalizationManager::shared()->localizedStringForKey(key);
}

gfx::Color sandColor() {
    return UIColorCustomColor::colorWith8BitRed(204, 196, 187, 1);
}

// The slot is a function-local static, built on the first call, so its use does not depend on the
// initialisation order of globals in other source files. The lambda is the recipe for the default
// services object.
base::SharedSlot<DXShareServices>& servicesSlot() {
    static base::SharedSlot<DXShareServices> slot(
        [] { return std::make_shared<DXShareServices>(); });
    return slot;
}

// There is one button and an empty list of others, so the alert only informs: no caller gets an
// answer back from it.
void showAlert(const std::string& title, const std::string& message, const std::string& button) {
    auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, button,
                                                 std::vector<std::string>{});
    alert->show();
}

}  // namespace

// Social library seam

std::shared_ptr<DXShareServices> DXShareServices::shared() {
    return servicesSlot().get();
}

void DXShareServices::setShared(std::shared_ptr<DXShareServices> services) {
    servicesSlot().set(std::move(services));
}

bool DXShareServices::isAuthorized() const {
    return QVSocialFlow::defaultFlow()->isAuthorized();
}

void DXShareServices::showLogin(const std::shared_ptr<ui::ViewController>& from,
                                std::function<void()> completion) {
    auto flow = QVSocialFlow::defaultFlow();
    // Only the application's own flow can be told which screen to present in. Any other flow gets
    // just the completion, and `from` goes unused. The early return matters because the completion
    // has been moved away by then.
    if (auto application = std::dynamic_pointer_cast<MyQVSocialFlow>(flow)) {
        application->showSocialLoginViewControllerInViewController(from, std::move(completion));
        return;
    }
    flow->showSocialLoginViewControllerWithCompletion(std::move(completion));
}

void DXShareServices::captureImage(const std::shared_ptr<ui::ViewController>& from, gfx::Size size,
                                   gfx::Rect fromRect, Capture completion) {
    // The social library's capture sheet: the camera when there is one, the albums, Cancel.
    (void)QVSCaptureController::captureImageFromController(from, size, false, fromRect,
                                                           std::move(completion));
}

void DXShareServices::uploadPhoto(const base::Data& jpeg, const std::string& comment,
                                  UploadCompletion completion) {
    QVSPhoto::uploadWithData(jpeg, comment, std::move(completion));
}

std::string DXShareServices::currentUserName() const {
    return QVSUser::currentUser().name();
}

void DXShareServices::publishPost(const std::shared_ptr<gfx::Image>& photo,
                                  const std::string& /*imageId*/, const std::string& /*username*/,
                                  const std::string& message, bool /*force*/,
                                  PostCompletion completion) {
    // A missing photo is reported through the same completion as a failed upload, before this
    // method returns, so callers must be ready for an immediate answer. The completion may be
    // empty, hence the check before calling it here.
    if (!photo) {
        if (completion)
            completion(base::Error::withDescription(QVFacebook::kErrorDomain,
                                                    QVFacebook::kErrorPhotoNotUploaded,
                                                    "There is no photo to post."));
        return;
    }
    QVFacebook::defaultFacebook()->uploadPhoto(*photo, message, std::move(completion));
}

// The screen

DXShareViewController::DXShareViewController(std::string nibName)
    : BaseViewController(std::move(nibName)) {
    // The handler holds a bare `this`, so it must not outlive the screen. The subscription is the
    // last member declared and is therefore destroyed first, ahead of the outlets.
    // keyboardWillShown is virtual, so the notification reaches the phone's or the tablet's
    // version.
    keyboardObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Keyboard::kWillShowNotification, [this](const base::Notification& n) {
            // Before the view exists there is no text view to lift.
            if (isViewLoaded()) keyboardWillShown(n);
        });
}

DXShareViewController::~DXShareViewController() = default;

void DXShareViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("titleLabel", titleLabel_);
    // Bound with false, and fitTitleBesideCloseButton accepts a null close button. The other
    // outlets here are dereferenced without a check once the view is loaded, so a layout has to
    // supply them.
    binder.outlet("closeButton", closeButton_, false);
    binder.outlet("addPhotoButton", addPhotoButton_);
    binder.outlet("shareOnFacebookButton", shareOnFacebookButton_);
    binder.outlet("shareButton", shareButton_);
    binder.outlet("textView", textView_);
    binder.outlet("photoImageView", photoImageView_);
    binder.outlet("addPhotoImageView", addPhotoImageView_);
    binder.outlet("addPhotoLabel", addPhotoLabel_);
    binder.outlet("titleImageView", titleImageView_);
    binder.outlet("topImageView", topImageView_);
    binder.action("didClose", this, &DXShareViewController::didClose);
    binder.action("didShare", this, &DXShareViewController::didShare);
    binder.action("shareOnFacebookChecked", this, &DXShareViewController::shareOnFacebookChecked);
}

void DXShareViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto root = view();

    // Photo area.
    addPhotoButton_->setBackgroundColor(UIColorCustomColor::colorWith8BitRed(240, 237, 234, 1));
    root->sendSubviewToBack(addPhotoButton_);
    addPhotoButton_->setUserInteractionEnabled(true);
    // One tap adds a photo. A control takes its taps before any recognizer here, so the tap is
    // the button's own action.
    addPhotoButton_->addTarget(
        base::sharedFrom(this),
        base::bindWeak(weak_from_this(),
                       [](ui::ViewController& self, const std::shared_ptr<ui::Control>&) {
                           static_cast<DXShareViewController&>(self).didAddPhoto();
                       }),
        ui::ControlEvent::TouchUpInside);
    addPhotoImageView_->setImage(UIImageDesignImage::pngImageNamed("share_add_photo"));
    addPhotoLabel_->setText(shareText("txt_addPhoto"));
    addPhotoLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addPhotoLabel_->setTextColor(UIColorCustomColor::textRedColor());

    // Predefined text: each opening shows the next of the three.
    auto defaults = base::UserDefaults::standard();
    // A stored 2 shows the third text and writes back 0. No stored value shows the first text and
    // writes 1.
    const std::int64_t stored = defaults->integerForKey(kUserOpenedShareWindow).value_or(0);
    // A value outside 0 to 2, say 7 or -1, falls back to 0, which keeps the lookup below within
    // bounds. The 3 here and in the modulus must equal the number of texts that sharedTextOptions
    // returns.
    const std::int64_t index = stored >= 0 && stored < 3 ? stored : 0;
    (void)defaults->set(kUserOpenedShareWindow, base::Value((index + 1) % 3));
    (void)defaults->synchronize();  // a failed write only repeats a text
    predefinedText_ = sharedTextOptions()[static_cast<std::size_t>(index)];

    textView_->setText(predefinedText_);
    textView_->setTextAlignment(gfx::TextAlignment::Left);
    textView_->setTextColor(UIColorCustomColor::textLikeBlackColor());
    textView_->setBackgroundColor(gfx::Color::white());
    textView_->setDelegate(base::sharedFrom(this));
    textView_->setBorderColor(sandColor());
    textView_->setBorderWidth(1);
    // The resting place of the text view, taken before any keyboard has lifted it. Every end of
    // editing animates back to this frame, so code that moves the text view for good during
    // loading has to do it before this line.
    textViewOriginalRect_ = textView_->frame();
    root->bringSubviewToFront(textView_);

    shareButton_->setTitle(shareText("txt_share"));
    shareButton_->setCornerRadius(5);
    shareButton_->setClipsToBounds(true);

    layOutTitle();

    // The off state, in the same colour that shareOnFacebookChecked restores. The tablet's
    // viewDidLoad reads this background colour for its title, so it must be set by the time the
    // base method returns.
    shareOnFacebookButton_->setBackgroundColor(sandColor());
    shareOnFacebookButton_->setSelected(false);

    progressView_ = QVSocialCustomization::customization()->uploadProgressView();
    // Before the social screens' makers are registered the customization has none to give.
    if (!progressView_) progressView_ = QVSUploadProgressView::create();
    // A strip 4 points high across the top of the view. It stays hidden until photoUploadStarted
    // shows it.
    progressView_->setFrame({0, 0, root->frame().size.width, 4});
    progressView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    root->addSubview(progressView_);
    progressView_->setProgress(0);
    progressView_->setHidden(true);
}

// Centres the title and the logo in the top band as one group with 10 points between them. With a
// band 320 wide at x 0, a title of 150 and a logo of 60, the title starts at (320 - 150 - 10 - 60)
// / 2 = 50 and the logo at 210, which leaves 50 on both sides.
void DXShareViewController::layOutTitle() {
    titleImageView_->setImage(UIImageDesignImage::pngImageNamed("Halvio_logo"));
    if (auto logo = titleImageView_->image()) {
        auto frame = titleImageView_->frame();
        // The view takes the picture's own size, so that the centring below works with the logo's
        // real width. Without a picture the frame from the layout stays.
        frame.size = logo->size();
        titleImageView_->setFrame(frame);
    }
    titleLabel_->setText(shareText(kTitleKey));
    titleLabel_->setTextColor(gfx::Color::white());
    const bool pad = ui::Device::current().isPad();
    titleLabel_->setFont(
        (pad ? UIFontMyFont::HelveticaNeue(20) : UIFontMyFont::HelveticaNeueLight(21))
            .value_or(gfx::Font::systemFont(pad ? 20 : 21)));
    titleLabel_->setNumberOfLines(1);
    // Has to come after the text, font and line count, since the width it produces is what the
    // centring below measures.
    titleLabel_->sizeToFit();
    const gfx::Rect top = topImageView_->frame();
    gfx::Rect title = titleLabel_->frame();
    gfx::Rect logo = titleImageView_->frame();
    title.origin.x = top.origin.x + (top.width() - title.width() - 10 - logo.width()) / 2;
    logo.origin.x = title.origin.x + title.width() + 10;
    // The extra 15 puts the group 7.5 points below the band's middle. In a band 64 high at y 0, a
    // title 25 high lands at (64 + 15 - 25) / 2 = 27, with its middle at 39.5 instead of 32.
    title.origin.y = top.origin.y + (top.height() + 15 - title.height()) / 2;
    logo.origin.y = top.origin.y + (top.height() + 15 - logo.height()) / 2;
    titleLabel_->setFrame(title);
    titleImageView_->setFrame(logo);
    titleLabel_->setAutoresizingMask(15);
}

void DXShareViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    hideNavigationBar();
}

void DXShareViewController::hideNavigationBar() {
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
}

std::vector<std::string> DXShareViewController::sharedTextOptions() const {
    return {shareText("txt_share_1"), shareText("txt_share_2"), shareText("txt_share_3")};
}

void DXShareViewController::didAddPhoto() {
    BASE_DCHECK_MAIN_THREAD();
    // Puts the keyboard away first. Ending the edit also brings a lifted text view back to its
    // resting place through textViewDidEndEditing.
    textView_->resignFirstResponder();
    // On a tablet the sources point at the add-photo button, as the feed's do.
    const gfx::Rect button =
        addPhotoButton_->convertRectToView(addPhotoButton_->bounds(), view().get());
    DXShareServices::shared()->captureImage(
        base::sharedFrom(this), {kPhotoSide, kPhotoSide}, button,
        base::bindWeak(weak_from_this(),
                       [](ui::ViewController& self, std::shared_ptr<gfx::Image> image) {
                           auto& screen = static_cast<DXShareViewController&>(self);
                           // Without an image the earlier photo, or the placeholder, stays as it
                           // was.
                           if (!image) return;
                           screen.photoImageView_->setImage(std::move(image));
                           // The placeholder goes once there is a photo, while the button stays,
                           // so another tap can replace the picture. The members still own the
                           // removed label and icon, so these calls have valid objects on a second
                           // pick too.
                           screen.addPhotoLabel_->removeFromSuperview();
                           screen.addPhotoImageView_->removeFromSuperview();
                       }));
}

void DXShareViewController::shareOnFacebookChecked(const std::shared_ptr<ui::View>& sender) {
    auto button = std::dynamic_pointer_cast<ui::Button>(sender);
    // The new state is the opposite of the tapped button's. A sender that is not a button falls
    // back to the toggle itself, and the result is written to the toggle in either case.
    // uploadFinished reads it only when the upload ends, so a change made during the upload still
    // counts.
    const bool selected = !(button ? button : shareOnFacebookButton_)->isSelected();
    shareOnFacebookButton_->setSelected(selected);
    shareOnFacebookButton_->setBackgroundColor(
        selected ? UIColorCustomColor::colorWith8BitRed(69, 101, 179, 1) : sandColor());
}

void DXShareViewController::didShare() {
    BASE_DCHECK_MAIN_THREAD();
    if (uploading_) return;  // one upload at a time
    // Checked before the sign-in, so nobody is asked to log in only to learn that a photo is
    // missing. upload relies on this check as well, because it uses the image without testing it.
    if (!photoImageView_->image()) {
        showAlert("", shareText("txt_needPickImage"), "OK");
        return;
    }
    auto services = DXShareServices::shared();
    if (!services->isAuthorized()) {
        services->showLogin(base::sharedFrom(this),
                            base::bindWeak(weak_from_this(), [](ui::ViewController& self) {
                                auto& screen = static_cast<DXShareViewController&>(self);
                                // A cancelled sign-in uploads nothing.
                                if (DXShareServices::shared()->isAuthorized()) screen.upload();
                            }));
        return;
    }
    upload();
}

void DXShareViewController::upload() {
    // Tested again because the sign-in callback comes straight here, past the test in didShare. If
    // two such callbacks arrive, the second does nothing while the first upload is running.
    if (uploading_) return;
    const auto jpeg = photoImageView_->image()->jpegData(1.0);
    // Leaves before the flag is raised, so a photo that cannot be encoded does not block later
    // taps on Share.
    if (!jpeg) return;
    // Raised before the call, because a completion that ran at once would clear the flag first,
    // and setting it afterwards would leave Share blocked.
    uploading_ = true;
    DXShareServices::shared()->uploadPhoto(
        *jpeg, textView_->text(),
        base::bindWeak(weak_from_this(), [](ui::ViewController& self, const ErrorOpt& error,
                                            const std::string& uniqueName) {
            static_cast<DXShareViewController&>(self).uploadFinished(error, uniqueName);
        }));
}

void DXShareViewController::uploadFinished(const ErrorOpt& error, const std::string& uniqueName) {
    // Cleared ahead of the failure test, so that Share works again after a failed upload. An empty
    // name counts as a failure even when no error is given.
    uploading_ = false;
    if (error || uniqueName.empty()) return;  // the screen stays with its photo and text
    const std::string userName = DXShareServices::shared()->currentUserName();
    // The post is started before the screen closes, and its outcome is not waited for. Closing
    // goes through showUserVc to the virtual didClose, which picks the phone's or the tablet's way
    // out.
    if (shareOnFacebookButton_->isSelected()) postOnFBWithPhoto(uniqueName, userName);
    hideNavigationBar();
    showUserVc();
}

void DXShareViewController::postOnFBWithPhoto(const std::string& uniqueName,
                                              const std::string& userName) {
    auto facebook = QVFacebook::defaultFacebook();
    // With the permission already granted the post starts directly. Otherwise it waits for the
    // authorisation handler below, while the caller carries on and closes the screen.
    if (facebook->isAuthorizedWithPermission(kPublishPermission)) {
        publish(uniqueName, userName);
        return;
    }
    if (proccesingPermissions_) return;
    proccesingPermissions_ = true;
    // The pending handler keeps the screen until it has run.
    facebook->authorizeForPublishAndAllowUI(
        true, [self = std::static_pointer_cast<DXShareViewController>(shared_from_this()),
               uniqueName, userName](const ErrorOpt& error) {
            // Without the permission only the Facebook post is dropped. The upload to the social
            // feed has finished by this point and is not affected.
            if (error) {
                showAlert(error->localizedDescription(), "", shareText("txt_cancel"));
                return;
            }
            // publish reads the photo and the text from the views at this moment, possibly after
            // the screen has closed. That is why the handler holds the screen strongly, unlike the
            // weakly bound callbacks elsewhere in this class.
            self->publish(uniqueName, userName);
        });
}

// The image id passed on is the upload's name with "_3" added, so "abc" becomes "abc_3". The
// default services ignore the id and the user name and send just the photo and the text. The
// completion captures nothing from the screen, so it can run after the screen is gone.
void DXShareViewController::publish(const std::string& uniqueName, const std::string& userName) {
    // The screen has usually closed by the time the post ends: a failure is told on its own.
    DXShareServices::shared()->publishPost(photoImageView_->image(), uniqueName + "_3", userName,
                                           textView_->text(), true, [](const ErrorOpt& error) {
                                               if (error)
                                                   showAlert(shareText(kPostFailedKey),
                                                             error->localizedDescription(), "OK");
                                           });
}

// The base part only puts the keyboard away; the phone and tablet versions call it and then do the
// actual closing. The text view is null until the outlets are bound, so closing before that is
// allowed for.
void DXShareViewController::didClose() {
    if (textView_ && textView_->isFirstResponder()) textView_->resignFirstResponder();
}

void DXShareViewController::keyboardWillShown(const base::Notification&) {}

// The animation holds the text view itself, not the screen, so it can end after the screen has
// gone. `after` may be empty, and it runs whether or not the animation completed, because the flag
// is ignored.
void DXShareViewController::animateTextViewTo(const gfx::Rect& frame,
                                              const std::function<void()>& after) {
    auto textView = textView_;
    ui::View::animate(
        kTextAnimationDuration, [textView, frame] { textView->setFrame(frame); },
        [after](bool) {
            if (after) after();
        });
}

bool DXShareViewController::shouldChangeTextInRange(ui::TextView& textView, gfx::TextRange,
                                                    const std::string& replacement) {
    // The Return key ends editing instead of adding a line. Only a replacement that is exactly one
    // newline counts: a pasted "a\nb" is accepted as text, line break included.
    if (replacement != "\n") return true;
    animateTextViewTo(textViewOriginalRect_);
    textView.resignFirstResponder();
    return false;
}

// Covers the ways of ending an edit that bypass Return, such as adding a photo or closing. After
// Return it repeats an animation to the same frame, which changes nothing in the end position.
void DXShareViewController::textViewDidEndEditing(ui::TextView&) {
    animateTextViewTo(textViewOriginalRect_);
}

// Upload progress

void DXShareViewController::photoUploadStarted() {
    waitingForFinishUpload_ = false;
    progressView_->setHidden(false);
    view()->bringSubviewToFront(progressView_);
    // Touches are blocked for the whole view, not just for Share. finishUpload gives them back at
    // the end of its animation.
    view()->setUserInteractionEnabled(false);
    progressView_->setProgress(0);
    auto progress = progressView_;
    // The bar follows a clock, not the bytes sent: 0.8 * 3.0 = 2.4 seconds to reach 0.8.
    // finishUpload covers the rest in 0.2 * 3.0 = 0.6 seconds.
    ui::View::animate(
        0.8 * uploadAnimationDuration, [progress] { progress->setProgress(0.8); },
        base::bindWeak(weak_from_this(), [](ui::ViewController& self, bool finished) {
            auto& screen = static_cast<DXShareViewController&>(self);
            // A step that ran to its end goes straight on to the closing step. One that was cut
            // short raises the flag, which leaves the closing step to photoUploadFinished.
            if (finished)
                screen.finishUpload();
            else
                screen.waitingForFinishUpload_ = true;
        }));
}

void DXShareViewController::photoUploadFinished() {
    // While the first step is still running the flag is down and this call does nothing; that
    // step's own completion then decides how to go on.
    if (!waitingForFinishUpload_) return;
    finishUpload();
    view()->setUserInteractionEnabled(true);
}

void DXShareViewController::photoUploadFailed() {
    waitingForFinishUpload_ = false;
    progressView_->setHidden(true);
}

// Lowers the flag first, so a later photoUploadFinished does not run the closing step again. The
// callbacks own the bar and the root view, so the bar is hidden and touches return even if the
// screen object has gone meanwhile.
void DXShareViewController::finishUpload() {
    waitingForFinishUpload_ = false;
    auto progress = progressView_;
    auto root = view();
    ui::View::animate(
        0.2 * uploadAnimationDuration, [progress] { progress->setProgress(1.0); },
        [progress, root](bool) {
            progress->setHidden(true);
            root->setUserInteractionEnabled(true);
        });
}

// Phone

std::shared_ptr<DXShareViewController_iPhone> DXShareViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<DXShareViewController_iPhone>(nibName);
}

DXShareViewController_iPhone::DXShareViewController_iPhone(const std::string& nibName)
    : DXShareViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

void DXShareViewController_iPhone::viewDidLoad() {
    DXShareViewController::viewDidLoad();
    // Needs the title and logo frames that the base method has just computed, and corrects them
    // only where they collide with the close button.
    fitTitleBesideCloseButton();
    const std::string suffix = "_5";
    const std::string& nib = nibName();
    // The length test must come first: for a name shorter than two characters the subtraction
    // would wrap round to a huge position and compare would throw. A layout name ending in "_5"
    // gets the styling below, which replaces the base border colour, while one ending in "_4"
    // returns here.
    if (nib.size() < suffix.size() || nib.compare(nib.size() - suffix.size(), 2, suffix) != 0)
        return;
    textView()->setBackgroundColor(gfx::Color::white());
    textView()->setCornerRadius(5);
    textView()->setClipsToBounds(true);
    textView()->setBorderColor(UIColorCustomColor::baseExercisesCurrentCategoryColor());
    textView()->setBorderWidth(1);
}

// A title and logo that the band's centre would put under the close button are centred in the
// room left of it instead, the title on two lines where the two do not fit; the button stays
// on top.
void DXShareViewController_iPhone::fitTitleBesideCloseButton() {
    const auto& close = closeButton();
    if (!close) return;
    view()->bringSubviewToFront(close);
    gfx::Rect title = titleLabel()->frame();
    gfx::Rect logo = titleImageView()->frame();
    const double right = close->frame().x();
    // Nothing to correct when the centred group starts inside the view and ends before the button.
    // With the button at x 280, a title of 200, a gap of 10 and a logo of 90 centred in 320 run
    // from 10 to 310, so they are refitted.
    if (title.x() >= 0 && logo.maxX() <= right) return;
    const double gap = logo.x() - title.maxX();
    const double room = right - 2 * kTitleSideMargin;
    const double natural = title.width();
    // The title gets what is left after the margins, gap and logo: 280 - 16 - 10 - 90 = 164 in
    // that example, less than its natural 200, so it goes on two lines. A title of 150 would keep
    // its width and its single line. The lower bound of 0 prevents a negative width when the room
    // is too small.
    title.size.width = std::max(0.0, std::min(natural, room - gap - logo.width()));
    auto& label = *titleLabel();
    label.setAdjustsFontSizeToFitWidth(true);
    if (title.width() < natural) {
        // Two lines in the band under the status bar, shrinking only as far as they need; the
        // title as wide as its longer line, so the logo stays beside it.
        const gfx::Rect band = topImageView()->frame();
        const double top = band.y() + kStatusBarHeight;
        label.setNumberOfLines(2);
        title.size.height =
            std::min(band.maxY() - top, label.sizeThatFits({title.width(), 0}).height);
        // Centred like the single-line title, but never up into the status bar. In a band 64 high
        // at y 0, a title 44 high would sit at (64 + 15 - 44) / 2 = 17.5 and is moved down to 20,
        // where it ends exactly at the band's edge.
        title.origin.y = std::max(top, band.y() + (band.height() + 15 - title.height()) / 2);
        // The frame has to be set before the lines are measured, because they break according to
        // the label's current width.
        label.setFrame(title);
        double widest = 0;
        for (const auto& line : label.lineRects()) widest = std::max(widest, line.width());
        // Rounding up and adding a point leaves a little slack, so the narrower label does not
        // break its lines differently. A longest line of 120.4 gives 122, still capped by the 164
        // available.
        title.size.width = std::min(title.width(), std::ceil(widest) + 1);
    }
    // Centres the group between the view's left edge and the button. With widths 122, 10 and 90
    // before 280 the title starts at 29 and the logo at 161, ending at 251, so 29 points are free
    // on each side.
    title.origin.x = (right - (title.width() + gap + logo.width())) / 2;
    logo.origin.x = title.maxX() + gap;
    label.setFrame(title);
    titleImageView()->setFrame(logo);
}

void DXShareViewController_iPhone::didClose() {
    DXShareViewController::didClose();
    // The delegate is held weakly and may be gone; then only the keyboard is put away and nobody
    // dismisses the screen.
    if (auto d = delegate()) d->shareViewControllerDidClose();
}

void DXShareViewController_iPhone::keyboardWillShown(const base::Notification& notification) {
    const gfx::Rect begin =
        ui::Keyboard::rectFromUserInfo(notification.userInfo[ui::Keyboard::kFrameBeginUserInfoKey]);
    gfx::Rect frame = textView()->frame();
    // Rests the text view's lower edge on the keyboard's top. In a view 568 high with a keyboard
    // of 216 and a text view of 100, y becomes 252 and the lower edge 352, which is 568 - 216.
    // Only the height of the keyboard's starting frame is used, not its position.
    frame.origin.y = view()->frame().height() - begin.height() - frame.height();
    auto root = view();
    auto textView = this->textView();
    animateTextViewTo(frame, [root, textView] { root->bringSubviewToFront(textView); });
}

// Tablet

std::shared_ptr<DXShareViewController_iPad> DXShareViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<DXShareViewController_iPad>(nibName);
}

DXShareViewController_iPad::DXShareViewController_iPad(const std::string& nibName)
    : DXShareViewController(nibName) {}

void DXShareViewController_iPad::bindOutlets(ui::OutletBinder& binder) {
    DXShareViewController::bindOutlets(binder);
    binder.outlet("contentView", contentView_);
    binder.outlet("backgroundView", backgroundView_, false);
}

void DXShareViewController_iPad::viewDidLoad() {
    DXShareViewController::viewDidLoad();
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    view()->setBackgroundColor(gfx::Color::clear());
    // Replaces the base placement, which was relative to the top band, with one relative to
    // contentView_. For a content width of 540, a title of 200 and a logo of 60, the title starts
    // at 140 and the logo, 5 points after it, at 345. Vertically the title is centred in the space
    // above the add-photo button.
    gfx::Rect title = titleLabel()->frame();
    const gfx::Rect logo = titleImageView()->frame();
    title.origin.x = (contentView_->frame().width() - logo.width() - title.width()) / 2;
    title.origin.y = (addPhotoButton()->frame().origin.y - title.height()) / 2;
    titleLabel()->setFrame(title);
    titleLabel()->setBackgroundColor(gfx::Color::clear());
    // Takes the colour the base method gave the Facebook toggle in its off state. It is read once,
    // so the title does not follow later changes of the toggle.
    titleLabel()->setTextColor(shareOnFacebookButton()->backgroundColor().value_or(gfx::Color()));
    // The same font choice the base method makes on a tablet, so the title size measured there
    // still fits the frame set above.
    titleLabel()->setFont(UIFontMyFont::HelveticaNeue(20).value_or(gfx::Font::systemFont(20)));
    titleImageView()->setFrame(
        {title.origin.x + title.width() + 5, title.origin.y + 2, logo.width(), logo.height()});
    // The stacking is set again within contentView_: the button goes to the back, and the label
    // and icon come forward so that the button's background does not cover them.
    contentView_->sendSubviewToBack(addPhotoButton());
    contentView_->bringSubviewToFront(addPhotoLabel());
    contentView_->bringSubviewToFront(addPhotoImageView());
}

void DXShareViewController_iPad::didClose() {
    DXShareViewController::didClose();
    auto host = popupHost_.lock();
    // The explicit host wins, and the delegate is used only when it is itself a view controller.
    // With neither, the keyboard is put away and the popup stays up.
    if (!host) host = std::dynamic_pointer_cast<ui::ViewController>(delegate());
    if (!host) return;
    ui::PopupPresenter::dismissPopupViewController(host, ui::PopupAnimation::Fade);
}

void DXShareViewController_iPad::keyboardWillShown(const base::Notification& notification) {
    const gfx::Rect begin =
        ui::Keyboard::rectFromUserInfo(notification.userInfo[ui::Keyboard::kFrameBeginUserInfoKey]);
    // From system version 8.0 the keyboard's height is the lift; below it, the width less 30 is.
    // With content 600 high and a text view of 100, a height of 352 gives y = 148, while a width
    // of 352 on an older system gives 600 - 322 - 100 = 178.
    const double offset =
        ui::Device::current().systemVersionNumber() >= 8.0 ? begin.height() : begin.width() - 30;
    contentView_->bringSubviewToFront(textView());
    textView()->setBackgroundColor(gfx::Color::white());
    gfx::Rect frame = textView()->frame();
    frame.origin.y = contentView_->frame().height() - offset - frame.height();
    animateTextViewTo(frame);
}

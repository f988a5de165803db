/*
 * Shows a photo with a comment field and two network toggles, uploads it as a JPEG and hands it to
 * the chosen networks once the upload succeeds. The constructor restores the toggles, viewDidLoad
 * builds the views, and separate layouts place them for the phone and for the tablet's two
 * orientations. Keyboard notifications, observed only while the screen is up, rerun the phone
 * layout or move the tablet's share button. A tap on share runs onShareTap, then uploadDidEnd and
 * crossPost, which reads the toggles as they stand at that moment.
 */
#include "social/screens/QVSSharePhotoViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "qv/QVEventsLogger.h"
#include "qv/QVFacebook.h"
#include "qv/QVTwitter.h"
#include "social/core/QVFacebookSocial.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSStyleRenderer.h"

namespace {

constexpr const char* kPublishActions = "publish_actions";
constexpr const char* kPublishStream = "publish_stream";
// In the Twitter wrapper's own strings table.
constexpr const char* kTwitterAccountErrorKey = "Twitter_AccountError";
const gfx::Color kPlaceholderColor = gfx::Color::whiteLevel(0.667);

bool sharePhotoOnPad() {
    return ui::Device::current().isPad();
}

// Either permission is enough. The constructor and fbTapped both ask here, so a saved choice alone
// cannot turn Facebook sharing on.
bool hasPublishPermission() {
    auto facebook = QVFacebook::defaultFacebook();
    return facebook->isAuthorizedWithPermission(std::string(kPublishActions)) ||
           facebook->isAuthorizedWithPermission(std::string(kPublishStream));
}

// A notification without a duration gives 0, which animateIf takes as "apply at once".
double sharePhotoKeyboardDuration(const base::Notification& note) {
    const base::Value* value = note.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey);
    return value ? value->doubleValue() : 0;
}

void animateIf(double duration, const std::function<void()>& changes) {
    if (duration > 0) return ui::View::animate(duration, changes);
    changes();
}

}  // namespace

// Members are initialised in the order the class declares them, so image_ is already set when
// photoView_ is built from it; the parameter has been moved from by then.
QVSSharePhotoViewController::QVSSharePhotoViewController(std::shared_ptr<gfx::Image> image)
    : image_(std::move(image)),
      photoView_(std::make_shared<ui::ImageView>(image_)),
      commentPlaceholder_(
          QVSLocalizer::localizer()->localizedStringWithKey("_loc:PhotoCommentPlaceholder")) {
    // A saved choice counts only while the network can still be used: a stored true without a
    // Twitter account starts as off, and the next share stores that off unless the user turns it
    // on again.
    auto defaults = base::UserDefaults::standard();
    isTwitterSharing_ = QVTwitter::isEnabled() && defaults->boolValue(kTwitterSharingKey);
    isFBSharing_ = hasPublishPermission() && defaults->boolValue(kFBSharingKey);
}

void QVSSharePhotoViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSViewController::viewDidLoad();
    auto root = view();
    if (sharePhotoOnPad()) {
        // Only a first frame: the tablet layouts size the photo again. The tablet gets no top bar,
        // and so no close button from here.
        photoView_->setFrame({0, 0, 612, 612});
    } else {
        buildTopBar();
        // The top of 50 is the bar's height, and it lasts: layoutPhone reads it back from this
        // frame and changes only the photo's side and x.
        photoView_->setFrame({0, 50, 320, 320});
    }
    root->addSubview(photoView_);

    commentView_ = std::make_shared<ui::TextView>();
    commentView_->setBackgroundColor(gfx::Color::white());
    commentView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                      ui::Autoresizing::FlexibleHeight);
    commentView_->setFont(
        gfx::Font::named("HelveticaNeue-Light", 17).value_or(gfx::Font::systemFont(17)));
    // The placeholder is ordinary text in the view, told from the user's by the tag alone. Colour,
    // text and tag must change together, as the two editing callbacks do; with a wrong tag
    // comment() would drop typed text or the first edit would erase it.
    commentView_->setTextColor(kPlaceholderColor);
    commentView_->setText(commentPlaceholder_);
    commentView_->setTag(kPlaceholderTag);
    commentView_->setTextContainerInset({10, 10, 10, 10});
    commentView_->setOutletName("commentView");
    commentView_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    commentView_->setAutocapitalizationType(ui::TextAutocapitalizationType::Sentences);
    // shared_from_this() points to a base that is not a TextViewDelegate, so the cast has to cross
    // to the other base at run time.
    commentView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(shared_from_this()));
    root->addSubview(commentView_);

    buildToggles();
    shareButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kShareButtonClass);
    shareButton_->setTitle(base::text::uppercase(localizedStringWithKey("_loc:ButtonShare")));
    shareButton_->setOutletName("shareButton");
    // onShareTap takes no sender, so a small lambda drops it; the weak binding avoids a cycle
    // through the button the screen owns.
    shareButton_->addTarget(
        shared_from_this(),
        base::bindWeak(this, [](QVSSharePhotoViewController& self,
                                const std::shared_ptr<ui::Control>&) { self.onShareTap(); }),
        ui::ControlEvent::TouchUpInside);
    root->addSubview(shareButton_);
}

void QVSSharePhotoViewController::buildTopBar() {
    auto bar = std::make_shared<ui::View>(gfx::Rect{0, 0, view()->bounds().width(), 50});
    bar->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    auto close = QVSStyleRenderer::buildCustomButtonWithClass(kCloseButtonClass);
    auto image = close->imageForState(ui::ControlState::Normal);
    // As wide as the style's image plus 18: an image 22 points wide gives 40, no image gives 18.
    // With y at 20 and a height of 30 the button ends at the bar's lower edge, 50.
    close->setFrame({0, 20, (image ? image->size().width : 0) + 18, 30});
    close->setOutletName("closeButton");
    close->addTarget(shared_from_this(),
                     base::bindWeak(this, &QVSSharePhotoViewController::onClose),
                     ui::ControlEvent::TouchUpInside);
    bar->addSubview(close);
    view()->addSubview(bar);
}

void QVSSharePhotoViewController::buildToggles() {
    underSocial_ = std::make_shared<ui::View>();
    underSocial_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    // The toggles differ only in the values passed here. They are children of underSocial_, so the
    // layouts give their frames relative to that row, not to the screen; the row itself has no
    // frame until a layout runs.
    auto toggle =
        [this](const char* styleClass, const char* titleKey, bool selected, const char* outlet,
               void (QVSSharePhotoViewController::*action)(const std::shared_ptr<ui::Control>&)) {
            auto button = QVSStyleRenderer::buildCustomButtonWithClass(styleClass);
            button->setTitle(localizedStringWithKey(titleKey));
            button->setSelected(selected);
            button->setOutletName(outlet);
            button->addTarget(shared_from_this(), base::bindWeak(this, action),
                              ui::ControlEvent::TouchUpInside);
            underSocial_->addSubview(button);
            return button;
        };
    facebookButton_ = toggle(kFacebookButtonClass, "_loc:ShareFacebook", isFBSharing_,
                             "facebookButton", &QVSSharePhotoViewController::fbTapped);
    twitterButton_ = toggle(kTwitterButtonClass, "_loc:ShareTwitter", isTwitterSharing_,
                            "twitterButton", &QVSSharePhotoViewController::twitterTapped);
    view()->addSubview(underSocial_);
}

void QVSSharePhotoViewController::viewWillAppear(bool animated) {
    QVSViewController::viewWillAppear(animated);
    auto& center = base::NotificationCenter::defaultCenter();
    // Each observer lasts as long as its subscription, so the result must be kept in a member.
    keyboardShowObserver_ =
        center.addObserver(ui::Keyboard::kWillShowNotification,
                           base::bindWeak(this, &QVSSharePhotoViewController::keyboardWillShow));
    keyboardHideObserver_ =
        center.addObserver(ui::Keyboard::kWillHideNotification,
                           base::bindWeak(this, &QVSSharePhotoViewController::keyboardWillHide));
}

void QVSSharePhotoViewController::viewWillDisappear(bool animated) {
    QVSViewController::viewWillDisappear(animated);
    // An empty subscription ends the old one, so a keyboard raised for another screen does not
    // move these views.
    keyboardShowObserver_ = {};
    keyboardHideObserver_ = {};
}

void QVSSharePhotoViewController::layoutPortrait() {
    QVSViewController::layoutPortrait();
    // shareButton_ is the last view viewDidLoad creates, so once it is set the photo, comment and
    // toggles exist too. The other layout and keyboard methods rely on the same check.
    if (!shareButton_) return;
    if (sharePhotoOnPad()) return layoutPadPortrait();
    layoutPhone();
}

void QVSSharePhotoViewController::layoutLandscape() {
    QVSViewController::layoutLandscape();
    // The phone has no landscape arrangement; its frames stay as the last phone layout left them.
    if (!shareButton_ || !sharePhotoOnPad()) return;
    layoutPadLandscape();
}

// Works from the bottom up and depends on the view's size and the keyboard, not on the previous
// layout, so it can be repeated freely. With a 320 by 568 view and a button 50 high, the button
// starts at 518, the row at 474, the photo keeps its 320 points and the comment gets 370 to 474. A
// keyboard of 216 moves these to 302 and 258, and the photo shrinks to 258 - 60 - 50 = 148.
void QVSSharePhotoViewController::layoutPhone(double keyboard) {
    const gfx::Size size = view()->bounds().size;
    const double h = shareButton_->frame().height();
    shareButton_->setFrame({0, std::max(0.0, size.height - keyboard) - h, size.width, h});
    // The toggles' row sits above the share button, the comment fills what is left; on a short
    // screen the photo gives way so that the comment keeps room for its text.
    const double rowTop = shareButton_->frame().minY() - 44;
    const double top = photoView_->frame().minY();
    // The lower bound of 0 matters when less than the comment's height is left: the photo vanishes
    // first, then the comment shrinks.
    const double side =
        std::clamp(rowTop - kPhoneCommentHeight - top, 0.0, std::min(320.0, size.width));
    photoView_->setFrame({std::trunc((size.width - side) / 2), top, side, side});
    const gfx::Rect photo = photoView_->frame();
    underSocial_->setFrame({0, rowTop, size.width, 44});
    // The second toggle takes the remainder, so an odd width leaves no gap: 375 splits into 187
    // and 188.
    const double half = std::trunc(size.width / 2);
    facebookButton_->setFrame({0, 0, half, 44});
    twitterButton_->setFrame({half, 0, size.width - half, 44});
    commentView_->setFrame(
        {0, photo.maxY(), view()->frame().width(), std::max(0.0, rowTop - photo.maxY())});
}

void QVSSharePhotoViewController::layoutPadPortrait() {
    const gfx::Size size = view()->bounds().size;
    const double h = shareButton_->frame().height();
    // The square photo as wide as the panel lets it be, at most its 612 points.
    const double side = std::min(612.0, size.width);
    photoView_->setFrame({0, 0, side, side});
    // From here the views stack downwards: a photo of 612 puts the comment at 612 to 769 and the
    // toggles' row at 769 to 813. The share button is instead pinned to the bottom edge.
    const gfx::Rect photo = photoView_->frame();
    commentView_->setFrame({9, photo.maxY(), size.width - 18, 157});
    commentView_->setTextContainerInset({45, 75, 0, 75});
    underSocial_->setFrame({0, commentView_->frame().maxY(), size.width, 44});
    const double toggleWidth = std::trunc((size.width - 100) / 2);
    facebookButton_->setFrame({90, 0, toggleWidth, 44});
    twitterButton_->setFrame({std::trunc(size.width / 2), 0, toggleWidth, 44});
    shareButton_->setFrame({0, size.height - h, size.width, h});
}

void QVSSharePhotoViewController::layoutPadLandscape() {
    const gfx::Size size = view()->bounds().size;
    const double h = shareButton_->frame().height();
    // The square photo as high as the panel lets it be, at most its 612 points.
    const double side = std::min(612.0, size.height);
    photoView_->setFrame({0, 0, side, side});
    const gfx::Rect photo = photoView_->frame();
    // The column to the right of the photo. In a 1024 by 768 view the photo takes 612 and leaves
    // 412; the comment is inset by 9 on both sides, from 621 to 1015.
    const double rest = size.width - photo.maxX();
    commentView_->setFrame({photo.maxX() + 9, 50, rest - 18, 150});
    commentView_->setTextContainerInset({10, 9, 0, 9});
    underSocial_->setFrame({photo.maxX(), commentView_->frame().maxY(), rest, 44});
    facebookButton_->setFrame({24, 0, (rest - 18) * 0.5, 44});
    // Ends where the comment view ends, inside its row.
    const double twitterX = std::trunc(rest / 2) + 15;
    twitterButton_->setFrame(
        {twitterX, 0, std::max(0.0, std::min((rest - 18) * 0.5, rest - 9 - twitterX)), 44});
    shareButton_->setFrame({photo.maxX(), size.height - h, rest, h});
}

// Goes by the view's own shape, not the device's; a square counts as portrait. The view must be
// loaded, since the pointer is used unchecked; keyboardWillShow makes sure of that through
// shareButton_.
bool QVSSharePhotoViewController::isLandscape() const {
    const gfx::Size size = viewIfLoaded()->bounds().size;
    return size.width > size.height;
}

void QVSSharePhotoViewController::keyboardWillShow(const base::Notification& note) {
    if (!shareButton_) return;
    const double duration = sharePhotoKeyboardDuration(note);
    if (sharePhotoOnPad()) {
        // In portrait the tablet's views stay where they are.
        if (!isLandscape()) return;
        // The sheet has moved as far as the comment needs; the photo, the comment and the toggles
        // stay where they are in it and the share button rises above the keyboard, never over
        // the toggles' row.
        const base::Value* end = note.userInfo.find(ui::Keyboard::kFrameEndUserInfoKey);
        if (!end) return;
        // Converted into this view's coordinates first, as it is compared with frames in them.
        const gfx::Rect keyboard =
            view()->convertRectFromView(ui::Keyboard::rectFromUserInfo(*end), nullptr);
        gfx::Rect share = shareButton_->frame();
        // With a view 612 high, a button of 50 and a row ending at 244, a keyboard top at 400 puts
        // the button at 350. A top at 250 would give 200, so the row's 244 wins; a keyboard wholly
        // below the view leaves the button at the bottom, 562.
        share.origin.y =
            std::max(underSocial_->frame().maxY(),
                     std::min(view()->bounds().height(), keyboard.minY()) - share.height());
        ui::View::animate(duration, [this, share] { shareButton_->setFrame(share); });
        return;
    }
    // The phone uses only the keyboard's height, so the frame it starts from serves as well as the
    // one it ends at.
    const base::Value* begin = note.userInfo.find(ui::Keyboard::kFrameBeginUserInfoKey);
    if (!begin) return;
    const gfx::Rect keyboard =
        view()->convertRectFromView(ui::Keyboard::rectFromUserInfo(*begin), nullptr);
    // The share button, the toggles and the comment above the keyboard, the photo smaller: the
    // close button stays where it is.
    if (shareButton_->frame().maxY() <= view()->bounds().height() - keyboard.height()) return;
    // Reached only while the keyboard would cover the button. After a layout for 216 points in a
    // 568 view the button ends at 352, so a repeated notification stops above, while a keyboard of
    // 253 leaves 315 and lays out again.
    const double height = keyboard.height();
    animateIf(duration, [this, height] { layoutPhone(height); });
}

void QVSSharePhotoViewController::keyboardWillHide(const base::Notification& note) {
    if (!shareButton_) return;
    const double duration = sharePhotoKeyboardDuration(note);
    // The phone lays everything out again for the full height, which lets the photo grow back.
    if (!sharePhotoOnPad()) {
        animateIf(duration, [this] { layoutPhone(); });
        return;
    }
    // Only the share button was moved on the tablet, so only it returns; in portrait it is already
    // there.
    ui::View::animate(duration, [this] {
        gfx::Rect share = shareButton_->frame();
        share.origin.y = view()->bounds().height() - share.height();
        shareButton_->setFrame(share);
    });
}

bool QVSSharePhotoViewController::textViewShouldBeginEditing(ui::TextView& view) {
    // Clears the field only on the first edit; text the user left there earlier is kept.
    if (view.tag() == kPlaceholderTag) {
        view.setText("");
        view.setTextColor(gfx::Color::black());
        view.setTag(kUserTextTag);
    }
    return true;
}

void QVSSharePhotoViewController::textViewDidEndEditing(ui::TextView& view) {
    // Text of spaces alone is not empty, so it stays as the user's and comment() discards it
    // later.
    if (!view.text().empty()) return;
    view.setText(commentPlaceholder_);
    view.setTextColor(kPlaceholderColor);
    view.setTag(kPlaceholderTag);
}

std::optional<std::string> QVSSharePhotoViewController::comment() const {
    if (!commentView_ || commentView_->tag() == kPlaceholderTag) return std::nullopt;
    // Trimmed before the cut, so spaces at the start do not use up the limit. Text equal to the
    // placeholder counts as no comment even if the user typed it.
    std::string text = base::text::trim(commentView_->text());
    if (text.empty() || text == commentPlaceholder_) return std::nullopt;
    return base::text::utf16Prefix(text, kMaxCommentLength);
}

void QVSSharePhotoViewController::onClose(const std::shared_ptr<ui::Control>&) {
    dismissViewControllerAnimated(true);
}

void QVSSharePhotoViewController::fbTapped(const std::shared_ptr<ui::Control>&) {
    onTap();
    // Only turning the toggle on needs permission. In that case the flag and the button stay off
    // until the authorisation answers; the weak binding lets the answer go unused if the screen is
    // gone by then.
    if (!isFBSharing_ && !hasPublishPermission()) {
        QVFacebook::defaultFacebook()->authorizeForPublishAndAllowUI(
            true, base::bindWeak(this, [](QVSSharePhotoViewController& self,
                                          const std::optional<base::Error>& error) {
                if (error) {
                    std::make_shared<ui::AlertView>(
                        self.localizedStringWithKey("_loc:AlertTitleError"), "", nullptr,
                        self.localizedStringWithKey("_loc:ButtonCancel"),
                        std::vector<std::string>{})
                        ->show();
                    return;
                }
                // The lack of an error is not taken as consent: the permission is checked again.
                // Setting true, rather than flipping, keeps a second answer from turning sharing
                // off.
                if (hasPublishPermission()) self.setFBSharing(true);
            }));
        return;
    }
    setFBSharing(!isFBSharing_);
}

// Keeps the flag and the button's look in step; before viewDidLoad there is no button and only the
// flag changes.
void QVSSharePhotoViewController::setFBSharing(bool on) {
    isFBSharing_ = on;
    if (facebookButton_) facebookButton_->setSelected(on);
}

void QVSSharePhotoViewController::twitterTapped(const std::shared_ptr<ui::Control>&) {
    onTap();
    // As with Facebook, turning off is always possible; turning on without an account shows the
    // wrapper's own message and changes nothing.
    if (!isTwitterSharing_ && !QVTwitter::isEnabled()) {
        std::make_shared<ui::AlertView>("",
                                        base::Bundle::main()->localizedStringForKey(
                                            kTwitterAccountErrorKey, "", QVTwitter::kStringsTable),
                                        nullptr, localizedStringWithKey("_loc:ButtonOK"),
                                        std::vector<std::string>{})
            ->show();
        return;
    }
    isTwitterSharing_ = !isTwitterSharing_;
    twitterButton_->setSelected(isTwitterSharing_);
}

void QVSSharePhotoViewController::onShareTap() {
    BASE_DCHECK_MAIN_THREAD();
    // The disabled button doubles as the "share in progress" mark, so a second tap cannot start
    // another upload. Failed encoding and uploadDidEnd enable it again.
    if (!shareButton_->isEnabled()) return;
    shareButton_->setEnabled(false);
    // The choices are stored at share time, not at each tap, so closing the screen without sharing
    // leaves the stored ones alone.
    auto defaults = base::UserDefaults::standard();
    (void)defaults->set(kTwitterSharingKey, base::Value(isTwitterSharing_));
    (void)defaults->set(kFBSharingKey, base::Value(isFBSharing_));
    // A missing image and a failed encoding both end in the branch below.
    std::optional<base::Data> jpeg = image_ ? image_->jpegData(kJpegQuality) : std::nullopt;
    if (!jpeg) {
        // The screen stays, with the picture and the comment, rather than close on nothing.
        LOG_WARNING("social: the photo to share cannot be encoded");
        shareButton_->setEnabled(true);
        std::make_shared<ui::AlertView>(localizedStringWithKey("_loc:AlertTitleError"),
                                        localizedStringWithKey(kNotEncodedMessageKey), nullptr,
                                        localizedStringWithKey("_loc:ButtonOK"),
                                        std::vector<std::string>{})
            ->show();
        return;
    }
    // Read once, so the upload and the cross-posts carry the same text; without a comment the
    // upload gets none and the posts an empty string.
    const std::optional<std::string> text = comment();
    // The upload's completion keeps the screen until the upload ends.
    auto self = std::static_pointer_cast<QVSSharePhotoViewController>(shared_from_this());
    QVSPhoto::uploadWithData(
        *jpeg, text,
        [self, message = text.value_or("")](const std::optional<base::Error>& error,
                                            const std::string& uniqueName) {
            self->uploadDidEnd(error, uniqueName, message);
        });
    // onCompletion_ goes with the dismissal, so it does not tell whether the upload succeeded.
    dismissViewControllerAnimated(true, onCompletion_);
}

void QVSSharePhotoViewController::uploadDidEnd(const std::optional<base::Error>& error,
                                               const std::string& uniqueName,
                                               const std::string& message) {
    // A name is required as well as no error, since the Facebook post is built from it.
    if (!error && !uniqueName.empty()) crossPost(uniqueName, message);
    if (shareButton_) shareButton_->setEnabled(true);
}

std::string QVSSharePhotoViewController::shareLabel(bool facebook, bool twitter) {
    // Both give "Twitter Facebook"; Twitter alone gives "Twitter " with its trailing space, which
    // reports that match on the label must expect.
    std::string label = facebook ? "Facebook" : "";
    if (twitter) label = "Twitter " + label;
    return label.empty() ? "none" : label;
}

void QVSSharePhotoViewController::crossPost(const std::string& uniqueName,
                                            const std::string& message) {
    auto logger = QVEventsLogger::logger();
    logger->logEvent("Add photo", kEventCategory, "Add photo", "1", gaValue_);
    // The library's Facebook post publishes nothing: the screen has closed, so nothing may
    // ask the user anything now, and a host that wants the post publishes it itself.
    if (isFBSharing_)
        QVFacebookSocial::publishPostWithImageId(*QVFacebook::defaultFacebook(), uniqueName + "_3",
                                                 QVSUser::currentUser().name(), message, true);
    // Twitter gets the image itself, not the JPEG that was uploaded.
    if (isTwitterSharing_ && image_) QVTwitter::defaultTwitter()->postImage(*image_, message);
    // The label records which toggles were on, not whether the posts went through.
    logger->logEvent("Share photo", kEventCategory, "Share photo",
                     shareLabel(isFBSharing_, isTwitterSharing_), 0);
    if (auto tracker = QVSAppManager::manager()->tracker()) tracker->trackPhoto();
    base::Dictionary info{{kQVSUpdatedObjectTypeKey, "photo-added"}};
    // Added only when the user's id is known, so observers must cope without "userId".
    if (auto id = QVSUser::currentUser().userId()) info["userId"] = *id;
    base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, nullptr,
                                                   base::Value(std::move(info)));
}

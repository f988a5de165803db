/*
 * Offers a one-tap login to the user who was last logged in, with photo and greeting. The login
 * button takes the e-mail from the shared store, looks for one of this application's kept sessions
 * with that e-mail and a password, and authorizes with its key; without one it opens the e-mail
 * form. The other button replaces the whole stack with the default login screen. The views are
 * built once in viewDidLoad, and layoutViews then stacks them again after each change of
 * orientation or photo.
 */
#include "social/screens/QVSLastUserLoginViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "qv/UIViewAdditions.h"
#include "social/core/QVSAppManager.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSDefaultLoginViewController.h"
#include "social/screens/QVSLoginEmailViewController.h"
#include "social/screens/QVSLoginLayout.h"

void QVSLastUserLoginViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSLoginViewController::viewDidLoad();
    userImage_ = std::make_shared<ui::ImageView>();
    contentView()->addSubview(userImage_);
    updateProfileImage();
    greetingLabel_ = QVSStyleRenderer::buildLabelWithClass(kGreetingClass);
    // Without a kept name the greeting names nobody.
    const auto name = base::text::trim(userInfo_.name);
    // The name is trimmed first, so one made of spaces gets the plain greeting as well.
    greetingLabel_->setText(
        name.empty()
            ? localizedStringWithKey("_loc:ProfileGreeting")
            : base::text::format(localizedStringWithKey("_loc:ProfileUserGreeting"), {name}));
    contentView()->addSubview(greetingLabel_);
    descriptionLabel_ = QVSStyleRenderer::buildLabelWithClass(kDescriptionClass);
    descriptionLabel_->setText(localizedStringWithKey("_loc:ProfileLoginLastUser"));
    contentView()->addSubview(descriptionLabel_);
    loginButton_ = qvslogin::addStyledButton(*this, kLoginButtonClass, "_loc:ButtonLogin",
                                             &QVSLastUserLoginViewController::onLoginButton);
    loginButton_->setOutletName("loginButton");
    notYouButton_ = qvslogin::addStyledButton(*this, kNotYouButtonClass, "_loc:ProfileNotYou",
                                              &QVSLastUserLoginViewController::onNotYouButton);
    // Only a missing local photo is fetched. The reply does not carry the image:
    // updateProfileImage looks for the local file again, and the layout is repeated because the
    // views below hang from the photo's bottom edge.
    if (!userImage_->image() && !userInfo_.photoUrl.empty()) {
        QVSAppManager::manager()->loadImageWithUrl(
            userInfo_.photoUrl, base::bindWeak(this, [](QVSLastUserLoginViewController& self,
                                                        const std::optional<base::Error>&) {
                self.updateProfileImage();
                self.layoutViews();
            }));
    }
    layoutViews();
}

void QVSLastUserLoginViewController::updateProfileImage() {
    // Without a local file the present image stays as it is; the style is applied either way.
    if (auto path = userInfo_.localPhotoPath()) userImage_->setImage(gfx::Image::fromFile(*path));
    userImage_->setStyleClass(kUserImageClass);
    ui::Stylesheet::shared().apply(*userImage_, kUserImageClass);
}

void QVSLastUserLoginViewController::layoutPortrait() {
    QVSLoginViewController::layoutPortrait();
    layoutViews();
}

void QVSLastUserLoginViewController::layoutLandscape() {
    QVSLoginViewController::layoutLandscape();
    layoutViews();
}

void QVSLastUserLoginViewController::layoutViews() {
    // The orientation methods may run before viewDidLoad has built the views. Only the photo is
    // tested, though it is the first one made, so no layout may run between its creation and that
    // of the last button.
    if (!userImage_) return;
    using qvslogin::placeCentred;
    auto area = contentView()->bounds().size;
    double W = area.width;
    bool pad = ui::Device::current().isPad();
    // On a tablet 580 points are set aside for the content and half the rest goes above it, cut to
    // whole points: a height of 1001 leaves 421 and gives 210.
    placeCentred(*userImage_, W, pad ? std::trunc(std::trunc(area.height - 580) / 2) : 30);
    greetingLabel_->setFrame({{0, userImage_->frame().maxY() + (pad ? 20 : 30)}, {W, 100}});
    // Each view starts at the bottom edge of the one before, so a label must get its final size
    // before the next is placed.
    UIViewAdditions::adjustFrameSize(*greetingLabel_);
    descriptionLabel_->setFrame({{0, greetingLabel_->frame().maxY()}, {W, 100}});
    UIViewAdditions::adjustFrameSize(*descriptionLabel_);
    placeCentred(*loginButton_, W, descriptionLabel_->frame().maxY() + (pad ? 70 : 25));
    // On phones this button is tied to the bottom edge and not to the login button: in an area 568
    // high, a button 40 high starts at 478.
    placeCentred(*notYouButton_, W,
                 pad ? loginButton_->frame().maxY() + 150
                     : area.height - notYouButton_->frame().size.height - 50);
}

std::optional<std::string> QVSLastUserLoginViewController::keptSessionKeyForEmail(
    const std::string& email) {
    // An empty address would otherwise match a kept session that has no e-mail.
    if (email.empty()) return std::nullopt;
    auto recent = base::UserDefaults::standard()->arrayForKey(QVSSession::kRecentUsersKey);
    if (!recent) return std::nullopt;
    std::string wanted = base::text::lowercase(email);
    // Searched from the back, so of two sessions with the same e-mail the later entry wins. One
    // without a password is passed over and the search goes on.
    for (auto it = recent->rbegin(); it != recent->rend(); ++it) {
        std::string key = it->stringValue();
        if (key.empty()) continue;
        auto kept = QVSSession::sessionWithSecureStoreKey(key);
        if (base::text::lowercase(kept.email) == wanted && !kept.password.empty()) return key;
    }
    return std::nullopt;
}

void QVSLastUserLoginViewController::onLoginButton(const std::shared_ptr<ui::Control>&) {
    BASE_DCHECK_MAIN_THREAD();
    // The shared item holds the e-mail only: the password is this application's own, kept with
    // its session of that e-mail.
    QVSSession shared;
    shared.loadFromSharedSecureStore();
    auto key = keptSessionKeyForEmail(shared.email);
    if (!key) {
        openEmailForm(shared.email);
        return;
    }
    setWaiting(true);
    // The callback holds the screen strongly, unlike the photo's, so that the waiting state and
    // the login are brought to an end even if the screen is closed meanwhile.
    auto self = std::static_pointer_cast<QVSLastUserLoginViewController>(shared_from_this());
    QVSAppManager::manager()->authorizeWithSecureStoreKey(
        *key, [self](const std::optional<base::Error>& error) { self->loginDidEnd(error); });
}

void QVSLastUserLoginViewController::loginDidEnd(const std::optional<base::Error>& error) {
    setWaiting(false);
    if (error)
        QVSAppManager::manager()->proccessNetworkError(*error, true);
    else
        finishLogin();
    // Runs after success and failure alike; the empty or filled error tells the two apart.
    trackAuthWithType(kAuthKeychain, error);
}

void QVSLastUserLoginViewController::openEmailForm(const std::string& email) {
    auto form = std::make_shared<QVSLoginEmailViewController>();
    form->setDelegate(delegate());
    form->setEmail(email);
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

void QVSLastUserLoginViewController::onNotYouButton(const std::shared_ptr<ui::Control>&) {
    auto start = std::make_shared<QVSDefaultLoginViewController>();
    start->setDelegate(delegate());
    auto left = navigationItem()->leftBarButtonItem();
    // Null if there is no left item or its custom view is not a button; the new screen then gets
    // no left button.
    auto button = left ? std::dynamic_pointer_cast<ui::Button>(left->customView()) : nullptr;
    if (button) {
        start->addLeftBarButtonWithTitle(
            button->titleForState(ui::ControlState::Normal).value_or(""),
            QVSocialFlow::kLoginCancelStyle);
    }
    // Replaces the stack where openEmailForm pushes, so there is no way back to this screen; that
    // is why the left button's title and the delegate are carried over by hand.
    if (auto nav = navigationController()) nav->setViewControllers({start}, true);
}

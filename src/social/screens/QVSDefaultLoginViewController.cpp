/*
 * Builds and lays out the login screen and answers its buttons. viewDidLoad creates the logo and
 * four buttons once, and layoutViews then positions them, first from viewDidLoad and again after
 * either orientation callback of the base class. The e-mail and register buttons push a form that
 * reports to this screen's own delegate, the terms button opens a web address, and the Facebook
 * button starts the base class's sign-in. That last path shares startLoginDate_:
 * startLoginWithFacebook stores it and trackAuthWithType reads it to report how long a successful
 * sign-in took.
 */
#include "social/screens/QVSDefaultLoginViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSocialConfiguration.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSLoginEmailViewController.h"
#include "social/screens/QVSLoginLayout.h"

namespace {

constexpr int kRegisterMode = 0;

// A title wider than its room at the size it is drawn runs on to more lines.
bool titleWraps(const ui::Button& button) {
    // Both sets of insets come off the width, because the title is drawn inside them. With bounds
    // 145 wide and insets totalling 20, the room is 125, so a title measured at 130 wraps and one
    // at exactly 125 does not.
    const double room =
        button.bounds().inset(button.contentEdgeInsets()).inset(button.titleEdgeInsets()).width();
    return gfx::measure(button.currentTitle(), button.titleFont()).width > room;
}

}  // namespace

void QVSDefaultLoginViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSLoginViewController::viewDidLoad();
    logoView_ = QVSStyleRenderer::buildImageViewWithClass(kLogoClass);
    contentView()->addSubview(logoView_);
    termsButton_ = qvslogin::addStyledButton(*this, kTermsButtonClass, kTermsTitleKey,
                                             &QVSDefaultLoginViewController::onTermsButton);
    facebookButton_ = qvslogin::addStyledButton(*this, kFacebookButtonClass, kFacebookTitleKey,
                                                &QVSDefaultLoginViewController::onFacebookButton);
    registerButton_ = qvslogin::addStyledButton(*this, kRegisterButtonClass, kRegisterTitleKey,
                                                &QVSDefaultLoginViewController::onRegisterButton);
    loginEmailButton_ =
        qvslogin::addStyledButton(*this, kLoginEmailButtonClass, kLoginEmailTitleKey,
                                  &QVSDefaultLoginViewController::onLoginEmailButton);
    // Word wrapping lets a long translation break between words once layoutViews lifts the line
    // limit on phones.
    for (const auto& button : {registerButton_, loginEmailButton_})
        button->titleLabel()->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    layoutViews();
}

void QVSDefaultLoginViewController::layoutPortrait() {
    QVSLoginViewController::layoutPortrait();
    layoutViews();
}

void QVSDefaultLoginViewController::layoutLandscape() {
    QVSLoginViewController::layoutLandscape();
    layoutViews();
}

void QVSDefaultLoginViewController::layoutViews() {
    // The layout callbacks may arrive before viewDidLoad has made the views. The logo stands for
    // all five of them here, so nothing may trigger a layout between its creation and that of the
    // last button.
    if (!logoView_) return;
    using qvslogin::place;
    using qvslogin::placeCentred;
    auto area = contentView()->bounds().size;
    double W = area.width;
    double H = area.height;
    if (ui::Device::current().isPad()) {
        // Stacked in the middle: a longer translation widens both buttons alike.
        double width = 0;
        // Starts from the widths the buttons have now and takes the larger result, so fitting
        // widths of 200 and 240 give both buttons 240.
        for (const auto& button : {registerButton_, loginEmailButton_})
            width = std::max(width, button->widthFittingTitle(button->frame().width()));
        for (const auto& button : {registerButton_, loginEmailButton_}) {
            auto frame = button->frame();
            frame.size.width = width;
            button->setFrame(frame);
        }
        // The views hang from one another: the Facebook button is placed from the logo's bottom
        // edge, register from Facebook's and e-mail from register's, so this order must stay.
        // Truncation keeps the logo on a whole point: a height of 1023 leaves 543, and half of
        // that, 271.5, becomes 271.
        placeCentred(*logoView_, W, std::trunc(std::trunc(H - 480) / 2));
        placeCentred(*facebookButton_, W, logoView_->frame().maxY() + 85);
        placeCentred(*registerButton_, W, facebookButton_->frame().maxY() + 115);
        placeCentred(*loginEmailButton_, W, registerButton_->frame().maxY() + 10);
        placeCentred(*termsButton_, W, H - termsButton_->frame().size.height - 20);
        return;
    }
    placeCentred(*logoView_, W, 70);
    placeCentred(*facebookButton_, W, logoView_->frame().maxY() + 60);
    // Measured up from the bottom edge: in an area 568 high, a button 44 high starts at 568 - 44 -
    // 60 = 464.
    place(*registerButton_, 15, H - registerButton_->frame().size.height - 60);
    place(*loginEmailButton_, W - loginEmailButton_->frame().size.width - 15,
          H - loginEmailButton_->frame().size.height - 60);
    placeCentred(*termsButton_, W, H - termsButton_->frame().size.height - 5);
    // Side by side at the bottom: a title that wraps runs downward from the top of its button;
    // one that fits a line (shrunk where its style lets it) stands in the middle.
    for (const auto& button : {registerButton_, loginEmailButton_}) {
        // Zero lifts the limit on the number of lines. The alignment is worked out again at each
        // phone layout because the room for the title follows the button's bounds.
        button->titleLabel()->setNumberOfLines(0);
        button->setContentVerticalAlignment(titleWraps(*button)
                                                ? ui::ContentVerticalAlignment::Top
                                                : ui::ContentVerticalAlignment::Center);
    }
}

std::string QVSDefaultLoginViewController::termsPageUrl() {
    // Host and language are read at each call, so a changed setting shows at the next tap.
    return "https://" + QVSocialConfiguration::socialHost() + "/" +
           base::text::format(kTermsPageFormat, QVSLocalizer::localizer()->language());
}

void QVSDefaultLoginViewController::onTermsButton(const std::shared_ptr<ui::Control>&) {
    (void)ui::Application::shared().openURL(termsPageUrl());
}

void QVSDefaultLoginViewController::onFacebookButton(const std::shared_ptr<ui::Control>&) {
    loginWithFacebook();
    startLoginWithFacebook();
}

void QVSDefaultLoginViewController::startLoginWithFacebook() {
    // A further call overwrites the date, so the duration counts from the latest start.
    startLoginDate_ = base::Clock::current()->now();
    if (auto tracker = QVSAppManager::manager()->tracker())
        tracker->trackStartRegistrationWithType(kAuthFacebook, trackPageTitle());
}

void QVSDefaultLoginViewController::trackAuthWithType(const std::string& type,
                                                      const std::optional<base::Error>& error) {
    // The base class hears of failures too; the registration event below is for successes alone.
    QVSLoginViewController::trackAuthWithType(type, error);
    if (error) return;
    auto tracker = QVSAppManager::manager()->tracker();
    if (!tracker) return;
    // Without a stored start the duration is reported as 0. Fractions are dropped, so 12.9 seconds
    // counts as 12.
    double seconds = startLoginDate_ ? base::Clock::current()->now() - *startLoginDate_ : 0;
    tracker->trackCompleteRegistrationWithType(
        kAuthFacebook, static_cast<std::int32_t>(std::trunc(seconds)), trackPageTitle());
}

void QVSDefaultLoginViewController::onLoginEmailButton(const std::shared_ptr<ui::Control>&) {
    auto form = std::make_shared<QVSLoginEmailViewController>();
    // The form gets this screen's delegate before it is shown, so whoever waits for the sign-in
    // hears from the form directly. Without a navigation controller the form is dropped again.
    form->setDelegate(delegate());
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

void QVSDefaultLoginViewController::onRegisterButton(const std::shared_ptr<ui::Control>&) {
    BASE_DCHECK_MAIN_THREAD();
    auto form =
        QVSocialCustomization::customization()->registerViewControllerWithMode(kRegisterMode);
    // The customization may supply no register form; the tap then does nothing.
    if (!form) return;
    form->setDelegate(delegate());
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

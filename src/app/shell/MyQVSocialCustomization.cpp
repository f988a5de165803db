/*
 * Supplies the application's look to the social library. Constructing the object sets the flags
 * and colours, then registers the stylesheet and styles the navigation bars, both of which are
 * shared by the whole application. The button methods build a new button on each call and keep no
 * reference to it; the caller adds the action and the placement. Pictures and font sizes depend on
 * whether the device is a tablet.
 */
#include "app/shell/MyQVSocialCustomization.h"

#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/look/UIImageDesignImage.h"
#include "app/shell/MyQVSNavigationController.h"
#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Stylesheet.h"
#include "social/core/QVSLocalizer.h"

namespace {

bool isPad() {
    return ui::Device::current().isPad();
}

// A missing stylesheet is not fatal: it is logged and the construction goes on without the
// application's styles.
void loadApplicationStylesheet() {
    auto bundle = base::Bundle::main();
    auto path = bundle ? bundle->pathForResource(MyQVSocialCustomization::kStylesheetName, "")
                       : std::nullopt;
    if (!path) {
        LOG_WARNING("social: no stylesheet {}", MyQVSocialCustomization::kStylesheetName);
        return;
    }
    // Parsed when a social screen first asks for a style; the first screen shows none.
    ui::Stylesheet::shared().loadFileWhenNeeded(*path);
}

// The button takes its size from its picture. Without a picture the frame is empty, so the button
// exists but takes up no room; callers get a button, not null, in either case.
std::shared_ptr<ui::Button> pictureButton(const std::shared_ptr<gfx::Image>& image) {
    auto button = ui::Button::create(ui::Button::Type::Custom);
    button->setBackgroundImage(image, ui::ControlState::Normal);
    button->setFrame({{0, 0}, image ? image->size() : gfx::Size{}});
    return button;
}

}  // namespace

// The last two calls reach beyond this object: they change the shared stylesheet, the status bar
// and the bars' appearance. Creating a second instance would repeat them.
MyQVSocialCustomization::MyQVSocialCustomization() {
    setShowProfileInFeed(false);
    setShowAppIcon(true);
    setShowBeforeAfter(false);
    setShowMoPubBanner(false);
    setDefaultGender(kGenderFemale);
    setDoneButtonColor(gfx::Color::white());
    setWelcomeScreen("views/welcome/welcome");
    setBackgroundColor(UIColorCustomColor::colorWithHex(kBackgroundColor));
    loadApplicationStylesheet();
    MyQVSNavigationController::setup();
}

std::shared_ptr<ui::Button> MyQVSocialCustomization::navigationBackButton() const {
    return pictureButton(isPad() ? UIImageDesignImage::iPadImageNamed("arrow_back")
                                 : UIImageDesignImage::iPhoneImageNamed("arrow_back"));
}

std::shared_ptr<ui::Button> MyQVSocialCustomization::navigationAddPhotoButon() const {
    // The same picture serves phones and tablets, unlike the back button's.
    return pictureButton(gfx::Image::named("mustache/resources/photo_ipad.png"));
}

std::shared_ptr<ui::Button> MyQVSocialCustomization::navigationFeedButton() const {
    // The frame is fixed at 150 by 44 instead of following the picture, to leave room for a title
    // beside it. The title's text is left to the caller.
    auto button = ui::Button::create(ui::Button::Type::Custom, {0, 0, 150, 44});
    button->setImage(gfx::Image::named("mustache/resources/feed-normal.png"),
                     ui::ControlState::Normal);
    button->setImage(gfx::Image::named("mustache/resources/feed-selected.png"),
                     ui::ControlState::Selected);
    button->setImageEdgeInsets({5, 0, 0, 0});
    button->setTitleEdgeInsets({0, 8, 0, 0});
    button->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    double size = 16;
    // A phone gets 16 whatever its system; a tablet gets 21 from system version 7 on and 18 before
    // it.
    if (isPad()) size = ui::Device::current().systemVersionNumber() >= 7 ? 21 : 18;
    // The font lookup can come back empty; the button then keeps the font it was created with.
    if (auto font = UIFontMyFont::HelveticaNeueLight(size)) button->setFont(*font);
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    return button;
}

// The states carry the meaning: normal offers to follow, with the active picture, and selected
// offers to unfollow, with the plain one. Disabled keeps the plain background and lays its own
// picture over it. Whoever uses the button switches the state; nothing here looks at whether the
// user is followed.
std::shared_ptr<ui::Button> MyQVSocialCustomization::followButton() {
    auto active = gfx::Image::named(isPad() ? "mustache/views/actions/following-active_ipad.png"
                                            : "mustache/views/actions/following-active.png");
    auto plain = gfx::Image::named(isPad() ? "mustache/views/actions/following_ipad.png"
                                           : "mustache/views/actions/following.png");
    auto disabled = gfx::Image::named("mustache/views/actions/following-disabled.png");
    auto button = ui::Button::create(ui::Button::Type::Custom);
    button->setBackgroundImage(active, ui::ControlState::Normal);
    button->setBackgroundImage(plain, ui::ControlState::Selected);
    button->setBackgroundImage(plain, ui::ControlState::Disabled);
    button->setImage(disabled, ui::ControlState::Disabled);
    // Only the active picture sets the size, so the plain one is shown in the same frame and a
    // change of state does not move the layout.
    button->setFrame({{0, 0}, active ? active->size() : gfx::Size{}});
    button->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    if (auto font = UIFontMyFont::HelveticaNeueBold(isPad() ? 14 : 12)) button->setFont(*font);
    // Translated titles differ in length, so a long one shrinks to fit between the insets of 5 on
    // either side.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->setTitleEdgeInsets({0, 5, 0, 5});
    auto localizer = QVSLocalizer::localizer();
    button->setTitle(localizer->localizedStringWithKey(kFollowTitleKey), ui::ControlState::Normal);
    button->setTitle(localizer->localizedStringWithKey(kUnfollowTitleKey),
                     ui::ControlState::Selected);
    button->setTitle(std::string(), ui::ControlState::Disabled);
    return button;
}

// Has a title but no picture and no frame, so the caller must size it.
std::shared_ptr<ui::Button> MyQVSocialCustomization::sendButton() {
    auto button = ui::Button::create(ui::Button::Type::Custom);
    button->setTitle(QVSLocalizer::localizer()->localizedStringWithKey(kSendTitleKey),
                     ui::ControlState::Normal);
    if (auto font = UIFontMyFont::HelveticaNeueLight(isPad() ? 18 : 16)) button->setFont(*font);
    button->setTitleColor(UIColorCustomColor::textRedColor(), ui::ControlState::Normal);
    return button;
}

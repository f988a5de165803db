/*
 * Manages a screen's background image and its navigation bar buttons. loadView builds the view
 * tree, viewDidLoad loads the two background images through the name hooks, and appearing or
 * rotating picks one of them by orientation. Buttons are made either as plain text items or as
 * styled buttons sized from text and image, and their taps come back to the virtual tapped methods
 * through weak callbacks. Single custom buttons and the row of right buttons are tracked
 * separately, though both end up in the same navigation item.
 */
#include "qv/QVBaseViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "qv/QVViewController.h"

namespace {

constexpr unsigned kFlexibleSize =
    ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight;
constexpr unsigned kPortraitOrientations =
    ui::InterfaceOrientation::Portrait | ui::InterfaceOrientation::PortraitUpsideDown;

}  // namespace

QVBaseViewController::QVBaseViewController() = default;

void QVBaseViewController::loadView() {
    contentView_ = std::make_shared<ui::View>(ui::Device::current().screenBounds());
    contentView_->setAutoresizingMask(kFlexibleSize);
    setView(contentView_);
    background_ = std::make_shared<ui::ImageView>(contentView_->bounds());
    background_->setBackgroundColor(gfx::Color::clear());
    background_->setAutoresizingMask(kFlexibleSize);
    background_->setContentMode(ui::ContentMode::Bottom);
    // Index 0 keeps the background beneath whatever else is added to the content view.
    contentView_->insertSubview(background_, 0);
    // The button records start afresh with the new view, so buttons have to be added after this
    // has run. The navigation item itself is not touched here.
    leftButton_.reset();
    rightButton_.reset();
    rightButtons_.clear();
}

void QVBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // An empty name skips the load, so an image given earlier through the setter survives.
    if (auto name = landscapeBackgroundImageName(); !name.empty())
        landscape_ = gfx::Image::named(name);
    if (auto name = portraitBackgroundImageName(); !name.empty())
        portrait_ = gfx::Image::named(name);
    // Portrait is only the starting image; viewWillAppear chooses again from the status bar's
    // orientation.
    background_->setImage(portrait_);
}

void QVBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
    if (ui::Application::shared().statusBarOrientation() & kPortraitOrientations)
        layoutPortrait();
    else
        layoutLandscape();
}

void QVBaseViewController::willRotateToInterfaceOrientation(unsigned orientation, double) {
    if (orientation & kPortraitOrientations)
        layoutPortrait();
    else
        layoutLandscape();
}

void QVBaseViewController::layoutPortrait() {
    // There is no image view until loadView has run, so an earlier rotation changes nothing. A
    // null image is passed on as it is.
    if (background_) background_->setImage(portrait_);
}

void QVBaseViewController::layoutLandscape() {
    if (background_) background_->setImage(landscape_);
}

double QVBaseViewController::widthForNavigationButtonText(const std::string& text) const {
    return QVViewController::navigationButtonTextWidth(text);
}

void QVBaseViewController::backNavigationButtonTapped() {
    if (auto nav = navigationController()) (void)nav->popViewControllerAnimated(true);
}

// Sizes a button to its text. The extra 18 or 12 equals the left and right title insets together
// (12 + 6 or 6 + 6). A back text 40.7 wide gives 40 + 18 = 58; a normal image 64.5 wide would
// raise that to 64. Without a normal image the height is 0, so a subclass that uses these buttons
// has to supply one.
std::shared_ptr<ui::Button> QVBaseViewController::styledButton(const std::string& text,
                                                               bool back) const {
    auto normal = back ? backNavigationButtonImageForState(0) : navigationButtonImageForState(0);
    auto highlighted =
        back ? backNavigationButtonImageForState(1) : navigationButtonImageForState(1);
    auto button = QVViewController::makeNavigationButton(text, normal, highlighted);
    if (back) button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    button->setTitleEdgeInsets(back ? gfx::EdgeInsets{0, 12, 0, 6} : gfx::EdgeInsets{0, 6, 0, 6});
    double width = std::floor(widthForNavigationButtonText(text)) + (back ? 18 : 12);
    if (normal) width = std::max(width, std::floor(normal->size().width));
    button->setFrame({0, 0, width, normal ? normal->size().height : 0});
    return button;
}

std::shared_ptr<ui::Button> QVBaseViewController::backBarButtonItemWithText(
    const std::string& text) const {
    return styledButton(text, true);
}

std::shared_ptr<ui::Button> QVBaseViewController::normalBarButtonItemWithText(
    const std::string& text) const {
    return styledButton(text, false);
}

// The button is held by this controller, so its action holds the controller only weakly; a strong
// reference would keep both alive in a cycle. Calling through the member pointer still reaches a
// subclass's override.
void QVBaseViewController::wire(const std::shared_ptr<ui::Button>& button,
                                void (QVBaseViewController::*action)()) {
    button->addAction(base::bindWeak(this, [action](QVBaseViewController& me) { (me.*action)(); }),
                      ui::ControlEvent::TouchUpInside);
}

void QVBaseViewController::addBackNavigationButtonWithText(const std::string& text) {
    leftButton_ = backBarButtonItemWithText(text);
    wire(leftButton_, &QVBaseViewController::backNavigationButtonTapped);
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(leftButton_));
}

void QVBaseViewController::addStandardBackNavigationButtonWithText(const std::string& text) {
    // leftButton_ is set only while a custom button fills the left place, so the left item is
    // cleared just in that case.
    if (leftButton_) {
        leftButton_.reset();
        navigationItem()->setLeftBarButtonItem(nullptr);
    }
    navigationItem()->setBackBarButtonItem(std::make_shared<ui::BarButtonItem>(
        text, ui::BarButtonItem::Style::Bordered,
        base::bindWeak(this, [](QVBaseViewController& me) { me.backNavigationButtonTapped(); })));
}

void QVBaseViewController::addLeftStandardNavigationButtonWithText(const std::string& text) {
    // A text item has no ui::Button behind it, so the record is dropped and leftNavigationButton()
    // answers null.
    leftButton_.reset();
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
        text, ui::BarButtonItem::Style::Bordered,
        base::bindWeak(this, [](QVBaseViewController& me) { me.leftNavigationButtonTapped(); })));
}

void QVBaseViewController::addRightStandardNavigationButtonWithText(const std::string& text) {
    rightButton_.reset();
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
        text, ui::BarButtonItem::Style::Bordered,
        base::bindWeak(this, [](QVBaseViewController& me) { me.rightNavigationButtonTapped(); })));
}

void QVBaseViewController::addLeftNavigationButtonWithText(const std::string& text) {
    leftButton_ = normalBarButtonItemWithText(text);
    wire(leftButton_, &QVBaseViewController::leftNavigationButtonTapped);
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(leftButton_));
}

// Takes the whole right place of the navigation item, replacing a row built from rightButtons_;
// that list itself is kept.
void QVBaseViewController::addRightNavigationButtonWithText(const std::string& text) {
    rightButton_ = normalBarButtonItemWithText(text);
    wire(rightButton_, &QVBaseViewController::rightNavigationButtonTapped);
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(rightButton_));
}

// Null and a button already in the row are ignored, so each button appears once, in the order
// added.
void QVBaseViewController::addRightNavigationButton(const std::shared_ptr<ui::Button>& button) {
    if (!button ||
        std::find(rightButtons_.begin(), rightButtons_.end(), button) != rightButtons_.end())
        return;
    rightButtons_.push_back(button);
    reloadRightNavigationButtons();
}

void QVBaseViewController::removeRightNavigationButton(const std::shared_ptr<ui::Button>& button) {
    auto it = std::find(rightButtons_.begin(), rightButtons_.end(), button);
    // A button that is not in the row, null included, leaves the bar untouched.
    if (it == rightButtons_.end()) return;
    rightButtons_.erase(it);
    reloadRightNavigationButtons();
}

// Builds a new row and a new bar item from the full list each time, replacing what the right place
// held, even a button set from a text.
void QVBaseViewController::reloadRightNavigationButtons() {
    navigationItem()->setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>(QVViewController::buttonRow(rightButtons_)));
}

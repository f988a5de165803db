/*
 * Runs the behaviour screens share: a background per orientation, presentation, a dimming layer
 * and navigation-bar buttons. viewDidLoad builds the content and background views; viewWillAppear
 * and rotation then choose the image through the layout hooks. Presenting and dismissing go
 * through the tab container when one is found, and a message screen waits in message_ until
 * nothing is presented. Bar buttons are built by the factories, wired to virtual tap handlers and
 * put in the left or right slot. A row and a single button use the same slot, so the last one set
 * is shown.
 */
#include "qv/QVViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "qv/QVNavigationController.h"
#include "qv/QVTabBarController.h"

namespace {

// Used as a bit mask: an orientation with neither of these bits is laid out as landscape.
constexpr unsigned kPortraitOrientations =
    ui::InterfaceOrientation::Portrait | ui::InterfaceOrientation::PortraitUpsideDown;

// The name hooks return an empty string by default, which means no background, so no lookup is
// made for it.
std::shared_ptr<gfx::Image> imageNamed(const std::string& name) {
    return name.empty() ? nullptr : gfx::Image::named(name);
}

// Rounded down to whole points, like the text widths it is compared with; 0 for no image lets the
// text width decide.
double buttonImageWidth(const std::shared_ptr<gfx::Image>& image) {
    return image ? std::floor(image->size().width) : 0;
}

double imageHeight(const std::shared_ptr<gfx::Image>& image) {
    return image ? image->size().height : 0;
}

}  // namespace

QVViewController::QVViewController(std::string nibName, std::shared_ptr<base::Bundle> bundle)
    : ui::ViewController(std::move(nibName), std::move(bundle)) {
    // Created here rather than in viewDidLoad, so contentView() can be filled before the view is
    // loaded. The screen bounds are a provisional size that viewDidLoad replaces with the root's
    // bounds.
    contentView_ = std::make_shared<ui::View>(ui::Device::current().screenBounds());
    contentView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                      ui::Autoresizing::FlexibleHeight);
}

void QVViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto root = view();
    contentView_->setFrame(root->bounds());
    // Index 0 puts the content view beneath subviews the root already has, for example those from
    // a nib.
    root->insertSubview(contentView_, 0);
    background_ = std::make_shared<ui::ImageView>(contentView_->bounds());
    background_->setBackgroundColor(gfx::Color::clear());
    background_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                     ui::Autoresizing::FlexibleHeight);
    background_->setContentMode(ui::ContentMode::Bottom);
    contentView_->insertSubview(background_, 0);
    // Drops the buttons kept from an earlier load; the items in the navigation item are not
    // touched here.
    leftButton_.reset();
    rightButton_.reset();
    // An image already held stays when the hook yields none, unlike in updateBackgroundImageView,
    // which clears it.
    if (auto image = imageNamed(landscapeBackgroundImageName())) landscape_ = image;
    if (auto image = imageNamed(portraitBackgroundImageName())) portrait_ = image;
    // Portrait is only the starting image; viewWillAppear picks the one for the actual
    // orientation.
    background_->setImage(portrait_);
}

void QVViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
    if (ui::Application::shared().statusBarOrientation() & kPortraitOrientations)
        layoutPortrait();
    else
        layoutLandscape();
}

void QVViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // A message set while the screen could not present it gets another try each time the screen
    // appears.
    showMessageControllerIfPossible();
}

void QVViewController::willRotateToInterfaceOrientation(unsigned orientation, double duration) {
    ui::ViewController::willRotateToInterfaceOrientation(orientation, duration);
    // Before loading there are no views to lay out, and viewWillAppear will choose the layout
    // later, so the hooks are not called.
    if (!isViewLoaded()) return;
    if (orientation & kPortraitOrientations)
        layoutPortrait();
    else
        layoutLandscape();
}

void QVViewController::layoutPortrait() {
    if (background_) background_->setImage(portrait_);
}

void QVViewController::layoutLandscape() {
    if (background_) background_->setImage(landscape_);
}

// Asks the name hooks again and replaces both images, so a subclass whose names have changed calls
// this to show the new ones. A name that now yields no image removes the old background.
void QVViewController::updateBackgroundImageView() {
    portrait_ = imageNamed(portraitBackgroundImageName());
    landscape_ = imageNamed(landscapeBackgroundImageName());
    const bool portrait = ui::Application::shared().statusBarOrientation() & kPortraitOrientations;
    if (background_) background_->setImage(portrait ? portrait_ : landscape_);
}

std::shared_ptr<QVNavigationController> QVViewController::qvNavigationController() {
    if (auto nav = std::dynamic_pointer_cast<QVNavigationController>(qvParent_.lock())) return nav;
    auto nav = std::dynamic_pointer_cast<QVNavigationController>(navigationController());
    // Recorded so that later calls succeed on the first test. The reference is weak, so the screen
    // does not keep its container alive.
    if (nav) qvParent_ = std::static_pointer_cast<QVContainer>(nav);
    return nav;
}

std::shared_ptr<QVTabBarController> QVViewController::qvTabBarController() {
    // The direct parent is tested before qvNavigationController runs, because that call can
    // overwrite qvParent_.
    if (auto tabs = std::dynamic_pointer_cast<QVTabBarController>(qvParent_.lock())) return tabs;
    if (auto nav = qvNavigationController()) return nav->qvTabBarController();
    return nullptr;
}

void QVViewController::presentViewController(const std::shared_ptr<ui::ViewController>& vc,
                                             bool animated, std::function<void()> completion) {
    // The tab container presents on behalf of the screens inside it; dismissal and
    // modalViewController take the same route, so the three must be changed together.
    if (auto tabs = qvTabBarController()) {
        tabs->presentViewController(vc, animated, std::move(completion));
        return;
    }
    ui::ViewController::presentViewController(vc, animated, std::move(completion));
}

void QVViewController::dismissViewControllerAnimated(bool animated,
                                                     std::function<void()> completion) {
    if (auto tabs = qvTabBarController()) {
        tabs->dismissViewControllerAnimated(animated, std::move(completion));
        return;
    }
    ui::ViewController::dismissViewControllerAnimated(animated, std::move(completion));
}

std::shared_ptr<ui::ViewController> QVViewController::modalViewController() {
    // This screen's own presentation wins; otherwise the tab container is asked, since
    // presentViewController hands screens to it.
    if (auto presented = presentedViewController()) return presented;
    if (auto tabs = qvTabBarController()) return tabs->modalViewController();
    return nullptr;
}

void QVViewController::setMessageController(std::shared_ptr<ui::ViewController> controller) {
    // A message still waiting is replaced, not queued, and a null controller cancels it.
    message_ = std::move(controller);
    showMessageControllerIfPossible();
}

void QVViewController::showMessageControllerIfPossible() {
    BASE_DCHECK_MAIN_THREAD();
    // While something is presented the message stays in message_ for a later attempt; nothing here
    // watches for the dismissal itself.
    if (modalViewController() || !message_) return;
    // Taken out of message_ before presenting, so a nested call or the next viewDidAppear cannot
    // present the same screen twice.
    auto shown = std::move(message_);
    message_.reset();
    presentViewController(shown, true);
}

void QVViewController::showDimView() {
    // Removes a layer already showing, so repeated calls do not stack layers and one hideDimView
    // is enough.
    hideDimView();
    auto root = view();
    dim_ = std::make_shared<ui::View>(root->bounds());
    dim_->setBackgroundColor(gfx::Color::black().withAlpha(0.5));
    dim_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::White);
    spinner->setCenter(dim_->bounds().center());
    // Flexible margins on all four sides keep the spinner centred when the layer is resized, as on
    // rotation.
    spinner->setAutoresizingMask(
        ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
        ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    spinner->startAnimating();
    dim_->addSubview(spinner);
    // Added to the root last, not to contentView_, so it covers the content and the root's other
    // present subviews.
    root->addSubview(dim_);
}

void QVViewController::hideDimView() {
    if (dim_) dim_->removeFromSuperview();
    dim_.reset();
}

// Virtual so that a subclass can measure differently; the factories below call this and not the
// static function.
double QVViewController::widthForNavigationButtonText(const std::string& text) const {
    return navigationButtonTextWidth(text);
}

double QVViewController::navigationButtonTextWidth(const std::string& text) {
    return gfx::boundingSize(text, gfx::Font::boldSystemFont(12), 120, gfx::LineBreakMode::WordWrap,
                             1)
        .width;
}

void QVViewController::backNavigationButtonTapped() {
    if (auto nav = navigationController()) (void)nav->popViewControllerAnimated(true);
}

// The frame is left to the caller, because each factory computes its own width from its insets.
std::shared_ptr<ui::Button> QVViewController::makeNavigationButton(
    const std::string& text, std::shared_ptr<gfx::Image> normal,
    std::shared_ptr<gfx::Image> highlighted) {
    auto button = ui::Button::create(ui::Button::Type::Custom);
    button->setBackgroundImage(normal, ui::ControlState::Normal);
    button->setBackgroundImage(std::move(highlighted), ui::ControlState::Highlighted);
    button->setTitle(text);
    button->setTitleColor(gfx::Color::white());
    button->setFont(gfx::Font::boldSystemFont(12));
    return button;
}

std::shared_ptr<ui::Button> QVViewController::backBarButtonItemWithText(
    const std::string& text) const {
    auto normal = backNavigationButtonImageForState(0);
    auto button = makeNavigationButton(text, normal, backNavigationButtonImageForState(1));
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    // The left inset is larger by default, 12 against 6, and the title is right-aligned.
    double left = backButtonTextLeftOffset(), right = textHorizontalOffset();
    button->setTitleEdgeInsets({0, left, 0, right});
    // With the default insets a text 40.6 wide counts as 40 and gives 12 + 6 + 40 = 58. A 70-point
    // image raises that to 70, so the background is not squeezed below its own width.
    double width = std::floor(left + right + std::floor(widthForNavigationButtonText(text)));
    width = std::max(width, buttonImageWidth(normal));
    button->setFrame({0, 0, width, imageHeight(normal)});
    return button;
}

std::shared_ptr<ui::Button> QVViewController::normalBarButtonItemWithText(
    const std::string& text) const {
    auto normal = navigationButtonImageForState(0);
    auto button = makeNavigationButton(text, normal, navigationButtonImageForState(1));
    double h = textHorizontalOffset();
    button->setTitleEdgeInsets({0, h, 0, h});
    // The same offset on both sides: a 40-point text with the default 6 gives 52, or the image
    // width if larger.
    double width = std::floor(2 * h + std::floor(widthForNavigationButtonText(text)));
    width = std::max(width, buttonImageWidth(normal));
    button->setFrame({0, 0, width, imageHeight(normal)});
    return button;
}

std::shared_ptr<ui::Button> QVViewController::normalBarButtonItemWithText(
    const std::string& text, std::shared_ptr<gfx::Image> normalImage,
    std::shared_ptr<gfx::Image> highlightedImage) const {
    auto button = makeNavigationButton(text, normalImage, std::move(highlightedImage));
    // Fixed insets of 10 replace the textHorizontalOffset hook here; the 20 added to the width
    // below is their sum, so change them together.
    button->setTitleEdgeInsets({0, 10, 0, 10});
    double width = std::floor(widthForNavigationButtonText(text)) + 20;
    width = std::max(width, buttonImageWidth(normalImage));
    button->setFrame({0, 0, width, imageHeight(normalImage)});
    return button;
}

std::shared_ptr<ui::BarButtonItem> QVViewController::customItem(
    const std::shared_ptr<ui::Button>& button, void (QVViewController::*action)()) {
    // Bound weakly because the screen keeps its single buttons in leftButton_ and rightButton_,
    // and a strong reference back would form a cycle. Calling through the member pointer still
    // dispatches virtually, so a subclass's tap handler runs.
    button->addAction(base::bindWeak(this, [action](QVViewController& me) { (me.*action)(); }),
                      ui::ControlEvent::TouchUpInside);
    return std::make_shared<ui::BarButtonItem>(button);
}

std::shared_ptr<ui::BarButtonItem> QVViewController::standardItem(
    const std::string& text, void (QVViewController::*action)()) {
    return std::make_shared<ui::BarButtonItem>(
        text, ui::BarButtonItem::Style::Bordered,
        base::bindWeak(this, [action](QVViewController& me) { (me.*action)(); }));
}

void QVViewController::addBackNavigationButtonWithText(const std::string& text) {
    leftButton_ = backBarButtonItemWithText(text);
    navigationItem()->setLeftBarButtonItem(
        customItem(leftButton_, &QVViewController::backNavigationButtonTapped));
}

// Fills the separate back slot, so leftButton_ and the left slot stay as they are.
void QVViewController::addStandardBackNavigationButtonWithText(const std::string& text) {
    navigationItem()->setBackBarButtonItem(
        standardItem(text, &QVViewController::backNavigationButtonTapped));
}

void QVViewController::addLeftStandardNavigationButtonWithText(const std::string& text) {
    // A standard item has no ui::Button of ours, so the pointer is cleared; otherwise
    // leftNavigationButton() would return the button just replaced.
    leftButton_.reset();
    navigationItem()->setLeftBarButtonItem(
        standardItem(text, &QVViewController::leftNavigationButtonTapped));
}

// Only another name for the method above: a tap calls leftNavigationButtonTapped, not
// backNavigationButtonTapped.
void QVViewController::addLeftStandardBackNavigatonButtonWithText(const std::string& text) {
    addLeftStandardNavigationButtonWithText(text);
}

void QVViewController::addRightStandardNavigationButtonWithText(const std::string& text) {
    rightButton_.reset();
    navigationItem()->setRightBarButtonItem(
        standardItem(text, &QVViewController::rightNavigationButtonTapped));
}

void QVViewController::addLeftNavigationButtonWithText(const std::string& text) {
    leftButton_ = normalBarButtonItemWithText(text);
    navigationItem()->setLeftBarButtonItem(
        customItem(leftButton_, &QVViewController::leftNavigationButtonTapped));
}

void QVViewController::addRightNavigationButtonWithText(const std::string& text) {
    rightButton_ = normalBarButtonItemWithText(text);
    navigationItem()->setRightBarButtonItem(
        customItem(rightButton_, &QVViewController::rightNavigationButtonTapped));
}

namespace {

bool rowContains(const std::vector<std::shared_ptr<ui::Button>>& row,
                 const std::shared_ptr<ui::Button>& button) {
    return std::find(row.begin(), row.end(), button) != row.end();
}

// The result tells the caller whether the row changed, so removing an unknown or null button does
// not rebuild the bar.
bool erase(std::vector<std::shared_ptr<ui::Button>>& row,
           const std::shared_ptr<ui::Button>& button) {
    auto it = std::find(row.begin(), row.end(), button);
    if (it == row.end()) return false;
    row.erase(it);
    return true;
}

}  // namespace

void QVViewController::addRightNavigationButton(const std::shared_ptr<ui::Button>& button) {
    // A view can have only one place in the row, so a button already there is ignored, and null
    // never enters the list that buttonRow dereferences.
    if (!button || rowContains(rightButtons_, button)) return;
    rightButtons_.push_back(button);
    reloadRightNavigationButtons();
}

void QVViewController::removeRightNavigationButton(const std::shared_ptr<ui::Button>& button) {
    if (erase(rightButtons_, button)) reloadRightNavigationButtons();
}

void QVViewController::addLeftNavigationButton(const std::shared_ptr<ui::Button>& button) {
    if (!button || rowContains(leftButtons_, button)) return;
    leftButtons_.push_back(button);
    reloadLeftNavigationButtons();
}

void QVViewController::removeLeftNavigationButton(const std::shared_ptr<ui::Button>& button) {
    if (erase(leftButtons_, button)) reloadLeftNavigationButtons();
}

std::shared_ptr<ui::View> QVViewController::buttonRow(
    const std::vector<std::shared_ptr<ui::Button>>& row) {
    // On a reload the buttons still sit in the previous container, so they are detached before
    // moving to the new one.
    for (auto& button : row) button->removeFromSuperview();
    auto container = std::make_shared<ui::View>();
    double x = 0, tallest = 0, right = 0;
    for (auto& button : row) {
        gfx::Size size = button->frame().size;
        button->setFrame({x, 0, size.width, size.height});
        container->addSubview(button);
        tallest = std::max(tallest, size.height);
        // Kept apart from x, which already includes the gap after the button. Widths 30 and 50 put
        // the buttons at 0 and 40; right ends at 90 while x ends at 100, so the container has no
        // trailing gap.
        right = x + size.width;
        x += size.width + kButtonGap;
    }
    container->setFrame({0, 0, right, tallest});
    return container;
}

// Builds a new container and item each time, replacing whatever holds the right slot. An emptied
// row leaves a container of size 0 by 0. Call it after resizing a button in the row, since
// positions are computed only here.
void QVViewController::reloadRightNavigationButtons() {
    navigationItem()->setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>(buttonRow(rightButtons_)));
}

void QVViewController::reloadLeftNavigationButtons() {
    navigationItem()->setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>(buttonRow(leftButtons_)));
}

/*
 * Keeps one menu view for the whole application and forwards the static calls to it. Items are
 * added first, each placed below the last; showing then puts the view in a window and slides the
 * rows down from above its clipped top edge. A row reports its text back through jovMenuAction,
 * which tells the delegate and hides the menu, while a tap on the shading hides it and reports a
 * cancel. The isActivated_ flag links showing and hiding: the end of a fade reads it to decide
 * whether the view may leave its window.
 */
#include "app/look/JOVMenu.h"

#include "app/look/UIColorCustomColor.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {
// The root screen's frame: the key window's root view, else the window, else the screen.
gfx::Rect rootFrame() {
    auto window = ui::Application::shared().keyWindow();
    if (!window) {
        LOG_WARNING("menu: no key window; sized to the screen");
        return ui::Device::current().screenBounds();
    }
    if (const auto& root = window->rootViewController()) return root->view()->frame();
    return window->frame();
}
}  // namespace

std::shared_ptr<JOVMenu> JOVMenu::sharedView() {
    // The menu is set up after make_shared rather than in its constructor, because setup binds the
    // tap weakly to the menu and that needs a shared owner already in place.
    static base::SharedSlot<JOVMenu> slot([] {
        auto menu = std::make_shared<JOVMenu>();
        menu->setup();
        return menu;
    });
    return slot.get();
}

void JOVMenu::show() {
    sharedView()->showMenu();
}
void JOVMenu::dismiss() {
    sharedView()->dismissMenu();
}
bool JOVMenu::isActivated() {
    return sharedView()->isActivated_;
}
void JOVMenu::setDelegate(const std::shared_ptr<JOVMenuDelegate>& delegate) {
    sharedView()->delegate_ = delegate;
}
void JOVMenu::addMenuItem(const std::string& text, const std::shared_ptr<gfx::Image>& icon,
                          gfx::Color color, const std::optional<gfx::Font>& font,
                          gfx::Color textColor) {
    sharedView()->addItem(text, icon, color, font, textColor);
}
void JOVMenu::addMenuItemWithGlyph(const std::string& text, const std::optional<std::string>& glyph,
                                   gfx::Color color, const std::optional<gfx::Font>& font,
                                   const std::optional<gfx::Font>& glyphFont) {
    sharedView()->addItemWithGlyph(text, glyph, color, font, glyphFont);
}
void JOVMenu::clearMenu() {
    sharedView()->removeAllItems();
}

JOVMenu::JOVMenu() = default;

void JOVMenu::setup() {
    // Measured once here: rows take their width from this frame, and a later change of the root
    // view does not reach it through this class.
    gfx::Rect root = rootFrame();
    setFrame(
        {0, ui::Application::shared().statusBarHeight() + kTopOffset, root.width(), root.height()});
    menuItems_.clear();
    // Clipping is what hides the rows while they are moved above the top edge.
    setClipsToBounds(true);
    shadingView_ = std::make_shared<ui::View>(gfx::Rect{0, 0, root.width(), root.height()});
    shadingView_->setBackgroundColor(UIColorCustomColor::textLikeBlackColor());
    shadingView_->setAlpha(0);
    shadingView_->setAccessibilityLabel("menu shading");
    // Added before any row, so the rows lie over the shading and only the uncovered part of it
    // takes the closing tap.
    addSubview(shadingView_);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addAction(base::bindWeak(this, &JOVMenu::tappedBackground));
    shadingView_->addGestureRecognizer(tap);
}

gfx::AffineTransform JOVMenu::hiddenTransform(std::size_t index) {
    // Row i rests at 50 * i and moves up by 50 * (i + 2), so each row ends at -100: row 0 goes
    // from 0 to -100, row 2 from 100 by -200 to -100. The rows therefore travel different
    // distances in the same time and fan out as they come down.
    return gfx::AffineTransform::makeTranslation(0, -kItemHeight * double(index + 2));
}

void JOVMenu::showMenu() {
    auto self = base::sharedFrom(this);
    const auto& windows = ui::Application::shared().windows();
    // Walks from the back of the list, where the front-most window stands, and stops at the first
    // match so that the menu gets a single parent.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->windowLevel() == ui::Window::kLevelNormal) {
            (*it)->addSubview(self);
            break;
        }
    }
    // The rows jump to their hidden place outside the animation, which gives the slide its
    // starting point even if the menu was already showing.
    for (std::size_t i = 0; i < menuItems_.size(); ++i) {
        menuItems_[i]->setTransform(hiddenTransform(i));
    }
    // The block holds its own copies, so clearing the menu during the slide cannot pull the rows
    // from under it.
    auto items = menuItems_;
    auto shading = shadingView_;
    ui::View::animate(kAnimationDuration, ui::AnimationCurve::EaseOut, [items, shading] {
        for (const auto& item : items) item->setTransform(gfx::AffineTransform::identity());
        if (shading) shading->setAlpha(kShadingAlpha);
    });
    isActivated_ = true;
    // Posted rather than called, so the delegate runs after this method has finished; the weak
    // binding does not keep the delegate alive until then.
    base::RunLoop::main().post(base::bindWeak(delegate_, &JOVMenuDelegate::menuActivated));
}

void JOVMenu::dismissMenu() {
    auto items = menuItems_;
    ui::View::animate(kAnimationDuration, ui::AnimationCurve::EaseIn, [items] {
        for (std::size_t i = 0; i < items.size(); ++i) items[i]->setTransform(hiddenTransform(i));
    });
    auto shading = shadingView_;
    // The fade runs beside the slide for the same 0.2 s, and its completion alone takes the view
    // out of the window. Removing it here at once would cut both animations short.
    ui::View::animate(
        kAnimationDuration, ui::AnimationCurve::Linear,
        [shading] {
            if (shading) shading->setAlpha(0);
        },
        base::bindWeak(this, [](JOVMenu& self) {
            // Shown again while fading out: it stays.
            if (!self.isActivated_) self.removeFromSuperview();
        }));
    isActivated_ = false;
}

void JOVMenu::tappedBackground() {
    dismissMenu();
    base::RunLoop::main().post(base::bindWeak(delegate_, &JOVMenuDelegate::menuCancelled));
}

void JOVMenu::jovMenuAction(const std::string& text) {
    // Holds the menu through the delegate's call, which may run code that lets go of it.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->menuItemSelected(text);
    dismissMenu();
}

gfx::Rect JOVMenu::newItemFrame() const {
    // The count of rows is the index of the next one: with two rows present the new frame starts
    // at y = 100. It must be taken before appendItem raises the count.
    return {0, double(menuItems_.size()) * kItemHeight, frame().width(), kItemHeight};
}

void JOVMenu::appendItem(const std::shared_ptr<JOVMenuItem>& item) {
    item->setDelegate(base::sharedFrom(this));
    menuItems_.push_back(item);
    addSubview(item);
}

void JOVMenu::addItem(const std::string& text, const std::shared_ptr<gfx::Image>& icon,
                      gfx::Color color, const std::optional<gfx::Font>& font,
                      gfx::Color textColor) {
    auto item = JOVMenuItem::create(newItemFrame());
    item->setName(text, icon, color, font, textColor);
    appendItem(item);
}

void JOVMenu::addItemWithGlyph(const std::string& text, const std::optional<std::string>& glyph,
                               gfx::Color color, const std::optional<gfx::Font>& font,
                               const std::optional<gfx::Font>& glyphFont) {
    auto item = JOVMenuItem::create(newItemFrame());
    item->setNameWithGlyph(text, glyph, color, font, glyphFont);
    appendItem(item);
}

void JOVMenu::removeAllItems() {
    // The list and the view tree both hold a row, so it has to leave both; the shading stays, and
    // the next row starts again at y = 0.
    for (const auto& item : menuItems_) item->removeFromSuperview();
    menuItems_.clear();
}

void JOVMenu::describeState(std::vector<std::string>& parts) const {
    parts.push_back(isActivated_ ? "shown" : "hidden");
}

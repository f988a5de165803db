#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/look/JOVMenuItem.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}

// What the menu tells the screen that fills it. The optional calls arrive on a later turn of
// the main loop; the choice arrives at once, before the menu starts hiding.
class JOVMenuDelegate {
  public:
    virtual ~JOVMenuDelegate() = default;
    virtual void menuItemSelected(const std::string& text) = 0;
    virtual void menuActivated() {}
    virtual void menuCancelled() {}
};

// The one drop-down menu of the application: full-width rows 50 points high that slide down
// into a region starting 100 points below the status bar, over a dark shading whose tap closes
// the menu. Its frame is taken once, from the key window's root screen, when it is first used.
// The class operations stand for the one instance's operations of the same name.
class JOVMenu : public ui::View, public JOVMenuItemDelegate {
  public:
    static constexpr double kItemHeight = JOVMenuItem::kRowHeight;
    static constexpr double kTopOffset = 100;
    static constexpr double kAnimationDuration = 0.2;
    static constexpr double kShadingAlpha = 0.75;

    static std::shared_ptr<JOVMenu> sharedView();
    static void show();
    static void dismiss();
    static bool isActivated();
    static void setDelegate(const std::shared_ptr<JOVMenuDelegate>& delegate);
    static void addMenuItem(const std::string& text, const std::shared_ptr<gfx::Image>& icon,
                            gfx::Color color, const std::optional<gfx::Font>& font,
                            gfx::Color textColor);
    static void addMenuItemWithGlyph(const std::string& text,
                                     const std::optional<std::string>& glyph, gfx::Color color,
                                     const std::optional<gfx::Font>& font,
                                     const std::optional<gfx::Font>& glyphFont);
    static void clearMenu();

    JOVMenu();
    std::string className() const override { return "JOVMenu"; }

    // Places the menu and its shading by the key window's root view (the screen without one).
    void setup();
    // Into the front-most normal-level window, rows sliding in, shading to 0.75.
    void showMenu();
    // Rows slide out, shading to 0; the menu leaves its window when the shading has faded.
    void dismissMenu();
    // A tap on the shading: hides, then tells the delegate menuCancelled.
    void tappedBackground();
    // A row was tapped: the delegate hears the text, then the menu hides.
    void jovMenuAction(const std::string& text) override;
    gfx::Rect newItemFrame() const;
    void addItem(const std::string& text, const std::shared_ptr<gfx::Image>& icon, gfx::Color color,
                 const std::optional<gfx::Font>& font, gfx::Color textColor);
    void addItemWithGlyph(const std::string& text, const std::optional<std::string>& glyph,
                          gfx::Color color, const std::optional<gfx::Font>& font,
                          const std::optional<gfx::Font>& glyphFont);

    const std::vector<std::shared_ptr<JOVMenuItem>>& menuItems() const { return menuItems_; }
    bool isLandscape() const { return isLandscape_; }
    void setIsLandscape(bool on) { isLandscape_ = on; }
    const std::shared_ptr<ui::View>& shadingView() const { return shadingView_; }
    std::shared_ptr<JOVMenuDelegate> delegate() const { return delegate_.lock(); }

    void describeState(std::vector<std::string>& parts) const override;

  private:
    void appendItem(const std::shared_ptr<JOVMenuItem>& item);
    void removeAllItems();
    static gfx::AffineTransform hiddenTransform(std::size_t index);

    std::vector<std::shared_ptr<JOVMenuItem>> menuItems_;
    bool isActivated_ = false;
    bool isLandscape_ = false;
    std::shared_ptr<ui::View> shadingView_;
    std::weak_ptr<JOVMenuDelegate> delegate_;
};

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}

namespace ui {

class NavigationController;
class NavigationItem;
class Button;
class Label;

// The bar at the top of a navigation stack: the top screen's title and items, and a back button
// when there is a screen to go back to.
class NavigationBar : public View {
  public:
    enum class Style { Default, Black };
    static constexpr double kHeight = 44;
    // Room between the bar's edges and its outermost items.
    static constexpr double kSideMargin = 8;

    // Settings given to bars when they are made: for all bars, or for those inside navigation
    // controllers of one class name.
    struct Appearance {
        std::shared_ptr<gfx::Image> backgroundImage;
        std::shared_ptr<gfx::Image> shadowImage;
        std::optional<gfx::Color> barTintColor;
        std::optional<gfx::Color> tintColor;
        std::optional<gfx::Font> titleFont;
        std::optional<gfx::Color> titleColor;
        std::optional<gfx::Color> titleShadowColor;
        gfx::Size titleShadowOffset{0, 0};
        std::optional<Style> barStyle;
    };
    static Appearance& appearance();
    static Appearance& appearanceWhenContainedIn(const std::string& containerClassName);
    static void resetAppearance();

    NavigationBar();
    std::string className() const override { return "NavigationBar"; }

    // Takes the settings of the appearance for a container class (and the general one).
    void applyAppearance(const std::string& containerClassName);

    Style barStyle() const { return style_; }
    void setBarStyle(Style s) { style_ = s; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    std::optional<gfx::Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<gfx::Color> c) { barTint_ = c; }
    const std::shared_ptr<gfx::Image>& backgroundImage() const { return background_; }
    void setBackgroundImage(std::shared_ptr<gfx::Image> image) { background_ = std::move(image); }
    const std::shared_ptr<gfx::Image>& shadowImage() const { return shadow_; }
    void setShadowImage(std::shared_ptr<gfx::Image> image) { shadow_ = std::move(image); }
    const gfx::Font& titleFont() const { return titleFont_; }
    void setTitleFont(const gfx::Font& f) { titleFont_ = f; }
    gfx::Color titleColor() const { return titleColor_; }
    void setTitleColor(gfx::Color c) { titleColor_ = c; }

    void setNavigationController(std::weak_ptr<NavigationController> nav) { nav_ = std::move(nav); }
    // The title label and the buttons made for items (for tests).
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<Button> backButton() const { return backButton_; }

    void layoutSubviews() override;
    void drawContent(gfx::Context& ctx) const override;

  private:
    Style style_ = Style::Default;
    bool translucent_ = true;
    std::optional<gfx::Color> barTint_;
    std::shared_ptr<gfx::Image> background_;
    std::shared_ptr<gfx::Image> shadow_;
    gfx::Font titleFont_ = gfx::Font::boldSystemFont(17);
    gfx::Color titleColor_ = gfx::Color::black();
    std::optional<gfx::Color> titleShadowColor_;
    gfx::Size titleShadowOffset_{0, 0};
    std::weak_ptr<NavigationController> nav_;
    std::vector<std::shared_ptr<View>> itemViews_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
};

}  // namespace ui

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace gfx {
class Image;
}

namespace ui {

// A push button: title, title colour, image and background image per control state (a state
// with none set falls back to the selected or highlighted one, then to normal).
class Button : public Control {
  public:
    enum class Type { Custom, System };

    Button();
    explicit Button(gfx::Rect frame, Type type = Type::Custom);
    static std::shared_ptr<Button> create(Type type = Type::Custom, gfx::Rect frame = {});
    std::string className() const override { return "Button"; }

    Type buttonType() const { return type_; }

    // The title label follows the current state's title.
    void setEnabled(bool on) override;
    void setSelected(bool on) override;
    void setHighlighted(bool on) override;

    void setTitle(std::optional<std::string> title, unsigned state = ControlState::Normal);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<gfx::Color> color, unsigned state = ControlState::Normal);
    std::optional<gfx::Color> titleColorForState(unsigned state) const;
    void setImage(std::shared_ptr<gfx::Image> image, unsigned state = ControlState::Normal);
    std::shared_ptr<gfx::Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<gfx::Image> image,
                            unsigned state = ControlState::Normal);
    std::shared_ptr<gfx::Image> backgroundImageForState(unsigned state) const;

    std::string currentTitle() const;
    gfx::Color currentTitleColor() const;
    std::shared_ptr<gfx::Image> currentImage() const;
    std::shared_ptr<gfx::Image> currentBackgroundImage() const;

    // Holds the current title, its font, alignment and shadow (drawn by the button, not a
    // subview).
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    void setFont(const gfx::Font& font) { titleLabel_->setFont(font); }

    const gfx::EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const gfx::EdgeInsets& i) { contentInsets_ = i; }
    const gfx::EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const gfx::EdgeInsets& i) { titleInsets_ = i; }
    const gfx::EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const gfx::EdgeInsets& i) { imageInsets_ = i; }
    bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool on) { adjustsWhenHighlighted_ = on; }
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool on) { showsTouch_ = on; }

    // Where the title and the image are drawn, in the bounds.
    gfx::Rect titleRect() const;
    // The title's font as drawn: the title label's, shrunk to fit where the label adjusts it.
    gfx::Font titleFont() const;
    gfx::Rect imageRect() const;

    // Adds a view under the title and the image (over the background image): a badge behind
    // the title.
    void insertSubviewBelowTitle(const std::shared_ptr<View>& view);

    gfx::Size sizeThatFits(gfx::Size size) const override;
    // A width that shows the title (and the image) whole with a margin either side, at least
    // `minimum`: a button grown to its title in the person's language.
    double widthFittingTitle(double minimum = 0) const;
    static constexpr double kTitleMargin = 5;
    void drawBackContent(gfx::Context& ctx) const override;
    void drawContent(gfx::Context& ctx) const override;
    std::size_t subviewsBelowContent() const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    template <class T>
    static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
    void layoutContent(gfx::Rect& image, gfx::Rect& title, gfx::Font* font = nullptr) const;
    gfx::Font fittedTitleFont(const std::string& title, gfx::Size room) const;
    // A title label of more than one line (0: any number) wraps the title at words.
    bool wrapsTitle() const;
    gfx::Size titleSizeIn(const std::string& title, const gfx::Font& font, double width) const;
    void syncTitleLabel();
    // The title, or for an icon font its accessibility label or its symbols' names.
    std::string shownTitle() const;

    Type type_ = Type::Custom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, gfx::Color> titleColors_;
    std::map<unsigned, std::shared_ptr<gfx::Image>> images_;
    std::map<unsigned, std::shared_ptr<gfx::Image>> backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    gfx::EdgeInsets contentInsets_;
    gfx::EdgeInsets titleInsets_;
    gfx::EdgeInsets imageInsets_;
    bool adjustsWhenHighlighted_ = true;
    bool showsTouch_ = false;
    std::vector<std::weak_ptr<View>> belowTitle_;
};

}  // namespace ui

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
class Label;
}  // namespace ui

// Told when a row of the menu is tapped.
class JOVMenuItemDelegate {
  public:
    virtual ~JOVMenuItemDelegate() = default;
    virtual void jovMenuAction(const std::string& text) = 0;
};

// One row of the drop-down menu: a centred text on the row's colour, an optional icon or glyph at
// the left, a white highlight while a finger is on it. A finger lifted inside reports the text.
class JOVMenuItem : public ui::View {
  public:
    static constexpr double kRowHeight = 50;

    // A row with its touch tracking; use this rather than the bare constructor.
    static std::shared_ptr<JOVMenuItem> create(gfx::Rect frame);
    explicit JOVMenuItem(gfx::Rect frame);
    std::string className() const override { return "JOVMenuItem"; }

    std::shared_ptr<JOVMenuItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JOVMenuItemDelegate>& d) { delegate_ = d; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool on) { isSelected_ = on; }
    const std::shared_ptr<ui::View>& shadingView() const { return shadingView_; }
    gfx::Point menuPosition() const { return menuPosition_; }
    void setMenuPosition(gfx::Point p) { menuPosition_ = p; }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::ImageView>& icon() const { return icon_; }
    const std::shared_ptr<ui::Label>& glyph() const { return glyph_; }

    // Text on the row colour (text colour and font as given); clears icon and glyph.
    void setName(const std::string& text, gfx::Color color, const std::optional<gfx::Font>& font,
                 gfx::Color textColor);
    // ... with an icon at (10, 10, 27, 27) when an image is given.
    void setName(const std::string& text, const std::shared_ptr<gfx::Image>& icon, gfx::Color color,
                 const std::optional<gfx::Font>& font, gfx::Color textColor);
    // Text in the ordinary text colour, and a white glyph at the left when both the glyph and its
    // font are given.
    void setNameWithGlyph(const std::string& text, const std::optional<std::string>& glyph,
                          gfx::Color color, const std::optional<gfx::Font>& font,
                          const std::optional<gfx::Font>& glyphFont);

    void depictSelected();
    void depictUnselected();

    // The touch phases, at points of the row's bounds.
    void touchesBegan(gfx::Point p);
    void touchesMoved(gfx::Point p);
    void touchesCancelled();
    void touchesEnded(gfx::Point p);

    // A finger down and up at a point.
    bool handleTap(gfx::Point p) override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    std::weak_ptr<JOVMenuItemDelegate> delegate_;
    bool isSelected_ = false;
    std::shared_ptr<ui::View> shadingView_;
    gfx::Point menuPosition_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::ImageView> icon_;
    std::shared_ptr<ui::Label> glyph_;
};

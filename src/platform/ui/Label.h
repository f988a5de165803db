#pragma once

#include <optional>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ParagraphStyle.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

// Text in a font and colour, centred vertically in the bounds as on the device.
class Label : public View {
  public:
    Label();
    explicit Label(gfx::Rect frame);
    std::string className() const override { return "Label"; }

    const std::string& text() const { return text_; }
    virtual void setText(std::string text);
    // Attributed text takes the place of text, font and colour while set.
    const std::optional<gfx::AttributedString>& attributedText() const { return attributed_; }
    virtual void setAttributedText(std::optional<gfx::AttributedString> text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font) { font_ = font; }
    gfx::Color textColor() const { return textColor_; }
    // Recolours attributed text too, all of it.
    void setTextColor(gfx::Color c);
    std::optional<gfx::Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<gfx::Color> c) { highlightedTextColor_ = c; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment a) { alignment_ = a; }
    gfx::LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(gfx::LineBreakMode m) { lineBreak_ = m; }
    // 0 means as many as fit.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n) { lines_ = n < 0 ? 0 : n; }
    bool adjustsFontSizeToFitWidth() const { return adjustsToFit_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsToFit_ = on; }
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double f) { minimumScaleFactor_ = f; }
    std::optional<gfx::Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<gfx::Color> c) { shadowColor_ = c; }
    gfx::Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(gfx::Size s) { shadowOffset_ = s; }

    // The font actually drawn: smaller than font() when adjusting to fit the width.
    gfx::Font effectiveFont() const;
    // The rectangle the text takes inside the bounds.
    gfx::Rect textRect() const;
    // The text laid out as it is drawn, and where (in the bounds).
    struct DrawnText {
        gfx::TextLayout layout;
        gfx::Rect rect;
    };
    virtual DrawnText drawnText() const;
    // Where the lines drawn lie, in the bounds.
    std::vector<gfx::Rect> lineRects() const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    // The text, or for an icon font its accessibility label or its symbols' names.
    std::string shownName() const;

    gfx::Size textSize(double width, const gfx::Font& font) const;
    // The plain text in a colour, or the attributed text, laid out in `rect`.
    gfx::TextLayout layoutIn(const gfx::Rect& rect, gfx::Color color) const;
    gfx::Color shownColor() const;
    std::string text_;
    std::optional<gfx::AttributedString> attributed_;
    gfx::Font font_ = gfx::Font::systemFont(17);
    gfx::Color textColor_ = gfx::Color::black();
    std::optional<gfx::Color> highlightedTextColor_;
    std::optional<gfx::Color> shadowColor_;
    gfx::Size shadowOffset_{0, -1};
    bool highlighted_ = false;
    bool enabled_ = true;
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
    gfx::LineBreakMode lineBreak_ = gfx::LineBreakMode::TruncateTail;
    int lines_ = 1;
    bool adjustsToFit_ = false;
    double minimumScaleFactor_ = 0;
};

// Quotes text for descriptions: one line, cut at 60 characters.
std::string quoteForDescription(const std::string& text);
// What icon-font text shows, by the names of its symbols ("back", "menu play"); a letter with no
// symbol stays as it is.
std::string iconTextName(const std::string& text);

}  // namespace ui

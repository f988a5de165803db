#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"

namespace ui {

// A label whose markup marks runs with <span class='name'>...</span> (double quotes too). Each
// name has a style (font and colour); text outside a span, or in a span of a name without a
// style, takes the default style. Spans do not nest; any other tag is shown as it stands.
class SpanLabel : public Label {
  public:
    struct Style {
        gfx::Font font;
        gfx::Color color;
        bool operator==(const Style&) const = default;
    };
    // A run of shown text and the span name it came from ("" outside spans).
    struct Piece {
        std::string text;
        std::string style;
        bool operator==(const Piece&) const = default;
    };

    SpanLabel();
    explicit SpanLabel(gfx::Rect frame);
    std::string className() const override { return "SpanLabel"; }

    static std::vector<Piece> parse(std::string_view markup);

    const std::string& markup() const { return markup_; }
    void setMarkup(std::string markup);
    const Style& defaultStyle() const { return defaultStyle_; }
    void setDefaultStyle(Style style);
    std::optional<Style> style(const std::string& name) const;
    void setStyle(const std::string& name, Style style);
    const std::vector<Piece>& pieces() const { return pieces_; }
    // The style the piece is drawn in.
    Style styleOf(const Piece& piece) const;

    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    void rebuild();

    std::string markup_;
    std::vector<Piece> pieces_;
    Style defaultStyle_;
    std::map<std::string, Style> styles_;
};

}  // namespace ui

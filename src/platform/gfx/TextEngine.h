#pragma once

// Internal to the gfx library: only its .cpp files include this (it brings in Pango and Cairo).

#include <memory>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/LibCairo.h"
#include "platform/gfx/LibPango.h"
#include "platform/gfx/TextLayout.h"

namespace gfx::engine {

struct GObjectUnref {
    void operator()(void* p) const {
        if (p) pango().g_object_unref(p);
    }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

// This thread's Pango context for layout: unhinted metrics, so sizes do not depend on the
// scale a layout is later drawn at.
PangoContext* threadContext();

// A new description of the installed face that draws `font` (free with
// pango_font_description_free).
PangoFontDescription* newFontDescription(const Font& font);

// Icon-font symbols: a box of `size` points with its top left at (x, top).
void drawIconSymbol(cairo_t* cr, char32_t letter, double x, double top, double size);
// Pango's shape renderer for icon-font characters (the shape's data is the letter).
void renderIconShape(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer data);
// The share of an icon box above the baseline.
constexpr double kIconAscent = 0.8;

}  // namespace gfx::engine

namespace gfx {

struct TextLayout::Impl {
    struct Paragraph {
        engine::LayoutPtr layout;
        double top = 0;        // points from the top of the text
        double left = 0;       // points from the left: an unwrapped line placed by its alignment
        int visibleLines = 0;  // lines drawn from this paragraph
        double visibleHeight = 0;
        std::size_t byteStart = 0;  // offset of the paragraph in the full text
    };
    AttributedString text;
    std::vector<Paragraph> paragraphs;
    double width = kUnlimited;
    Size size;
    int lines = 0;
    bool truncated = false;
    TextAlignment firstAlignment = TextAlignment::Natural;
};

}  // namespace gfx

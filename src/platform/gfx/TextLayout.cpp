/*
 * Lays out attributed text with Pango, one PangoLayout per paragraph stacked from the top, and
 * answers for its size, line rectangles, hit tests and truncation. The TextLayout constructor
 * keeps the layouts for the later queries, while measureText runs the same paragraph loop over
 * line metrics cached per thread and builds a TextLayout only when an ellipsis may change the
 * result. The two loops must change together, or measured and laid-out sizes drift apart. Offsets
 * are UTF-8 bytes inside and become UTF-16 indexes at the edges; lengths are points outside and
 * integer Pango units inside. The font-fitting functions at the end search for a size by measuring
 * repeatedly.
 */
#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/base/Text.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {

namespace {

constexpr double kMaxWidth = 1e6;  // points; keeps Pango units in range

// The clamp comes before the scaling: 1e6 points times 1024 is about 1.02e9, which still fits an
// int, and an infinite length becomes the limit instead of overflowing.
int units(double points) {
    return int(std::lround(std::clamp(points, -kMaxWidth, kMaxWidth) * PANGO_SCALE));
}
double points(int u) {
    return u / double(PANGO_SCALE);
}

// Pango takes colour channels as 16 bits: 1.0 gives 65535 and 0.5 gives 32768. Components outside
// 0 to 1 are clamped so they cannot wrap around.
guint16 channel16(double v) {
    return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

bool isTruncating(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail ||
           m == LineBreakMode::TruncateMiddle;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode m) {
    switch (m) {
        case LineBreakMode::TruncateHead:
            return PANGO_ELLIPSIZE_START;
        case LineBreakMode::TruncateMiddle:
            return PANGO_ELLIPSIZE_MIDDLE;
        case LineBreakMode::TruncateTail:
            return PANGO_ELLIPSIZE_END;
        default:
            return PANGO_ELLIPSIZE_NONE;
    }
}

// Byte offsets into the full text, end exclusive. The separator belongs to neither of the
// paragraphs it divides.
struct ParagraphRange {
    std::size_t begin;
    std::size_t end;
};

// Paragraphs end at "\n", "\r\n", "\r" and U+2029.
std::vector<ParagraphRange> splitParagraphs(const std::string& s) {
    // "a\r\nb\n" gives {0,1}, {3,4} and {5,5}: a trailing separator opens one more, empty
    // paragraph, which later takes the height of a line. Empty text gives no paragraph at all.
    std::vector<ParagraphRange> out;
    if (s.empty()) return out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size();) {
        // Length in bytes of the separator at i, 0 for ordinary text. "\r\n" counts as one
        // separator, or it would leave an empty paragraph in between. The three-byte comparison
        // stops at the end of the string, so a short tail simply does not match.
        std::size_t sep = 0;
        if (s[i] == '\n')
            sep = 1;
        else if (s[i] == '\r')
            sep = (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
        else if (s.compare(i, 3, "\xE2\x80\xA9") == 0)
            sep = 3;
        if (sep == 0) {
            ++i;
            continue;
        }
        out.push_back({start, i});
        i += sep;
        start = i;
    }
    out.push_back({start, s.size()});
    return out;
}

// The list takes ownership of the attribute. The range is in bytes of the layout's own text, end
// exclusive, and has to be set because a new attribute covers the whole text.
void insert(PangoAttrList* list, PangoAttribute* attr, std::size_t begin, std::size_t end) {
    attr->start_index = guint(begin);
    attr->end_index = guint(end);
    engine::pango().pango_attr_list_insert(list, attr);
}

// Each icon-font character becomes a square shape that the icon renderer draws.
void addIconShapes(PangoAttrList* list, const std::string& text, std::size_t begin, std::size_t end,
                   double size) {
    // Negative y is above the baseline: a 20 point icon reaches 16 points above it and 4 below.
    PangoRectangle box{0, -units(size * engine::kIconAscent), units(size), units(size)};
    for (std::size_t p = begin; p < end;) {
        // nextCodePoint moves p past the character, which both advances the loop and gives the
        // byte range of the shape.
        const std::size_t start = p;
        const char32_t c = base::text::nextCodePoint(text, p);
        // The letter itself is stored in the data pointer, so there is nothing to copy or destroy
        // and both callbacks are null.
        PangoAttribute* shape = engine::pango().pango_attr_shape_new_with_data(
            &box, &box, GUINT_TO_POINTER(c), nullptr, nullptr);
        insert(list, shape, start, p);
    }
}

// Attributes of the spans of one paragraph, at offsets local to it.
PangoAttrList* attributesFor(const AttributedString& text, const std::string& local,
                             ParagraphRange pr) {
    // The caller owns the returned list and must unref it.
    PangoAttrList* list = engine::pango().pango_attr_list_new();
    // A word broken across lines gets no hyphen (a link would read as another address).
    insert(list, engine::pango().pango_attr_insert_hyphens_new(FALSE), 0, local.size());
    for (const auto& span : text.spans()) {
        // Clips the span to the paragraph, then shifts it to local offsets: span 5 to 14 in a
        // paragraph at 10 to 20 becomes 0 to 4. In an empty paragraph no span survives this, so
        // its font has to come from the layout's own description.
        std::size_t b = std::max(span.begin, pr.begin), e = std::min(span.end, pr.end);
        if (b >= e) continue;
        b -= pr.begin;
        e -= pr.begin;
        const TextAttributes& a = span.attributes;
        Font font = a.effectiveFont();
        PangoFontDescription* desc = engine::newFontDescription(font);
        insert(list, engine::pango().pango_attr_font_desc_new(desc), b, e);
        // The attribute holds its own copy of the description.
        engine::pango().pango_font_description_free(desc);
        if (font.isIconFont()) addIconShapes(list, local, b, e, font.pointSize());

        Color fg = a.effectiveForegroundColor();
        insert(list,
               engine::pango().pango_attr_foreground_new(channel16(fg.r()), channel16(fg.g()),
                                                         channel16(fg.b())),
               b, e);
        // Pango keeps alpha in an attribute apart from the colour, and without one the text is
        // opaque.
        if (fg.a() < 1)
            insert(list, engine::pango().pango_attr_foreground_alpha_new(channel16(fg.a())), b, e);
        if (a.backgroundColor && !a.backgroundColor->isClear()) {
            const Color& bg = *a.backgroundColor;
            insert(list,
                   engine::pango().pango_attr_background_new(channel16(bg.r()), channel16(bg.g()),
                                                             channel16(bg.b())),
                   b, e);
            if (bg.a() < 1)
                insert(list, engine::pango().pango_attr_background_alpha_new(channel16(bg.a())), b,
                       e);
        }
        if (a.underline)
            insert(list, engine::pango().pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), b, e);
        if (a.strikethrough) insert(list, engine::pango().pango_attr_strikethrough_new(TRUE), b, e);
        if (a.kern && *a.kern != 0)
            insert(list, engine::pango().pango_attr_letter_spacing_new(units(*a.kern)), b, e);
    }
    return list;
}

// Builds the unlimited-height layout of one paragraph; cutting to a number of lines is left to the
// constructor. The result may depend only on what ParagraphKey holds: if this function starts to
// read anything else, the key must gain it too, or cachedMetrics returns metrics of a different
// layout.
engine::LayoutPtr makeLayout(const AttributedString& text, ParagraphRange pr, double width,
                             const ParagraphStyle& style, bool wrap) {
    engine::LayoutPtr layout(engine::pango().pango_layout_new(engine::threadContext()));
    PangoLayout* l = layout.get();
    std::string local = text.string().substr(pr.begin, pr.end - pr.begin);
    engine::pango().pango_layout_set_text(l, local.c_str(), int(local.size()));

    // An empty paragraph still takes the height of its font.
    Font first = text.attributesAt(text.utf16Index(pr.begin)).effectiveFont();
    // The description set here is what an empty paragraph is measured by, so one in an icon font
    // gets the height of Helvetica at the same size. Icon characters in the text take their size
    // from their shapes.
    if (first.isIconFont()) first = *Font::named("Helvetica", first.pointSize());
    PangoFontDescription* desc = engine::newFontDescription(first);
    engine::pango().pango_layout_set_font_description(l, desc);
    engine::pango().pango_font_description_free(desc);

    PangoAttrList* attrs = attributesFor(text, local, pr);
    engine::pango().pango_layout_set_attributes(l, attrs);
    engine::pango().pango_attr_list_unref(attrs);

    // Without a width Pango keeps the paragraph on one line, which is what unwrapped or unlimited
    // text needs. A negative width would mean the same to Pango, hence the floor at 0.
    if (wrap && std::isfinite(width)) {
        engine::pango().pango_layout_set_width(l, units(std::max(width, 0.0)));
        engine::pango().pango_layout_set_wrap(l, style.lineBreakMode == LineBreakMode::CharWrap
                                                     ? PANGO_WRAP_CHAR
                                                     : PANGO_WRAP_WORD_CHAR);
    }
    switch (style.alignment) {
        case TextAlignment::Center:
            engine::pango().pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::Right:
            engine::pango().pango_layout_set_alignment(l, PANGO_ALIGN_RIGHT);
            break;
        case TextAlignment::Justified:
            engine::pango().pango_layout_set_justify(l, TRUE);
            break;
        default:
            engine::pango().pango_layout_set_alignment(l, PANGO_ALIGN_LEFT);
            break;
    }
    if (style.lineSpacing > 0)
        engine::pango().pango_layout_set_spacing(l, units(style.lineSpacing));
    // Once a line spacing factor is set, Pango ignores the fixed spacing given above, so leaving a
    // multiple of 1 unset keeps lineSpacing in effect.
    if (style.lineHeightMultiple > 0 && style.lineHeightMultiple != 1) {
        engine::pango().pango_layout_set_line_spacing(l, float(style.lineHeightMultiple));
    }
    if (style.firstLineHeadIndent != 0)
        engine::pango().pango_layout_set_indent(l, units(style.firstLineHeadIndent));
    return layout;
}

// The lines of a laid-out paragraph, in layout units.
struct ParagraphMetrics {
    struct Line {
        // Measured from the top of the paragraph, so it is also the height of the paragraph when
        // cut after this line.
        int bottom = 0;
        int width = 0;
    };
    std::vector<Line> lines;
    int width = 0;  // of the whole paragraph
};

// Pango gives even an empty text one line, so the result always has at least one entry;
// measureText relies on that.
ParagraphMetrics metricsOf(PangoLayout* layout) {
    ParagraphMetrics m;
    PangoLayoutIter* it = engine::pango().pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        engine::pango().pango_layout_iter_get_line_extents(it, nullptr, &logical);
        m.lines.push_back({logical.y + logical.height, logical.width});
    } while (engine::pango().pango_layout_iter_next_line(it));
    engine::pango().pango_layout_iter_free(it);
    PangoRectangle logical;
    engine::pango().pango_layout_get_extents(layout, nullptr, &logical);
    m.width = logical.width;
    return m;
}

// How many lines of a paragraph at `top` fit the limits after `shown` lines (the first line of
// the text always shows).
int fittingLines(const ParagraphMetrics& m, double top, int shown, int maxLines, double maxHeight) {
    // With maxLines 3 and 2 lines already shown, a paragraph of 4 lines keeps 1. A maxLines of 0
    // sets no limit.
    int keep = 0;
    for (const auto& line : m.lines) {
        if (maxLines > 0 && shown + keep >= maxLines) break;
        // The hundredth of a point absorbs the rounding to Pango units, so a text given exactly
        // its own measured height still fits.
        if (shown + keep > 0 && top + points(line.bottom) > maxHeight + 0.01) break;
        ++keep;
    }
    return keep;
}

// What a paragraph's layout depends on: its text and spans, the attributes at its start (its
// font and style), and the width when it wraps.
struct ParagraphKey {
    std::string text;
    // Offsets are local to the paragraph, so the same line at different places in different texts
    // shares one entry.
    std::vector<AttributedString::Span> spans;
    // An empty paragraph has no spans, so its font and style are told apart by this alone.
    TextAttributes first;
    double width = 0;
    bool wrap = false;

    bool operator==(const ParagraphKey&) const = default;
};

// Spans and attributes are left out of the hash: paragraphs that differ only in them share a
// bucket and are separated by the full comparison.
struct ParagraphKeyHash {
    std::size_t operator()(const ParagraphKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        h ^= std::hash<double>{}(k.width) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h ^ std::size_t(k.wrap);
    }
};

ParagraphKey paragraphKey(const AttributedString& text, ParagraphRange pr, double width,
                          bool wrap) {
    ParagraphKey key;
    key.text = text.string().substr(pr.begin, pr.end - pr.begin);
    for (const auto& span : text.spans()) {
        std::size_t b = std::max(span.begin, pr.begin), e = std::min(span.end, pr.end);
        if (b < e) key.spans.push_back({b - pr.begin, e - pr.begin, span.attributes});
    }
    key.first = text.attributesAt(text.utf16Index(pr.begin));
    // The width counts only when it wraps. Otherwise it is stored as 0, so one entry serves every
    // unwrapped width, and a NaN, which never equals itself, cannot get into the key.
    key.wrap = wrap && std::isfinite(width);
    key.width = key.wrap ? width : 0;
    return key;
}

// Lists ask the heights of the same texts at every layout pass, and texts repeat their lines:
// each thread keeps the metrics of the paragraphs it measured lately.
const ParagraphMetrics& cachedMetrics(const AttributedString& text, ParagraphRange pr, double width,
                                      const ParagraphStyle& style, bool wrap) {
    constexpr std::size_t kMaxCached = 4096;
    thread_local std::unordered_map<ParagraphKey, ParagraphMetrics, ParagraphKeyHash> cache;
    // The style is not passed to the key: it must be the one at the start of the paragraph, which
    // the key already holds among the first attributes.
    ParagraphKey key = paragraphKey(text, pr, width, wrap);
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    // A full cache is dropped whole, which invalidates references returned earlier. Callers must
    // be done with one result before they ask for the next on the same thread.
    if (cache.size() >= kMaxCached) cache.clear();
    engine::LayoutPtr layout = makeLayout(text, pr, width, style, wrap);
    // Only the numbers are kept; the layout is freed on return.
    return cache.emplace(std::move(key), metricsOf(layout.get())).first->second;
}

// Where a line with `free` points to spare starts, by its alignment.
double alignedOffset(TextAlignment alignment, double free) {
    // A line wider than its space starts at the left edge rather than at a negative offset. With
    // 30 points free, a centred line starts at 15 and a right-aligned one at 30.
    if (free <= 0) return 0;
    if (alignment == TextAlignment::Center) return free / 2;
    if (alignment == TextAlignment::Right) return free;
    return 0;
}

// Bottom of line `count` (1-based) in layout units, and the widest of those lines.
void linesExtent(PangoLayout* layout, int count, int* bottom, int* widest) {
    *bottom = 0;
    *widest = 0;
    PangoLayoutIter* it = engine::pango().pango_layout_get_iter(layout);
    int n = 0;
    do {
        // Stops after `count` lines, or earlier when the layout has fewer.
        if (n++ >= count) break;
        PangoRectangle logical;
        engine::pango().pango_layout_iter_get_line_extents(it, nullptr, &logical);
        *bottom = logical.y + logical.height;
        *widest = std::max(*widest, logical.width);
    } while (engine::pango().pango_layout_iter_next_line(it));
    engine::pango().pango_layout_iter_free(it);
}

}  // namespace

// Places paragraphs downwards until a limit is met. A maxLines of 0 or less and a NaN maxHeight
// mean no limit. The text is copied into the Impl, because characterIndexAt needs it later.
TextLayout::TextLayout(const AttributedString& text, double width, int maxLines, double maxHeight)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.text = text;
    m.width = width;
    if (maxLines < 0) maxLines = 0;
    if (std::isnan(maxHeight)) maxHeight = kUnlimited;
    const std::vector<ParagraphRange> ranges = splitParagraphs(m.text.string());
    if (ranges.empty()) return;
    // Only originIn uses this, to place the whole of a text that was laid out without a width.
    m.firstAlignment = m.text.attributesAt(0).paragraphStyle.value_or(ParagraphStyle{}).alignment;

    double y = 0;
    double widest = 0;
    int shown = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const ParagraphRange pr = ranges[i];
        // A paragraph takes its style from the attributes at its first character; a style that
        // starts later in it has no effect on the layout.
        const ParagraphStyle style = m.text.attributesAt(m.text.utf16Index(pr.begin))
                                         .paragraphStyle.value_or(ParagraphStyle{});
        // Adds to the paragraphSpacing of the paragraph above: 6 points after and 4 before leave a
        // gap of 10.
        if (i > 0) y += style.paragraphSpacingBefore;
        // One line in clip mode is cut at the edge rather than wrapped.
        const bool wrap = !(maxLines == 1 && style.lineBreakMode == LineBreakMode::Clip);
        Impl::Paragraph p;
        p.layout = makeLayout(m.text, pr, width, style, wrap);
        p.top = y;
        p.byteStart = pr.begin;
        PangoLayout* l = p.layout.get();
        const int total = engine::pango().pango_layout_get_line_count(l);

        // Uses the natural lines, so it has to run before the layout is ellipsized below.
        int keep = fittingLines(metricsOf(l), y, shown, maxLines, maxHeight);

        // Cannot happen to the first paragraph, because fittingLines always grants the first line
        // of the text.
        if (keep == 0) {
            m.truncated = true;
            break;
        }
        const bool limitReached = maxLines > 0 && shown + keep >= maxLines;
        // The text also ends here when this paragraph fits whole but uses up the last allowed line
        // while others follow.
        const bool cut = keep < total || (i + 1 < ranges.size() && limitReached);
        // Wrapping is off only in clip mode, so a layout that gets here already has its width set,
        // and Pango needs one to ellipsize.
        if (cut && isTruncating(style.lineBreakMode) && std::isfinite(width)) {
            engine::pango().pango_layout_set_ellipsize(l, ellipsizeMode(style.lineBreakMode));
            // A negative height is a number of lines to Pango, counted per paragraph, and each
            // layout holds just one. Ellipsizing can change the line count, so it is read again.
            engine::pango().pango_layout_set_height(l, -keep);
            keep = std::min(keep, engine::pango().pango_layout_get_line_count(l));
        }
        bool clipped = false;
        if (!wrap && std::isfinite(width)) {
            PangoRectangle logical;
            engine::pango().pango_layout_get_extents(l, nullptr, &logical);
            // Same tolerance as in fittingLines, so rounding alone does not count as clipping.
            clipped = points(logical.width) > width + 0.01;
            if (clipped) m.truncated = true;
        }
        if (engine::pango().pango_layout_is_ellipsized(l) || keep < total) m.truncated = true;

        int bottom = 0, lineWidest = 0;
        // Measured on the final layout, since an ellipsis may have changed the last line's width
        // and height.
        linesExtent(l, keep, &bottom, &lineWidest);
        // Pango aligns a line without a wrap width within itself: the rest of the width is ours.
        if (!wrap && std::isfinite(width) && !clipped)
            p.left = alignedOffset(style.alignment, width - points(lineWidest));
        p.visibleLines = keep;
        // Leaves out paragraph spacing, so a point in the gap between paragraphs hits neither of
        // them.
        p.visibleHeight = points(bottom);
        // A clipped line takes the whole width and no more.
        widest = std::max(widest, clipped ? width : points(lineWidest));
        y += p.visibleHeight;
        shown += keep;
        m.paragraphs.push_back(std::move(p));
        if (cut) {
            if (i + 1 < ranges.size()) m.truncated = true;
            break;
        }
        if (i + 1 < ranges.size()) y += style.paragraphSpacing;
    }
    m.size = Size{widest, y};
    m.lines = shown;
}

// Defaulted here because destroying or replacing an Impl needs its full definition. A moved-from
// layout has no Impl: it may only be destroyed or assigned to.
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

Size TextLayout::size() const {
    return impl_->size;
}
int TextLayout::lineCount() const {
    return impl_->lines;
}
bool TextLayout::isTruncated() const {
    return impl_->truncated;
}
// Counts over the whole layout of each kept paragraph, including lines beyond the visible ones.
int TextLayout::unknownGlyphCount() const {
    int n = 0;
    for (const auto& p : impl_->paragraphs)
        n += engine::pango().pango_layout_get_unknown_glyphs_count(p.layout.get());
    return n;
}

std::vector<Rect> TextLayout::lineRects() const {
    std::vector<Rect> out;
    for (const auto& p : impl_->paragraphs) {
        PangoLayoutIter* it = engine::pango().pango_layout_get_iter(p.layout.get());
        int n = 0;
        do {
            if (n++ >= p.visibleLines) break;
            PangoRectangle r;
            engine::pango().pango_layout_iter_get_line_extents(it, nullptr, &r);
            out.emplace_back(p.left + points(r.x), p.top + points(r.y), points(r.width),
                             points(r.height));
        } while (engine::pango().pango_layout_iter_next_line(it));
        engine::pango().pango_layout_iter_free(it);
    }
    return out;
}

// Gives the UTF-16 index of the character under a point relative to the top left of the text.
// There is none in the spacing between paragraphs, outside the text, or where Pango finds the
// point beside a line.
std::optional<std::size_t> TextLayout::characterIndexAt(Point pt) const {
    for (const auto& p : impl_->paragraphs) {
        if (pt.y < p.top || pt.y >= p.top + p.visibleHeight) continue;
        int index = 0, trailing = 0;
        if (!engine::pango().pango_layout_xy_to_index(p.layout.get(), units(pt.x - p.left),
                                                      units(pt.y - p.top), &index, &trailing)) {
            return std::nullopt;
        }
        // Pango's index is a byte offset in the paragraph: index 3 in a paragraph starting at byte
        // 12 is byte 15 of the text. The trailing value is not used, so the right half of a
        // character still yields that character.
        return impl_->text.utf16Index(p.byteStart + std::size_t(index));
    }
    return std::nullopt;
}

// With a finite width the lines are already aligned inside the layout, and shifting here would
// align them twice. Without one the text moves as a block: 120 points centred in 200 start 40 in,
// and a text wider than the rectangle sticks out on both sides.
Point TextLayout::originIn(const Rect& rect) const {
    Point o = rect.origin;
    if (std::isfinite(impl_->width)) return o;
    const double free = rect.width() - impl_->size.width;
    if (impl_->firstAlignment == TextAlignment::Center)
        o.x += free / 2;
    else if (impl_->firstAlignment == TextAlignment::Right)
        o.x += free;
    return o;
}

namespace {

// Replaces byte for byte, so "\r\n" becomes two spaces and the length stays the same.
std::string singleLine(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

}  // namespace

// Gives the size a TextLayout with the same arguments would have, mostly from cached metrics. Each
// step mirrors the constructor's loop.
Size measureText(const AttributedString& text, double width, int maxLines, double maxHeight) {
    if (maxLines < 0) maxLines = 0;
    if (std::isnan(maxHeight)) maxHeight = TextLayout::kUnlimited;
    const std::vector<ParagraphRange> ranges = splitParagraphs(text.string());
    double y = 0;
    double widest = 0;
    int shown = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const ParagraphRange pr = ranges[i];
        const ParagraphStyle style =
            text.attributesAt(text.utf16Index(pr.begin)).paragraphStyle.value_or(ParagraphStyle{});
        if (i > 0) y += style.paragraphSpacingBefore;
        const bool wrap = !(maxLines == 1 && style.lineBreakMode == LineBreakMode::Clip);
        // The reference holds until the next call in this loop, which may clear the cache.
        const ParagraphMetrics& m = cachedMetrics(text, pr, width, style, wrap);
        const int keep = fittingLines(m, y, shown, maxLines, maxHeight);
        if (keep == 0) break;
        const int total = int(m.lines.size());
        const bool limitReached = maxLines > 0 && shown + keep >= maxLines;
        const bool cut = keep < total || (i + 1 < ranges.size() && limitReached);
        // An ellipsis changes the last line: only a layout knows it.
        if (cut && isTruncating(style.lineBreakMode) && std::isfinite(width))
            return TextLayout(text, width, maxLines, maxHeight).size();
        const bool clipped = !wrap && std::isfinite(width) && points(m.width) > width + 0.01;
        int lineWidest = 0;
        for (int n = 0; n < keep; ++n)
            lineWidest = std::max(lineWidest, m.lines[std::size_t(n)].width);
        widest = std::max(widest, clipped ? width : points(lineWidest));
        // keep is at least 1 here, so the index is valid.
        y += points(m.lines[std::size_t(keep - 1)].bottom);
        shown += keep;
        if (cut) break;
        if (i + 1 < ranges.size()) y += style.paragraphSpacing;
    }
    return Size{widest, y};
}

// Returns the font unchanged when the text already fits. At minScale the search stops, so the
// result can still be wider than `width`.
Font fontFittingWidth(std::string_view text, const Font& font, double width, double minScale) {
    const double full = measure(text, font).width;
    if (full <= width || full <= 0) return font;
    // First guess by proportion: 200 points of text in 150 give 0.75. The check above has ruled
    // out a division by zero.
    double scale = std::max(minScale, width / full);
    Font fitted = font.withSize(font.pointSize() * scale);
    // Measurement is not exactly linear in the size: step down until it fits.
    while (scale > minScale && measure(text, fitted).width > width) {
        // The floor makes the scale land exactly on minScale, which ends the loop.
        scale = std::max(minScale, scale - 0.02);
        fitted = font.withSize(font.pointSize() * scale);
    }
    return fitted;
}

namespace {

// Measures with and without the line limit: if the limit drops any line, the limited height is
// smaller. Word wrap is not a truncating mode, so neither call has to build an ellipsized layout.
bool showsWhole(std::string_view text, const Font& font, Size box, int maxLines) {
    TextAttributes a;
    a.font = font;
    ParagraphStyle style;
    style.lineBreakMode = LineBreakMode::WordWrap;
    a.paragraphStyle = style;
    const AttributedString string(text, a);
    const Size whole = measureText(string, box.width);
    const Size shown = measureText(string, box.width, maxLines);
    return shown.height >= whole.height && whole.height <= box.height && whole.width <= box.width;
}

}  // namespace

// Tries 1, 0.98, 0.96 and so on, so the first hit is the largest of these steps that shows
// everything. The font at minScale is returned without a check. Every step may lay the text out
// anew, as a new size misses the cache.
Font fontFittingLines(std::string_view text, const Font& font, Size box, int maxLines,
                      double minScale) {
    double scale = 1;
    Font fitted = font;
    while (scale > minScale && !showsWhole(text, fitted, box, maxLines)) {
        scale = std::max(minScale, scale - 0.02);
        fitted = font.withSize(font.pointSize() * scale);
    }
    return fitted;
}

// Size of the text on one line: line breaks are turned into spaces first, or they would start new
// paragraphs.
Size measure(std::string_view text, const Font& font) {
    TextAttributes a;
    a.font = font;
    return measureText(AttributedString(singleLine(text), a));
}

// Unlike measure, keeps the line breaks in the text. The one style covers the whole string, so
// every paragraph gets the same break mode, and a truncating one includes the ellipsis in the
// size.
Size boundingSize(std::string_view text, const Font& font, double maxWidth, LineBreakMode lineBreak,
                  int maxLines) {
    TextAttributes a;
    a.font = font;
    ParagraphStyle style;
    style.lineBreakMode = lineBreak;
    a.paragraphStyle = style;
    return measureText(AttributedString(text, a), maxWidth, maxLines);
}

}  // namespace gfx

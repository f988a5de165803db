/*
 * Turns markup with named spans into attributed text for the base label. parse splits the markup
 * into pieces that carry a span name and no style, and rebuild looks up each name to produce the
 * final text. Because the pieces are kept, changing a style only needs a rebuild, and styles and
 * markup may be set in either order.
 */
#include "platform/ui/SpanLabel.h"

#include "platform/gfx/AttributedString.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

namespace {

// "<span class='name'>" at `at`: the name and where the tag ends.
std::optional<std::pair<std::string, std::size_t>> openingTag(std::string_view s, std::size_t at) {
    constexpr std::string_view kOpen = "<span class=";
    // Callers pass a position inside the text, as substr throws for one past its end.
    if (s.substr(at, kOpen.size()) != kOpen) return std::nullopt;
    std::size_t q = at + kOpen.size();
    if (q >= s.size() || (s[q] != '\'' && s[q] != '"')) return std::nullopt;
    // Looks for the same kind of quote that opened the name, so a name in double quotes may
    // contain a single one.
    std::size_t close = s.find(s[q], q + 1);
    if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != '>')
        return std::nullopt;
    // For "<span class='a'>hi" at 0, the quotes are at 12 and 14, so the name is "a" and reading
    // goes on at 16, after the '>'.
    return std::make_pair(std::string(s.substr(q + 1, close - q - 1)), close + 2);
}

}  // namespace

SpanLabel::SpanLabel() : SpanLabel(gfx::Rect{}) {}

SpanLabel::SpanLabel(gfx::Rect frame)
    : Label(frame), defaultStyle_{gfx::Font::systemFont(17), gfx::Color::black()} {}

// "a <span class='b'>c</span>" gives the pieces "a " with no name and "c" with the name b.
std::vector<SpanLabel::Piece> SpanLabel::parse(std::string_view s) {
    constexpr std::string_view kClose = "</span>";
    std::vector<Piece> out;
    std::string current;
    std::string style;
    // Must run before style changes, since the collected text belongs to the old one. Empty text
    // makes no piece, so an empty span leaves no trace. The clear is needed because a moved-from
    // string has no specified content.
    auto flush = [&] {
        if (!current.empty()) out.push_back({std::move(current), style});
        current.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            // Opening tags count only outside a span. Inside one they are kept as text, and the
            // first closing tag ends the span.
            if (auto open = style.empty() ? openingTag(s, i) : std::nullopt) {
                flush();
                style = open->first;
                i = open->second;
                continue;
            }
            // A closing tag with no open span falls through and is shown as text.
            if (!style.empty() && s.substr(i, kClose.size()) == kClose) {
                flush();
                style.clear();
                i += kClose.size();
                continue;
            }
        }
        current += s[i++];
    }
    // Emits the text after the last tag; a span that is never closed keeps its style up to the
    // end.
    flush();
    return out;
}

void SpanLabel::setMarkup(std::string markup) {
    markup_ = std::move(markup);
    pieces_ = parse(markup_);
    rebuild();
}

void SpanLabel::setDefaultStyle(Style style) {
    defaultStyle_ = std::move(style);
    rebuild();
}

std::optional<SpanLabel::Style> SpanLabel::style(const std::string& name) const {
    auto found = styles_.find(name);
    if (found == styles_.end()) return std::nullopt;
    return found->second;
}

void SpanLabel::setStyle(const std::string& name, Style style) {
    // Replaces an earlier style of the same name; pieces that use the name pick it up in the
    // rebuild.
    styles_.insert_or_assign(name, std::move(style));
    rebuild();
}

SpanLabel::Style SpanLabel::styleOf(const Piece& piece) const {
    if (piece.style.empty()) return defaultStyle_;
    // A name without a style falls back to the default, so its text is still shown.
    return style(piece.style).value_or(defaultStyle_);
}

void SpanLabel::rebuild() {
    gfx::ParagraphStyle paragraph;
    // Alignment and line breaking are read from the label at each rebuild and given to every piece
    // alike.
    paragraph.alignment = textAlignment();
    paragraph.lineBreakMode = lineBreakMode();
    gfx::AttributedString text;
    for (const auto& piece : pieces_) {
        Style s = styleOf(piece);
        gfx::TextAttributes attributes;
        attributes.font = s.font;
        attributes.foregroundColor = s.color;
        attributes.paragraphStyle = paragraph;
        text.append(piece.text, attributes);
    }
    setAttributedText(std::move(text));
}

const PropertyTable& SpanLabel::propertyTable() {
    static const PropertyTable table = PropertyTableBuilder<SpanLabel>(Label::propertyTable())
                                           .string("markup", &SpanLabel::setMarkup)
                                           .build();
    return table;
}

}  // namespace ui

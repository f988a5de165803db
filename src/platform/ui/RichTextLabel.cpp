/*
 * Parses a small markup of br, font and a tags into attributed text, and finds the links in that
 * text again by point or by wording. Setting the markup hands the parsed result to Label; the link
 * lookups read the attributed text, not the markup, and find nothing while there is none. Tap
 * handling and linkFrame build their layout from the same width, line count and text rect, so a
 * frame found by one matches the hits of the other.
 */
#include "platform/ui/RichTextLabel.h"

#include <cmath>

#include "platform/base/Text.h"
#include "platform/gfx/TextLayout.h"

namespace ui {

namespace {

// The value of `name=` in a tag's body: quoted with ' or ", or bare up to a blank.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    // Goes on past hits inside longer words: in "font fontsize=3 size=12" the first "size" follows
    // a 't' and is passed over, the second gives "12". The '=' must follow the name directly.
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        bool startsWord = at == 0 || tag[at - 1] == ' ';
        std::size_t eq = at + name.size();
        if (!startsWord || eq >= tag.size() || tag[eq] != '=') continue;
        std::size_t v = eq + 1;
        if (v < tag.size() && (tag[v] == '\'' || tag[v] == '"')) {
            // Only the quote that opened the value closes it, so "it's" in double quotes is read
            // whole. Without a closing quote there is no value.
            std::size_t end = tag.find(tag[v], v + 1);
            if (end == std::string_view::npos) return std::nullopt;
            return std::string(tag.substr(v + 1, end - v - 1));
        }
        std::size_t end = tag.find(' ', v);
        return std::string(tag.substr(v, end == std::string_view::npos ? end : end - v));
    }
    return std::nullopt;
}

// Takes exactly '#' and six hex digits. The digits build one number from the left, so "#ff8000"
// splits into 255, 128 and 0.
std::optional<gfx::Color> hexColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    unsigned value = 0;
    for (char c : text.substr(1)) {
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return gfx::Color::from8Bit((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// Starts from a copy of the enclosing attributes and changes only what the tag names, so an inner
// font tag keeps the outer link, colour and paragraph style. A size outside 1 to 200 leaves the
// current size, an unreadable colour the current colour.
gfx::TextAttributes fontTag(std::string_view body, gfx::TextAttributes current) {
    gfx::Font font = current.effectiveFont();
    double size = font.pointSize();
    if (auto s = attribute(body, "size")) {
        if (auto n = base::text::leadingInteger(*s); n && *n > 0 && *n <= 200)
            size = static_cast<double>(*n);
    }
    // Without a face the current font's name is looked up at the new size. An unknown face keeps
    // the current font and changes only its size.
    std::string face = attribute(body, "face").value_or(font.fontName());
    if (auto named = gfx::Font::named(face, size))
        current.font = *named;
    else
        current.font = font.withSize(size);
    if (auto c = attribute(body, "color")) {
        if (auto color = hexColor(*c)) current.foregroundColor = *color;
    }
    return current;
}

}  // namespace

RichTextLabel::RichTextLabel() : RichTextLabel(gfx::Rect{}) {}

RichTextLabel::RichTextLabel(gfx::Rect frame) : Label(frame) {
    setUserInteractionEnabled(true);
    setNumberOfLines(0);
}

// Text takes the attributes of the innermost open tag: "Hi <a href=x>you</a>" gives "Hi " as in
// `base` and "you" with the link x. Unknown tags are dropped, but the text inside them stays.
gfx::AttributedString RichTextLabel::parse(std::string_view s, const gfx::TextAttributes& base) {
    gfx::AttributedString out;
    // Open tags, innermost last: each entry is the attributes inside it and the tag's name.
    std::vector<std::pair<std::string, gfx::TextAttributes>> open;
    auto current = [&] { return open.empty() ? base : open.back().second; };
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t lt = s.find('<', i);
        std::size_t gt = lt == std::string_view::npos ? lt : s.find('>', lt);
        // With no complete tag left, the rest is plain text, so "a < b" keeps its '<'.
        if (lt == std::string_view::npos || gt == std::string_view::npos) {
            out.append(s.substr(i), current());
            break;
        }
        if (lt > i) out.append(s.substr(i, lt - i), current());
        std::string_view body = s.substr(lt + 1, gt - lt - 1);
        i = gt + 1;
        std::string_view name = body.substr(0, body.find(' '));
        if (name == "br" || name == "br/") {
            out.append("\n", current());
        } else if (name == "font") {
            open.emplace_back("font", fontTag(body, current()));
        } else if (name == "a") {
            gfx::TextAttributes link = current();
            // An a tag without href gets an empty link, which `links` and `handleTap` treat as no
            // link, even inside another link.
            link.link = attribute(body, "href").value_or("");
            open.emplace_back("a", link);
        } else if (!name.empty() && name[0] == '/') {
            std::string closing(name.substr(1));
            // Closes the innermost open tag of that name and whatever was opened inside it, so
            // "</font>" also ends an a tag left open within. A closing tag that matches nothing is
            // ignored.
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
                if (it->first != closing) continue;
                // A reverse iterator's base() points one past its element; the step by next makes
                // the erase start at the matching tag itself.
                open.erase(std::next(it).base(), open.end());
                break;
            }
        }
    }
    return out;
}

void RichTextLabel::setMarkup(std::string markup) {
    markup_ = std::move(markup);
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = textAlignment();
    paragraph.lineBreakMode = gfx::LineBreakMode::WordWrap;
    gfx::TextAttributes base;
    // Font, colour and alignment are read at this call, so set them before the markup.
    base.font = font();
    base.foregroundColor = textColor();
    base.paragraphStyle = paragraph;
    setAttributedText(parse(markup_, base));
}

std::vector<RichTextLabel::Link> RichTextLabel::links() const {
    std::vector<Link> out;
    if (!attributedText()) return out;
    // Joining needs the same url and touching ranges: a run over 4 to 7 and one starting at 7
    // become one link, while two links to one url with text between them stay apart.
    for (const auto& run : attributedText()->runs()) {
        if (run.attributes.link.empty()) continue;
        // Neighbouring runs of one link (a font change inside it) join.
        if (!out.empty() && out.back().url == run.attributes.link &&
            out.back().range.end() == run.range.location) {
            out.back().text += run.text;
            out.back().range.length += run.range.length;
            continue;
        }
        out.push_back({run.attributes.link, run.text, run.range});
    }
    return out;
}

gfx::Size RichTextLabel::optimumSize(double width) const {
    if (!attributedText()) return {0, 0};
    gfx::Size s = attributedText()->boundingSize(width);
    // Rounded up, so a width of 80.2 becomes 81 and the text still fits.
    return {std::ceil(s.width), std::ceil(s.height)};
}

std::optional<std::size_t> RichTextLabel::characterAt(gfx::Point p) const {
    if (!attributedText()) return std::nullopt;
    gfx::TextLayout layout(*attributedText(), bounds().width(), numberOfLines());
    // The layout has its own origin within the text rect, so the point is shifted into layout
    // coordinates before the lookup.
    gfx::Point origin = layout.originIn(textRect());
    return layout.characterIndexAt({p.x - origin.x, p.y - origin.y});
}

// `text` must equal the link's whole joined text. If one such link has no character in the layout,
// the next with the same text is tried.
std::optional<gfx::Rect> RichTextLabel::linkFrame(const std::string& text) const {
    if (!attributedText()) return std::nullopt;
    for (const auto& link : links()) {
        if (link.text != text) continue;
        gfx::TextLayout layout(*attributedText(), bounds().width(), numberOfLines());
        gfx::Point origin = layout.originIn(textRect());
        // The first point of a line whose character belongs to the link.
        for (const auto& line : layout.lineRects()) {
            // Probes the middle of the line every 2 points, at x 1, 3, 5 for a line starting at 0.
            // The first hit gives a strip 2 points wide, not the extent of the link.
            for (double x = line.x(); x < line.x() + line.width(); x += 2) {
                gfx::Point at{x + 1, line.y() + line.height() / 2};
                auto index = layout.characterIndexAt(at);
                if (!index || *index < link.range.location || *index >= link.range.end()) continue;
                return gfx::Rect{origin.x + at.x, origin.y + line.y(), 2, line.height()};
            }
        }
    }
    return std::nullopt;
}

// True means a link was hit, even when no delegate is there to be told.
bool RichTextLabel::handleTap(gfx::Point p) {
    auto index = characterAt(p);
    if (!index) return false;
    // The url is a copy, so it stays valid if the delegate sets new markup during the call.
    std::string url = attributedText()->attributesAt(*index).link;
    if (url.empty()) return false;
    if (auto d = delegate()) d->richTextLabelDidSelectLink(*this, url);
    return true;
}

std::vector<std::string> RichTextLabel::visibleTexts() const {
    std::vector<std::string> out = Label::visibleTexts();
    // Link texts are listed again by themselves, so each can be found apart from the text around
    // it.
    for (const auto& link : links()) out.push_back(link.text);
    return out;
}

}  // namespace ui

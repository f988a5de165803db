/*
 * Turns HTML into a page that can be laid out, drawn, read for its texts and links, and
 * hit-tested, with litehtml doing the parsing and layout. Impl is the container the engine calls
 * back for fonts, measuring, painting, images and clicks, and it holds the page's state. Image
 * addresses are queued as the engine asks for them, handed out by takeImageRequests() and filled
 * in by setImage(). Heights, drawing, link frames and hit tests rest on the last layout(), so it
 * has to run first, and again once an image has changed the sizes.
 */
#include "platform/ui/WebPage.h"

// The engine's own headers need its main header first.
#include <litehtml/litehtml.h>

#include <litehtml/el_text.h>
#include <litehtml/url.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"

namespace ui {

namespace {

// What every page starts from: the block elements, headings, lists, links and the parts that
// never show.
constexpr const char* kMasterStylesheet = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, section, article,
nav, aside, main, figure, figcaption { display: block; }
head, script, style, title, meta, link, noscript, template, iframe, object, embed { display: none; }
body { margin: 8px; }
li { display: list-item; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1.12em 0; }
h4, h5, h6 { font-weight: bold; }
h5 { font-size: .83em; margin: 1.5em 0; }
h6 { font-size: .75em; margin: 1.67em 0; }
b, strong { font-weight: bold; }
i, cite, em, var, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
a:link, a[href] { color: #0645ad; text-decoration: underline; cursor: pointer; }
center { text-align: center; }
ol, ul, dir, menu, dd { padding-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
hr { border: 1px inset; margin: .5em auto; }
img { display: inline-block; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
br { display: block; }
button, input, select, textarea { display: inline-block; }
)css";

// Elements that close themselves or whose end tag may be left out: they do not nest.
bool nestsNothing(std::string_view tag) {
    // The transparent comparator std::less<> lets a string_view be looked up without building a
    // std::string.
    static const std::set<std::string, std::less<>> kTags = {
        "area", "base",  "br",     "col",    "embed", "hr",    "img",   "input",   "link",
        "meta", "param", "source", "track",  "wbr",   "p",     "li",    "td",      "th",
        "tr",   "dt",    "dd",     "option", "thead", "tbody", "tfoot", "!doctype"};
    return kTags.count(tag) > 0;
}

// An upper bound of how deeply the markup nests (the layout engine recurses on it).
int nestingDepth(std::string_view html) {
    // Counts tags in one pass without building a tree. For "<div><p><b>x</b></p></div>" the div
    // gives 1, the p is skipped and the b gives 2; the end tags then lead back to 0, and the
    // answer is 2.
    int depth = 0, deepest = 0;
    for (std::size_t i = 0; i < html.size(); ++i) {
        // A '<' as the last character has nothing after it to look at.
        if (html[i] != '<' || i + 1 >= html.size()) continue;
        const bool closing = html[i + 1] == '/';
        std::size_t start = i + (closing ? 2 : 1), end = start;
        // The '!' is accepted as part of a name so that "!doctype" is read whole and found among
        // the tags that do not nest.
        while (end < html.size() &&
               (std::isalnum(static_cast<unsigned char>(html[end])) || html[end] == '!'))
            ++end;
        // A bare '<', as in "a < b", has no name behind it and counts for nothing.
        if (end == start) continue;
        std::string tag = base::text::lowercase(html.substr(start, end - start));
        if (nestsNothing(tag)) continue;
        const std::size_t close = html.find('>', end);
        if (!closing && close != std::string_view::npos && close > 0 && html[close - 1] == '/')
            continue;
        // Stray end tags stop at zero; a negative depth would hide the same number of later start
        // tags from the count.
        depth = closing ? std::max(0, depth - 1) : depth + 1;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

gfx::Color colorOf(const litehtml::web_color& c) {
    // The colour channels stay in 0 to 255 while alpha becomes a fraction: 128 turns into about
    // 0.5.
    return gfx::Color::from8Bit(c.red, c.green, c.blue, c.alpha / 255.0);
}

gfx::Rect rectOf(const litehtml::position& p) {
    return {double(p.x), double(p.y), double(p.width), double(p.height)};
}

gfx::Context& contextOf(litehtml::uint_ptr hdc) {
    // The handle is the address of the Context that WebPage::draw() passes to the engine, so it is
    // good for the length of that draw and must not be kept.
    return *reinterpret_cast<gfx::Context*>(hdc);
}

// The device's families for the CSS names (a list, first match wins).
gfx::Font fontFor(const std::string& faceNames, int size, bool bold, bool italic) {
    // Sizes are held to 1 to 400 points: a size of 0 becomes 1, and 1000 becomes 400.
    const double points = std::clamp(size, 1, 400);
    for (auto name : base::text::split(faceNames, ",")) {
        name = base::text::trim(name);
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
        std::string lower = base::text::lowercase(name);
        // A generic name ends the search in favour of the system font, so families listed after it
        // are not tried.
        if (lower == "sans-serif" || lower == "system-ui" || lower == "-apple-system") break;
        std::string compact = name;
        compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
        // Builds a face name from the family without its spaces plus a style suffix: bold
        // "Helvetica Neue" is looked up as "HelveticaNeue-Bold".
        const char* suffix = bold && italic ? "-BoldItalic"
                             : bold         ? "-Bold"
                             : italic       ? "-Italic"
                                            : "";
        if (auto f = gfx::Font::named(compact + suffix, points)) return *f;
        // The name as written is a second try for regular text alone. It carries no style suffix,
        // so for bold or italic text a match could lose the style.
        if (!bold && !italic) {
            if (auto f = gfx::Font::named(name, points)) return *f;
        }
    }
    // Bold is tested first, so text that is both bold and italic falls back to the bold system
    // font.
    if (bold) return gfx::Font::boldSystemFont(points);
    if (italic) return gfx::Font::italicSystemFont(points);
    return gfx::Font::systemFont(points);
}

}  // namespace

// The engine holds a raw pointer to this object from createFromUTF8() on, so it must stay at one
// address as long as the document lives. The methods with engine-style names are called by
// litehtml while it parses, lays out, draws or handles a press; the others are helpers for them
// and for WebPage.
struct WebPage::Impl final : litehtml::document_container {
    struct FontEntry {
        gfx::Font font;
        unsigned decoration;
    };

    std::string url;
    // Starts as the page's own address and changes when the engine reports a base through
    // set_base_url(), while url keeps the original.
    std::string baseURL;
    std::string caption;
    litehtml::context context;
    // Declared after the context it was created with, so it is destroyed before it.
    litehtml::document::ptr document;
    // Entries are held by pointer so that a FontEntry stays in place when the vector grows.
    std::vector<std::unique_ptr<FontEntry>> fonts;
    std::map<std::string, std::shared_ptr<gfx::Image>> images;  // none: asked for, not here
    std::vector<std::string> imageRequests;
    // Set by on_anchor_click() during linkAt(), which empties it before and after.
    std::optional<std::string> clicked;
    // Answers the engine's questions about width until layout() sets a real one.
    int width = 320;

    std::string resolved(const char* src, const char* base) const {
        // A null or empty base means the page's own base; a style's background may bring its own.
        std::string from = base && *base ? std::string(base) : baseURL;
        return WebPage::resolve(from, src ? src : "");
    }

    const FontEntry* font(litehtml::uint_ptr handle) const {
        // Handles are positions in fonts plus one, which leaves 0 to mean no font. The first font
        // gets handle 1 and is read back as fonts[0].
        if (handle == 0 || handle > fonts.size()) return nullptr;
        return fonts[handle - 1].get();
    }

    litehtml::uint_ptr create_font(const char* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        // The CSS weight comes down to two faces: 500 is drawn regular, 600 and 700 bold.
        gfx::Font f = fontFor(faceName ? faceName : "", size, weight >= 600,
                              italic == litehtml::fontStyleItalic);
        if (fm) {
            // Metrics are rounded up to whole units so that a line is not laid out tighter than
            // its glyphs. The descender counts as negative below the baseline, hence the sign:
            // -3.2 becomes a descent of 4.
            fm->ascent = int(std::ceil(f.ascender()));
            fm->descent = int(std::ceil(-f.descender()));
            fm->height = int(std::ceil(f.lineHeight()));
            // The x-height is an estimate, half the point size: 8 for a 16-point font.
            fm->x_height = int(std::round(f.pointSize() / 2));
            fm->draw_spaces = decoration != litehtml::font_decoration_none;  // underlines go on
        }
        fonts.push_back(std::make_unique<FontEntry>(FontEntry{f, decoration}));
        // The size after the push is the new entry's handle, matching the lookup in font().
        // Entries must not be removed or reordered, or handles the engine already holds would
        // point at other fonts.
        return fonts.size();
    }

    void delete_font(litehtml::uint_ptr) override {}  // kept until the page goes

    int text_width(const char* text, litehtml::uint_ptr handle) override {
        const FontEntry* entry = font(handle);
        if (!entry || !text) return 0;
        // Rounded up, so a run measured at 41.2 gets 42 units and does not run into the next one.
        return int(std::ceil(gfx::measure(text, entry->font).width));
    }

    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr handle,
                   litehtml::web_color color, const litehtml::position& pos) override {
        const FontEntry* entry = font(handle);
        if (!entry || !text) return;
        gfx::Context& ctx = contextOf(hdc);
        // The position is the top of the text, so the baseline below is found by adding the
        // ascender. The size that was drawn gives the decoration lines their length.
        gfx::Size used = ctx.drawText(text, gfx::Point{double(pos.x), double(pos.y)}, entry->font,
                                      colorOf(color));
        if (entry->decoration == litehtml::font_decoration_none) return;
        ctx.setFillColor(colorOf(color));
        // One unit up to 16 points, then growing with the font: 2 units at 32 points.
        const double thickness = std::max(1.0, entry->font.pointSize() / 16);
        const double baseline = pos.y + entry->font.ascender();
        auto line = [&](double y) { ctx.fillRect({double(pos.x), y, used.width, thickness}); };
        // The decoration is a set of bits, so one text can carry several of these lines.
        if (entry->decoration & litehtml::font_decoration_underline) line(baseline + thickness);
        if (entry->decoration & litehtml::font_decoration_linethrough)
            line(baseline - entry->font.capHeight() / 2);
        if (entry->decoration & litehtml::font_decoration_overline) line(double(pos.y));
    }

    // CSS puts 96 pixels and 72 points in an inch, so 12 points make 16 pixels.
    int pt_to_px(int pt) const override { return int(std::round(pt * 4.0 / 3.0)); }
    int get_default_font_size() const override { return 16; }
    const char* get_default_font_name() const override { return "Helvetica"; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        gfx::Context& ctx = contextOf(hdc);
        gfx::Rect r = rectOf(marker.pos);
        ctx.setFillColor(colorOf(marker.color));
        ctx.setStrokeColor(colorOf(marker.color));
        switch (marker.marker_type) {
            case litehtml::list_style_type_circle:
                ctx.strokeEllipse(r);
                break;
            case litehtml::list_style_type_square:
                ctx.fillRect(r);
                break;
            case litehtml::list_style_type_none:
                break;
            case litehtml::list_style_type_disc:
                ctx.fillEllipse(r);
                break;
            default:
                // Marker types without a case of their own are drawn as decimal numbers. The text
                // ends at the marker's right edge, so the dots of "9." and "10." line up. Without
                // a font a disc stands in.
                if (const FontEntry* entry = font(marker.font)) {
                    std::string number = std::to_string(marker.index) + ".";
                    double w = gfx::measure(number, entry->font).width;
                    ctx.drawText(number,
                                 gfx::Point{r.maxX() - w, r.y() - entry->font.ascender() / 2},
                                 entry->font, colorOf(marker.color));
                } else {
                    ctx.fillEllipse(r);
                }
        }
    }

    void load_image(const char* src, const char* base, bool) override {
        if (!src || !*src) return;
        std::string target = resolved(src, base);
        // The map holds an address from its first request on, so a second use of the same image
        // queues nothing. Once kMaxImages addresses are known, further ones are left out and keep
        // a size of 0 by 0.
        if (images.count(target) || images.size() >= WebPage::kMaxImages) return;
        images[target] = nullptr;
        imageRequests.push_back(target);
    }

    std::shared_ptr<gfx::Image> image(const char* src, const char* base) const {
        if (!src) return nullptr;
        // Looks up by resolved address, so this has to resolve exactly as load_image() does or an
        // image that arrived would not be found.
        auto it = images.find(resolved(src, base));
        return it == images.end() ? nullptr : it->second;
    }

    void get_image_size(const char* src, const char* base, litehtml::size& sz) override {
        auto img = image(src, base);
        // An image that has not arrived, or could not be had, takes no room. Its real size counts
        // from the first layout after setImage().
        sz.width = img ? int(std::ceil(img->size().width)) : 0;
        sz.height = img ? int(std::ceil(img->size().height)) : 0;
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        gfx::Context& ctx = contextOf(hdc);
        const gfx::Rect clip = rectOf(bg.clip_box);
        // A layer without an image is a plain colour fill, skipped when fully transparent. The
        // top-left corner's horizontal radius is used for all four corners.
        if (bg.image.empty()) {
            if (bg.color.alpha == 0) return;
            ctx.setFillColor(colorOf(bg.color));
            const double radius = bg.border_radius.top_left_x;
            if (radius > 0)
                ctx.fillRoundedRect(clip, radius);
            else
                ctx.fillRect(clip);
            return;
        }
        auto img = image(bg.image.c_str(), bg.baseurl.c_str());
        if (!img) return;
        gfx::Size size{double(bg.image_size.width), double(bg.image_size.height)};
        // Without a usable size from the style the image is tiled at its own size.
        if (size.width <= 0 || size.height <= 0) size = img->size();
        // The tile size is a divisor and a loop step below, so a zero would divide by zero and
        // leave the loops without progress.
        if (size.width < 1 || size.height < 1) return;
        const double x0 = bg.position_x, y0 = bg.position_y;  // absolute, on this engine
        const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_x;
        const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_y;
        ctx.save();
        ctx.clipToRect(clip);
        // Tiles from the first one that reaches the clip; a few hundred at most.
        const double startX =
            repeatX ? x0 - std::ceil((x0 - clip.x()) / size.width) * size.width : x0;
        // Moves the origin by whole tiles to the last one at or before the clip's edge. With y0 =
        // 50, a clip from 10 and tiles 30 high, ceil(40 / 30) is 2 and the start is 50 - 60 = -10;
        // the next tile, at 20, would leave a gap at the top.
        const double startY =
            repeatY ? y0 - std::ceil((y0 - clip.y()) / size.height) * size.height : y0;
        // Shared by both loops, so the limit is on the whole area and not on a row. At 30 tiles a
        // row the drawing ends within the 14th row.
        int tiles = 0;
        for (double y = startY; y < clip.maxY() && tiles < 400; y += size.height) {
            for (double x = startX; x < clip.maxX() && tiles < 400; x += size.width) {
                ctx.drawImage(*img, gfx::Rect{{x, y}, size});
                ++tiles;
                // Without repetition one tile is drawn at its own position, and the clip cuts off
                // what lies outside.
                if (!repeatX) break;
            }
            if (!repeatY) break;
        }
        ctx.restore();
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b,
                      const litehtml::position& pos, bool) override {
        gfx::Context& ctx = contextOf(hdc);
        // Draws one side as a filled strip in that side's colour. Styles other than none and
        // hidden come out solid.
        auto side = [&](const litehtml::border& border, gfx::Rect r) {
            if (border.width <= 0 || border.style == litehtml::border_style_none ||
                border.style == litehtml::border_style_hidden)
                return;
            ctx.setFillColor(colorOf(border.color));
            ctx.fillRect(r);
        };
        const double x = pos.x, y = pos.y, w = pos.width, h = pos.height;
        side(b.top, {x, y, w, double(b.top.width)});
        // The bottom and right strips lie inside the box: with y = 10, a height of 40 and a width
        // of 3 the bottom strip runs from 47 to 50. Left and right are painted last and so cover
        // the corners.
        side(b.bottom, {x, y + h - b.bottom.width, w, double(b.bottom.width)});
        side(b.left, {x, y, double(b.left.width), h});
        side(b.right, {x + w - b.right.width, y, double(b.right.width), h});
    }

    void set_caption(const char* text) override { caption = text ? text : ""; }
    void set_base_url(const char* base) override {
        // Resolved against the page's address and not the current base, so a relative base does
        // not build on an earlier one.
        if (base && *base) baseURL = WebPage::resolve(url, base);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char* href, const litehtml::element::ptr&) override {
        // Notes the address and loads nothing; linkAt() hands it to the caller, who decides
        // whether to follow it.
        if (href) clicked = resolved(href, nullptr);
    }
    void set_cursor(const char*) override {}

    void transform_text(std::string& text, litehtml::text_transform tt) override {
        switch (tt) {
            case litehtml::text_transform_uppercase:
                text = base::text::uppercase(text);
                break;
            case litehtml::text_transform_lowercase:
                text = base::text::lowercase(text);
                break;
            case litehtml::text_transform_capitalize:
                text = base::text::capitalized(text);
                break;
            default:
                break;
        }
    }

    // Style sheets come from the page itself only.
    void import_css(std::string& text, const std::string&, std::string&) override { text.clear(); }

    // Overflow clipping is left out: what a box holds is drawn whole.
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool,
                  bool) override {}
    void del_clip() override {}

    void get_client_rect(litehtml::position& client) const override {
        client.x = 0;
        client.y = 0;
        client.width = width;
        // The page scrolls, so the engine is given a height of 1,048,576 units as good as without
        // end. Lengths taken from the viewport's height follow this number and not the view.
        client.height = 1 << 20;
    }

    std::shared_ptr<litehtml::element> create_element(
        const char*, const litehtml::string_map&,
        const std::shared_ptr<litehtml::document>&) override {
        // Null leaves the engine to make its own element for the tag.
        return nullptr;
    }

    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = width;
        // As in get_client_rect(), the height is not the view's: a style rule limited to a
        // max-height of 600px does not apply.
        media.height = 1 << 20;
        media.device_width = width;
        media.device_height = 1 << 20;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        // Pixels per inch; has to agree with the ratio in pt_to_px().
        media.resolution = 96;
    }

    void get_language(std::string& language, std::string& culture) const override {
        language = "en";
        culture.clear();
    }
};

WebPage::WebPage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebPage::~WebPage() = default;

std::unique_ptr<WebPage> WebPage::parse(std::string_view html, const std::string& url) {
    // Checked before the engine sees the markup, since it recurses on the nesting. The limits
    // themselves still pass: a counted depth of 200 is accepted, 201 gives null.
    if (html.size() > kMaxBytes || nestingDepth(html) > kMaxDepth) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->url = url;
    impl->baseURL = url;
    // Has to be in the context before the document is created, because the engine applies it while
    // building the elements.
    impl->context.load_master_stylesheet(kMasterStylesheet);
    // The engine reads up to a NUL byte.
    std::string text(html);
    std::replace(text.begin(), text.end(), '\0', ' ');
    impl->document = litehtml::document::createFromUTF8(text.c_str(), impl.get(), &impl->context);
    if (!impl->document) return nullptr;
    // The constructor is private, which rules out std::make_unique. Moving the pointer leaves Impl
    // where it is, so the engine's pointer to it stays good.
    return std::unique_ptr<WebPage>(new WebPage(std::move(impl)));
}

double WebPage::layout(double width) {
    // The fraction is dropped and the width kept at 1 or more: 320.9 lays out at 320 and 0 at 1.
    // It is stored before the render because the engine may ask for it through get_client_rect().
    impl_->width = std::max(1, int(width));
    impl_->document->render(impl_->width);
    return height();
}

double WebPage::height() const {
    return std::max(0, impl_->document->height());
}

void WebPage::draw(gfx::Context& ctx, const gfx::Rect& visible) const {
    litehtml::position clip(int(std::floor(visible.x())), int(std::floor(visible.y())),
                            int(std::ceil(visible.width())), int(std::ceil(visible.height())));
    // The painting callbacks change the fill and stroke colours; the saved state keeps that from
    // the caller.
    ctx.save();
    // The page is drawn with its corner at 0,0, so the caller's context must already be shifted
    // for scrolling. The context travels as a plain number that contextOf() turns back.
    impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(&ctx), 0, 0, &clip);
    ctx.restore();
}

std::vector<std::string> WebPage::takeImageRequests() {
    // Empties the queue but leaves the addresses in images, so they are not handed out a second
    // time.
    return std::exchange(impl_->imageRequests, {});
}

void WebPage::setImage(const std::string& url, std::shared_ptr<gfx::Image> image) {
    auto it = impl_->images.find(url);
    // An address the page did not ask for is ignored, which also keeps the map within kMaxImages.
    if (it == impl_->images.end()) return;
    it->second = std::move(image);
}

std::string WebPage::title() const {
    return impl_->caption;
}

namespace {

// Whatever is not inline counts as a block, table cells and list items included, so texts() gives
// each cell a line of its own. Callers have already dropped display: none.
bool isBlock(litehtml::style_display d) {
    switch (d) {
        case litehtml::display_inline:
        case litehtml::display_inline_block:
        case litehtml::display_inline_table:
        case litehtml::display_inline_text:
            return false;
        default:
            return true;
    }
}

// Walks the visible elements, cutting the text into lines at block edges.
void collectTexts(const litehtml::element::ptr& el, std::string& line,
                  std::vector<std::string>& out) {
    auto flush = [&] {
        std::string t = base::text::trim(line);
        if (!t.empty()) out.push_back(t);
        line.clear();
    };
    if (el->get_display() == litehtml::display_none ||
        el->get_visibility() != litehtml::visibility_visible)
        return;
    if (dynamic_cast<litehtml::el_text*>(el.get())) {
        std::string t;
        el->get_text(t);
        if (el->is_white_space()) {
            // A space is added when the line has text that does not already end in one, so lines
            // do not start with white space between tags.
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += t;
        }
        return;
    }
    // The line is cut both before and after a block: "<div>a<p>b</p>c</div>" gives a, b and c. A
    // line break has no display of its own to rely on here, so is_break() is asked as well.
    const bool block = isBlock(el->get_display()) || el->is_break();
    if (block) flush();
    for (std::size_t i = 0; i < el->get_children_count(); ++i)
        collectTexts(el->get_child(int(i)), line, out);
    if (block) flush();
}

std::string collapsed(std::string text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            // A space is remembered and written when the next visible character comes, so leading
            // and trailing ones vanish: "  a \n b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

void collectLinks(const litehtml::element::ptr& el, const WebPage::Impl& page,
                  std::vector<WebLink>& out) {
    if (el->get_display() == litehtml::display_none ||
        el->get_visibility() != litehtml::visibility_visible)
        return;
    const char* tag = el->get_tagName();
    const char* href = el->get_attr("href");
    if (tag && std::string_view(tag) == "a" && href) {
        std::string text;
        el->get_text(text);
        // Where its words lie: the union of its text boxes.
        gfx::Rect frame = gfx::Rect::null();
        // Walks everything inside the link with a stack of its own. A link wrapped over two lines
        // gets one frame around both: boxes 100,0 sized 50 by 20 and 0,20 sized 80 by 20 give 0,0
        // sized 150 by 40.
        std::vector<litehtml::element::ptr> stack{el};
        while (!stack.empty()) {
            auto e = stack.back();
            stack.pop_back();
            // Replaced elements such as images count too, so a link around a picture has a frame.
            if (dynamic_cast<litehtml::el_text*>(e.get()) || e->is_replaced()) {
                gfx::Rect r = rectOf(e->get_placement());
                // Boxes without an area are passed over, as they would stretch the frame towards
                // wherever they sit.
                if (r.width() > 0 && r.height() > 0)
                    frame = frame.isNull() ? r : frame.unionWith(r);
            }
            for (std::size_t i = 0; i < e->get_children_count(); ++i)
                stack.push_back(e->get_child(int(i)));
        }
        // When nothing inside has an area, the link element's own box is the frame.
        out.push_back({collapsed(text), page.resolved(href, nullptr),
                       frame.isNull() ? rectOf(el->get_placement()) : frame});
        // Returns without descending, so an anchor inside this one is not listed separately.
        return;
    }
    for (std::size_t i = 0; i < el->get_children_count(); ++i)
        collectLinks(el->get_child(int(i)), page, out);
}

}  // namespace

std::vector<std::string> WebPage::texts() const {
    std::vector<std::string> out;
    std::string line;
    if (auto root = impl_->document->root()) collectTexts(root, line, out);
    // Picks up text that no closing block edge has flushed.
    std::string rest = base::text::trim(line);
    if (!rest.empty()) out.push_back(rest);
    // Flushing trims the ends alone; line breaks and runs of spaces within a line are reduced
    // here.
    for (auto& t : out) t = collapsed(t);
    return out;
}

std::vector<WebLink> WebPage::links() const {
    std::vector<WebLink> out;
    if (auto root = impl_->document->root()) collectLinks(root, *impl_, out);
    return out;
}

std::optional<std::string> WebPage::linkAt(gfx::Point p) {
    // Acts out a press and release at one point, so the engine's own hit test finds the link and
    // reports it through on_anchor_click(). The reset keeps an earlier answer from coming back
    // when nothing is hit; the redraw boxes are not used.
    impl_->clicked.reset();
    const int x = int(p.x), y = int(p.y);
    litehtml::position::vector redraw;
    impl_->document->on_lbutton_down(x, y, x, y, redraw);
    impl_->document->on_lbutton_up(x, y, x, y, redraw);
    return std::exchange(impl_->clicked, std::nullopt);
}

std::string WebPage::resolve(const std::string& base, const std::string& reference) {
    const litehtml::url ref(reference);
    // A reference with its own scheme is complete and returned unchanged. Otherwise it is joined
    // to the base: against a page at /a/b.html, "c.png" becomes /a/c.png.
    if (!ref.scheme().empty()) return reference;
    const litehtml::url from(base);
    // A page without a real address (about:blank) keeps its references as they are: names in
    // the package.
    if (from.scheme().empty() || from.scheme() == "about") return reference;
    return litehtml::resolve(from, ref).string();
}

}  // namespace ui

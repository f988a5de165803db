/*
 * Draws, sizes and describes a button whose title, colours and images depend on its control state.
 * Values sit in maps keyed by state bits, and lookup() picks the one for the current state,
 * falling back to simpler states. layoutContent() turns the current image and title into rects and
 * a font; drawing and the rect getters all go through it, so they agree. The title label supplies
 * font, line count, scaling and shadow, while drawContent() paints the title itself;
 * syncTitleLabel() keeps the label's text in step after a title or state change.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

namespace {
constexpr gfx::Color kSystemTint{0, 122 / 255.0, 1, 1};

// "selectedHighlighted" is the one combined state that has a name. An unknown name gives no state,
// which makes perState() refuse the whole value.
std::optional<unsigned> stateNamed(const std::string& name) {
    if (name == "normal") return ControlState::Normal;
    if (name == "highlighted") return ControlState::Highlighted;
    if (name == "selected") return ControlState::Selected;
    if (name == "disabled") return ControlState::Disabled;
    if (name == "selectedHighlighted") return ControlState::Selected | ControlState::Highlighted;
    return std::nullopt;
}
}  // namespace

Button::Button() : Button(gfx::Rect{}) {}

Button::Button(gfx::Rect frame, Type type)
    : Control(frame), type_(type), titleLabel_(std::make_shared<Label>()) {
    titleLabel_->setFont(gfx::Font::systemFont(type == Type::System ? 15 : 15));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
}

std::shared_ptr<Button> Button::create(Type type, gfx::Rect frame) {
    return std::make_shared<Button>(frame, type);
}

// An exact match for the combined state wins; after that the single states are tried as disabled,
// selected, highlighted and finally normal. For selected and highlighted together, with entries
// for highlighted and normal only, the highlighted one is taken; an added selected entry would win
// over it. The result is empty only when there is no normal entry either.
template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    auto find = [&](unsigned s) -> std::optional<T> {
        auto it = m.find(s);
        if (it == m.end()) return std::nullopt;
        return it->second;
    };
    if (auto v = find(state)) return v;
    if (state & ControlState::Disabled) {
        if (auto v = find(ControlState::Disabled)) return v;
    }
    if (state & ControlState::Selected) {
        if (auto v = find(ControlState::Selected)) return v;
    }
    if (state & ControlState::Highlighted) {
        if (auto v = find(ControlState::Highlighted)) return v;
    }
    return find(ControlState::Normal);
}

// No title removes the entry, so the state falls back to another one's title. An empty string is
// an entry of its own and hides that fallback.
void Button::setTitle(std::optional<std::string> title, unsigned state) {
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
    syncTitleLabel();
}

void Button::syncTitleLabel() {
    titleLabel_->setText(currentTitle());
}

void Button::setEnabled(bool on) {
    // The base has to change the state first, because syncTitleLabel() reads the title through
    // state(). The two setters below keep the same order.
    Control::setEnabled(on);
    syncTitleLabel();
}

void Button::setSelected(bool on) {
    Control::setSelected(on);
    syncTitleLabel();
}

void Button::setHighlighted(bool on) {
    Control::setHighlighted(on);
    syncTitleLabel();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<gfx::Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
}

std::optional<gfx::Color> Button::titleColorForState(unsigned state) const {
    return lookup(titleColors_, state);
}

// A null image removes the entry, so the map holds no null pointers and lookup() can fall back to
// another state.
void Button::setImage(std::shared_ptr<gfx::Image> image, unsigned state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
}

std::shared_ptr<gfx::Image> Button::imageForState(unsigned state) const {
    return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<gfx::Image> image, unsigned state) {
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
}

std::shared_ptr<gfx::Image> Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

std::string Button::currentTitle() const {
    return titleForState(state()).value_or("");
}

gfx::Color Button::currentTitleColor() const {
    // A colour that was set is used as it is, without dimming. As lookup() falls back to normal, a
    // colour for the normal state alone also turns off the dimming below for disabled and
    // highlighted buttons.
    if (auto c = titleColorForState(state())) return *c;
    gfx::Color base =
        type_ == Type::System ? tintColor().value_or(kSystemTint) : gfx::Color::white();
    // Disabled is tested first, so a button both disabled and highlighted gets 0.35. Highlighting
    // dims the default colour of system buttons only.
    if (!isEnabled()) return base.withAlpha(0.35);
    if (isHighlighted() && type_ == Type::System) return base.withAlpha(0.2);
    return base;
}

std::shared_ptr<gfx::Image> Button::currentImage() const {
    return imageForState(state());
}
std::shared_ptr<gfx::Image> Button::currentBackgroundImage() const {
    return backgroundImageForState(state());
}

namespace {

// An image larger than the room it has is shrunk to fit it, keeping its proportions, as the
// button's image view would be; a smaller one keeps its own size.
gfx::Size buttonImageSize(gfx::Size image, gfx::Size room) {
    // Guards the divisions below against a size of zero.
    if (image.width <= 0 || image.height <= 0) return {};
    // The smallest factor wins and 1 caps it, so an image is never enlarged. An image of 40 by 20
    // in a room of 30 by 30 has the factors 1, 0.75 and 1.5 and becomes 30 by 15. A negative room
    // counts as 0.
    const double k = std::min(
        {1.0, std::max(room.width, 0.0) / image.width, std::max(room.height, 0.0) / image.height});
    return {image.width * k, image.height * k};
}

}  // namespace

// The title label's font, or where its label adjusts the font size to fit the width, the largest
// size down to its minimum scale (half, when none is set) at which the title fits `room`.
gfx::Font Button::fittedTitleFont(const std::string& title, gfx::Size room) const {
    const gfx::Font& font = titleLabel_->font();
    if (!titleLabel_->adjustsFontSizeToFitWidth() || title.empty() || font.isIconFont())
        return font;
    const double minScale =
        titleLabel_->minimumScaleFactor() > 0 ? titleLabel_->minimumScaleFactor() : 0.5;
    // A wrapping title is fitted to width, height and line count together, a single line to the
    // width alone.
    if (wrapsTitle())
        return gfx::fontFittingLines(title, font, room, titleLabel_->numberOfLines(), minScale);
    return gfx::fontFittingWidth(title, font, room.width, minScale);
}

bool Button::wrapsTitle() const {
    // Any line count but 1 wraps, 0 included. An icon font stays on one line whatever the count.
    return titleLabel_->numberOfLines() != 1 && !titleLabel_->font().isIconFont();
}

gfx::Size Button::titleSizeIn(const std::string& title, const gfx::Font& font, double width) const {
    if (title.empty()) return {};
    // A single line is measured without regard to `width`, so the result can be wider than the
    // room; layoutContent() and drawContent() deal with that.
    if (!wrapsTitle()) return gfx::measure(title, font);
    return gfx::boundingSize(title, font, width, gfx::LineBreakMode::WordWrap,
                             titleLabel_->numberOfLines());
}

// Gives both rects in the button's coordinates, with an empty rect for a missing image. The steps
// depend on each other: the image is sized first, what it leaves is the title's room, the room
// decides the font, and the font decides the title's size.
void Button::layoutContent(gfx::Rect& imageOut, gfx::Rect& titleOut, gfx::Font* fontOut) const {
    gfx::Rect content = bounds().inset(contentInsets_);
    // A null rect is replaced by an empty one at the bounds' origin, so the positions below start
    // from a real point.
    if (content.isNull()) content = {bounds().origin, {0, 0}};
    auto image = currentImage();
    std::string title = currentTitle();
    gfx::Size imageSize =
        image ? buttonImageSize(image->size(), content.inset(imageInsets_).size) : gfx::Size{};
    // Beside a picture the title has the rest of the width, more where its insets reach over
    // the picture (a title stacked under it).
    const double room =
        image ? std::max(content.width() - imageSize.width - titleInsets_.left - titleInsets_.right,
                         0.0)
              : content.inset(titleInsets_).width();
    const double titleHeight = content.inset(titleInsets_).height();
    // With content 200 wide, an image 50 wide and title insets of 10 left and -50 right, `room` is
    // 200 - 50 - 10 + 50 = 190. The font has to be fitted before the title is measured, as it may
    // be shrunk.
    const gfx::Font font = fittedTitleFont(title, {room, titleHeight});
    if (fontOut) *fontOut = font;
    gfx::Size titleSize = titleSizeIn(title, font, room);
    auto hAlign = contentHorizontalAlignment();
    auto vAlign = contentVerticalAlignment();

    auto place = [&](gfx::Rect area, gfx::Size size, double leftShift) {
        // Positions `size` in `area` by the content alignments, `leftShift` points into it.
        double w =
            hAlign == ContentHorizontalAlignment::Fill ? area.width() - leftShift : size.width;
        double h = vAlign == ContentVerticalAlignment::Fill ? area.height() : size.height;
        double x = area.x() + leftShift;
        // Left and Fill keep the area's left edge. In an area from 0 to 100, a width of 40 starts
        // at 30 when centred and at 60 when aligned right.
        if (hAlign == ContentHorizontalAlignment::Center) x = area.midX() - w / 2 + leftShift;
        if (hAlign == ContentHorizontalAlignment::Right) x = area.maxX() - w + leftShift;
        double y = area.y();
        if (vAlign == ContentVerticalAlignment::Center) y = area.midY() - h / 2;
        if (vAlign == ContentVerticalAlignment::Bottom) y = area.maxY() - h;
        return gfx::Rect(x, y, w, h);
    };

    // A lone image is placed within its own insets, and Fill stretches it to that area without
    // regard to its proportions.
    if (image && title.empty()) {
        imageOut = place(content.inset(imageInsets_), imageSize, 0);
        titleOut = {};
        return;
    }
    if (!image) {
        imageOut = {};
        titleOut = place(content.inset(titleInsets_), titleSize, 0);
        return;
    }
    // Image then title side by side as one block; the image keeps its room and the title
    // takes what is left.
    titleSize.width = std::min(titleSize.width, room);
    // An image of 20 by 20 and a title of 60 by 18 make a block of 80 by 20.
    gfx::Size block{imageSize.width + titleSize.width,
                    std::max(imageSize.height, titleSize.height)};
    // Only the left edge and vertical middle of `b` are used below. Fill therefore starts the pair
    // at the content's left edge but stretches neither part.
    gfx::Rect b = place(content, block, 0);
    // An inset on one side moves the centre of an area by half its amount, but an edge by all of
    // it. A left inset of 10 thus shifts centred content by 5 and other content by 10. Vertically
    // the pair is laid out about its middle, hence the fixed halves below.
    double shift = hAlign == ContentHorizontalAlignment::Center ? 0.5 : 1.0;
    imageOut = {b.x() + (imageInsets_.left - imageInsets_.right) * shift,
                b.midY() - imageSize.height / 2 + (imageInsets_.top - imageInsets_.bottom) / 2,
                imageSize.width, imageSize.height};
    // The title is placed from `b`, not from imageOut, so shifting the image by its insets leaves
    // the title where it is.
    titleOut = {b.x() + imageSize.width + (titleInsets_.left - titleInsets_.right) * shift,
                b.midY() - titleSize.height / 2 + (titleInsets_.top - titleInsets_.bottom) / 2,
                titleSize.width, titleSize.height};
}

gfx::Rect Button::titleRect() const {
    gfx::Rect i, t;
    layoutContent(i, t);
    return t;
}

gfx::Font Button::titleFont() const {
    gfx::Rect i, t;
    gfx::Font font = titleLabel_->font();
    layoutContent(i, t, &font);
    return font;
}

gfx::Rect Button::imageRect() const {
    gfx::Rect i, t;
    layoutContent(i, t);
    return i;
}

// The offered size is ignored, and the title is measured on one line in the label's unshrunk font.
// Title and image insets do not count. A title of 60 by 18, an image of 20 by 20 and content
// insets of 5 all round give 90 by 30; a background image of 100 by 28 raises that to 100 by 30.
gfx::Size Button::sizeThatFits(gfx::Size) const {
    auto image = currentImage();
    std::string title = currentTitle();
    gfx::Size t = title.empty() ? gfx::Size{} : gfx::measure(title, titleLabel_->font());
    gfx::Size i = image ? image->size() : gfx::Size{};
    double w = t.width + i.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom;
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    return {std::ceil(w), std::ceil(h)};
}

double Button::widthFittingTitle(double minimum) const {
    const std::string title = currentTitle();
    const auto image = currentImage();
    // Unlike sizeThatFits(), this counts the title insets and a margin on both sides, and leaves
    // the background image out.
    const double content = (title.empty() ? 0 : gfx::measure(title, titleLabel_->font()).width) +
                           (image ? image->size().width : 0) + contentInsets_.left +
                           contentInsets_.right + titleInsets_.left + titleInsets_.right;
    return std::max(minimum, std::ceil(content + 2 * kTitleMargin));
}

void Button::insertSubviewBelowTitle(const std::shared_ptr<View>& view) {
    if (!view) return;
    // Index 0 puts each new view beneath those inserted earlier. The button remembers the view
    // weakly, so this record does not keep a removed view alive.
    insertSubview(view, 0);
    belowTitle_.push_back(view);
}

std::size_t Button::subviewsBelowContent() const {
    // The leading subviews that went in below the title and are still there.
    std::size_t n = 0;
    for (const auto& sub : subviews()) {
        const bool below = std::any_of(belowTitle_.begin(), belowTitle_.end(),
                                       [&](const auto& weak) { return weak.lock() == sub; });
        // Counting stops at the first subview that did not come through insertSubviewBelowTitle().
        // With A, B, X, C as subviews and only X foreign, the result is 2, as C lies above X.
        // Entries whose view is gone lock to null and match no subview.
        if (!below) break;
        ++n;
    }
    return n;
}

void Button::drawBackContent(gfx::Context& ctx) const {
    // The background covers the whole bounds; the content insets do not apply to it.
    if (auto bg = currentBackgroundImage()) ctx.drawImage(*bg, bounds());
}

void Button::drawContent(gfx::Context& ctx) const {
    gfx::Rect imageR, titleR;
    gfx::Font font = titleLabel_->font();
    layoutContent(imageR, titleR, &font);
    if (auto image = currentImage()) {
        // Saving and restoring confines the alpha and the fill colour to the image, so the title
        // drawn afterwards is not faded a second time.
        ctx.save();
        // Multiplying keeps whatever alpha the context already has: 0.8 becomes 0.4.
        if (!isEnabled()) ctx.setAlpha(ctx.alpha() * 0.5);
        ctx.drawImage(*image, imageR);
        if (isHighlighted() && adjustsWhenHighlighted_) {
            ctx.setFillColor(gfx::Color::black().withAlpha(0.3));
            // The shade covers the image's whole rect, including parts where the picture is
            // transparent.
            ctx.fillRect(imageR);
        }
        ctx.restore();
    }
    std::string title = currentTitle();
    if (!title.empty()) {
        // One line may overflow its rect sideways, as on the device; a title label of more
        // lines wraps at words within it.
        gfx::Rect area = titleR;
        const bool wraps = wrapsTitle();
        // For a wrapping title the need equals the rect, so the widening below applies to single
        // lines only.
        gfx::Size need = wraps ? area.size : gfx::measure(title, font);
        if (need.width > area.width()) {
            // Widens about the middle, so the overflow is equal on both sides. A title 120 wide in
            // a rect 100 wide at x 10 is drawn from x 0.
            area = {area.midX() - need.width / 2, area.y(), need.width, area.height()};
        }
        const auto lineBreak = wraps ? gfx::LineBreakMode::WordWrap : gfx::LineBreakMode::Clip;
        const int lines = wraps ? titleLabel_->numberOfLines() : 1;
        // The shadow is drawn before the title so that the title lies over it.
        if (auto shadow = titleLabel_->shadowColor(); shadow && !shadow->isClear()) {
            auto off = titleLabel_->shadowOffset();
            ctx.drawText(title, area.offsetBy(off.width, off.height), font, *shadow,
                         gfx::TextAlignment::Center, lineBreak, lines);
        }
        ctx.drawText(title, area, font, currentTitleColor(), gfx::TextAlignment::Center, lineBreak,
                     lines);
    }
}

void Button::describeState(std::vector<std::string>& parts) const {
    std::string title = currentTitle();
    // The characters of an icon font mean nothing as text, so the entry is named "icon" and
    // carries the name from shownTitle().
    if (!title.empty() && titleLabel_->font().isIconFont())
        parts.push_back("icon=" + quoteForDescription(shownTitle()));
    else if (!title.empty())
        parts.push_back("title=" + quoteForDescription(title));
    // An image without a name is left out, as there would be nothing to tell it by.
    if (auto image = currentImage(); image && !image->name().empty()) {
        parts.push_back("image=" + image->name());
    }
    Control::describeState(parts);
}

std::vector<std::string> Button::visibleTexts() const {
    std::string title = shownTitle();
    if (title.empty()) return {};
    return {title};
}

std::string Button::shownTitle() const {
    std::string title = currentTitle();
    if (title.empty() || !titleLabel_->font().isIconFont()) return title;
    // An accessibility label takes precedence over a name derived from the icon's characters.
    return accessibilityLabel().empty() ? iconTextName(title) : accessibilityLabel();
}

namespace {
// A value per control state: a plain value is the normal state's, a dictionary names the states.
template <class Read>
auto perState(Read read) {
    using Item = typename std::invoke_result_t<Read, const base::Value&>::value_type;
    using States = std::vector<std::pair<Item, unsigned>>;
    // Reading is all or nothing: one unknown state name or unreadable item discards the entries
    // already gathered. {"normal": "Go", "selected": "Stop"} gives the pairs (Go, Normal) and
    // (Stop, Selected).
    return [read](const base::Value& value) -> std::optional<States> {
        States out;
        if (!value.isDictionary()) {
            auto item = read(value);
            if (!item) return std::nullopt;
            out.emplace_back(std::move(*item), ControlState::Normal);
            return out;
        }
        // An empty dictionary yields an empty list rather than a failure, and the setters then
        // change nothing. States that are not named keep their earlier values.
        for (const auto& [name, v] : *value.getDictionary()) {
            auto state = stateNamed(name);
            auto item = read(v);
            if (!state || !item) return std::nullopt;
            out.emplace_back(std::move(*item), *state);
        }
        return out;
    };
}

// Turns a null image into a failed read. Passed on as a value, it would reach setImage() and erase
// the state's entry.
std::optional<std::shared_ptr<gfx::Image>> readImage(const base::Value& value) {
    auto image = props::image(value);
    if (!image) return std::nullopt;
    return image;
}
}  // namespace

const PropertyTable& Button::propertyTable() {
    // Built on the first call and shared by all buttons, starting from the properties of Control.
    // Titles go through setTitle(), which also updates the label. "buttonType" changes type_
    // alone, which affects the default title colour but not the font the constructor gave the
    // label.
    static const PropertyTable table =
        PropertyTableBuilder<Button>(Control::propertyTable())
            .property("title", perState(props::string),
                      [](Button& b, const auto& states) {
                          for (const auto& [title, state] : states) b.setTitle(title, state);
                      })
            .property("titleColor", perState(props::color),
                      [](Button& b, const auto& states) {
                          for (const auto& [color, state] : states) b.setTitleColor(color, state);
                      })
            .property("image", perState(readImage),
                      [](Button& b, const auto& states) {
                          for (const auto& [image, state] : states) b.setImage(image, state);
                      })
            .property("backgroundImage", perState(readImage),
                      [](Button& b, const auto& states) {
                          for (const auto& [image, state] : states)
                              b.setBackgroundImage(image, state);
                      })
            .font("font", &Button::setFont)
            .insets("contentEdgeInsets", &Button::setContentEdgeInsets)
            .insets("titleEdgeInsets", &Button::setTitleEdgeInsets)
            .insets("imageEdgeInsets", &Button::setImageEdgeInsets)
            .color("titleShadowColor",
                   [](Button& b, gfx::Color c) { b.titleLabel_->setShadowColor(c); })
            .boolean("adjustsImageWhenHighlighted", &Button::setAdjustsImageWhenHighlighted)
            .boolean("adjustsFontSizeToFitWidth",
                     [](Button& b, bool on) { b.titleLabel()->setAdjustsFontSizeToFitWidth(on); })
            .number("minimumScaleFactor",
                    [](Button& b, double f) { b.titleLabel()->setMinimumScaleFactor(f); })
            .boolean("showsTouchWhenHighlighted", &Button::setShowsTouchWhenHighlighted)
            .enumeration<Type>("buttonType", {{"custom", Type::Custom}, {"system", Type::System}},
                               [](Button& b, Type t) { b.type_ = t; })
            .build();
    return table;
}

}  // namespace ui

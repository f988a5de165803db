/*
 * Turns loosely typed property values into the typed values that view setters take. Each reader
 * checks the kind of the value first and answers none for one it cannot read, so
 * PropertyTableBuilder::property can report BadValue without calling the setter. The composite
 * readers rest on `number` and `string`, and rect, size and insets share one helper for their
 * array and dictionary forms. Fonts and images go further: a well-formed name that is not found is
 * logged and replaced by something drawable. The image readers answer a null pointer where the
 * others answer an empty optional.
 */
#include "platform/ui/PropertyValues.h"

#include <cmath>
#include <map>
#include <sstream>

#include "platform/base/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace ui::props {

std::optional<double> number(const base::Value& v) {
    if (v.isNumber()) return v.doubleValue();
    return std::nullopt;
}

// Any integer but 0 is true, so 2 reads as true. The four words are matched exactly: "Yes" or
// "TRUE" gives none, not false.
std::optional<bool> boolean(const base::Value& v) {
    if (v.isBool()) return *v.getBool();
    if (v.isInteger()) return *v.getInteger() != 0;
    if (v.isString()) {
        const auto& s = *v.getString();
        if (s == "YES" || s == "true") return true;
        if (s == "NO" || s == "false") return false;
    }
    return std::nullopt;
}

// Numbers are accepted as well and turned into text, so a text property or a font name may be
// written as a bare number.
std::optional<std::string> string(const base::Value& v) {
    if (v.isString()) return *v.getString();
    if (v.isNumber()) return v.stringValue();
    return std::nullopt;
}

std::optional<gfx::Color> color(const base::Value& v) {
    if (v.isString()) {
        const auto& s = *v.getString();
        // A leading '#' goes straight to the hex parser. Other strings are tried as a colour name
        // first and as hex only when no name matches. The empty check must come first, as s[0] is
        // read right after it.
        if (!s.empty() && s[0] == '#') return gfx::Color::fromHex(s);
        if (auto c = gfx::Color::named(s)) return c;
        return gfx::Color::fromHex(s);
    }
    if (v.isArray() && (v.size() == 3 || v.size() == 4)) {
        // Alpha starts at 1, so [1, 0, 0] is opaque red and [1, 0, 0, 0.5] the same red at half
        // strength. One component that is no number rejects the whole colour.
        double c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto n = number(v.at(i));
            if (!n) return std::nullopt;
            c[i] = *n;
        }
        return gfx::Color(c[0], c[1], c[2], c[3]);
    }
    return std::nullopt;
}

namespace {
// Reads `count` finite numbers from an array of exactly that length, or one per key from a
// dictionary. Callers index the result by position, so `keys` must have `count` entries in the
// order of the array form. NaN and infinity are refused in both forms, which keeps them out of
// frames and insets.
std::optional<std::vector<double>> numbers(const base::Value& v, std::size_t count,
                                           std::initializer_list<const char*> keys) {
    std::vector<double> out;
    if (v.isArray() && v.size() == count) {
        for (std::size_t i = 0; i < count; ++i) {
            auto n = number(v.at(i));
            if (!n || !std::isfinite(*n)) return std::nullopt;
            out.push_back(*n);
        }
        return out;
    }
    if (v.isDictionary()) {
        for (const char* k : keys) {
            const base::Value* item = v.find(k);
            // A key that is absent counts as 0, but one that is present and no number fails the
            // read. As a size, {"width": 100} gives 100 by 0, while {"width": "wide"} gives none.
            auto n = item ? number(*item) : std::optional<double>(0.0);
            if (!n || !std::isfinite(*n)) return std::nullopt;
            out.push_back(*n);
        }
        return out;
    }
    return std::nullopt;
}
}  // namespace

std::optional<gfx::Rect> rect(const base::Value& v) {
    auto n = numbers(v, 4, {"x", "y", "width", "height"});
    if (!n) return std::nullopt;
    return gfx::Rect((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

std::optional<gfx::Size> size(const base::Value& v) {
    auto n = numbers(v, 2, {"width", "height"});
    if (!n) return std::nullopt;
    return gfx::Size{(*n)[0], (*n)[1]};
}

std::optional<gfx::EdgeInsets> insets(const base::Value& v) {
    auto n = numbers(v, 4, {"top", "left", "bottom", "right"});
    if (!n) return std::nullopt;
    return gfx::EdgeInsets{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
}

// A dictionary must have a name and may leave out the size, which is then 17. A string is the name
// alone or the name, a space and the size.
std::optional<gfx::Font> font(const base::Value& v) {
    std::string name;
    double size = 17;
    if (v.isDictionary()) {
        auto n = v.find("name") ? string(v["name"]) : std::optional<std::string>();
        if (!n) return std::nullopt;
        name = *n;
        if (const base::Value* s = v.find("size")) {
            auto sz = number(*s);
            if (!sz) return std::nullopt;
            size = *sz;
        }
    } else if (v.isString()) {
        name = *v.getString();
        // The last space is the one that counts, since a name may hold spaces itself.
        // "HelveticaNeue-Bold 17" splits at index 18 into the name and 17; in "Helvetica Neue" the
        // part after the space is no number, so the whole string stays the name at size 17.
        auto space = name.find_last_of(' ');
        if (space != std::string::npos) {
            char* end = nullptr;
            double sz = std::strtod(name.c_str() + space + 1, &end);
            // The number must run to the end of the string. Testing for more than 0 also refuses a
            // trailing space, where strtod reads nothing and answers 0.
            if (end && *end == '\0' && sz > 0) {
                size = sz;
                name = name.substr(0, space);
            }
        }
    } else {
        return std::nullopt;
    }
    // These two words are taken before the lookup by name, so they pick the system fonts whatever
    // fonts exist.
    if (name == "system") return gfx::Font::systemFont(size);
    if (name == "boldSystem") return gfx::Font::boldSystemFont(size);
    if (auto f = gfx::Font::named(name, size)) return f;
    LOG_ERROR("ui: no font named '{}', using the system font", name);
    return gfx::Font::systemFont(size);
}

std::optional<gfx::TextAlignment> alignment(const base::Value& v) {
    static const std::map<std::string, gfx::TextAlignment> names = {
        {"left", gfx::TextAlignment::Left},       {"center", gfx::TextAlignment::Center},
        {"right", gfx::TextAlignment::Right},     {"justified", gfx::TextAlignment::Justified},
        {"natural", gfx::TextAlignment::Natural},
    };
    if (v.isString()) {
        auto it = names.find(*v.getString());
        if (it != names.end()) return it->second;
    }
    return std::nullopt;
}

// The reverse of the table in `alignment`: a name changed in one must change in the other, or a
// written name no longer reads back.
const char* alignmentName(gfx::TextAlignment a) {
    switch (a) {
        case gfx::TextAlignment::Left:
            return "left";
        case gfx::TextAlignment::Center:
            return "center";
        case gfx::TextAlignment::Right:
            return "right";
        case gfx::TextAlignment::Justified:
            return "justified";
        case gfx::TextAlignment::Natural:
            return "natural";
    }
    // Reached only by an enum value outside the listed cases.
    return "natural";
}

std::optional<gfx::LineBreakMode> lineBreakMode(const base::Value& v) {
    static const std::map<std::string, gfx::LineBreakMode> names = {
        {"wordWrap", gfx::LineBreakMode::WordWrap},
        {"charWrap", gfx::LineBreakMode::CharWrap},
        {"clip", gfx::LineBreakMode::Clip},
        {"truncateHead", gfx::LineBreakMode::TruncateHead},
        {"truncateTail", gfx::LineBreakMode::TruncateTail},
        {"truncateMiddle", gfx::LineBreakMode::TruncateMiddle},
    };
    if (v.isString()) {
        auto it = names.find(*v.getString());
        if (it != names.end()) return it->second;
    }
    return std::nullopt;
}

std::optional<ContentMode> contentMode(const base::Value& v) {
    // The two aspect modes have a long and a short spelling each; "aspectFit" and "scaleAspectFit"
    // give the same mode.
    static const std::map<std::string, ContentMode> names = {
        {"scaleToFill", ContentMode::ScaleToFill},
        {"scaleAspectFit", ContentMode::ScaleAspectFit},
        {"aspectFit", ContentMode::ScaleAspectFit},
        {"scaleAspectFill", ContentMode::ScaleAspectFill},
        {"aspectFill", ContentMode::ScaleAspectFill},
        {"redraw", ContentMode::Redraw},
        {"center", ContentMode::Center},
        {"top", ContentMode::Top},
        {"bottom", ContentMode::Bottom},
        {"left", ContentMode::Left},
        {"right", ContentMode::Right},
        {"topLeft", ContentMode::TopLeft},
        {"topRight", ContentMode::TopRight},
        {"bottomLeft", ContentMode::BottomLeft},
        {"bottomRight", ContentMode::BottomRight},
    };
    if (v.isString()) {
        auto it = names.find(*v.getString());
        if (it != names.end()) return it->second;
    }
    return std::nullopt;
}

std::optional<ContentHorizontalAlignment> horizontalAlignment(const base::Value& v) {
    if (!v.isString()) return std::nullopt;
    const auto& s = *v.getString();
    if (s == "center") return ContentHorizontalAlignment::Center;
    if (s == "left") return ContentHorizontalAlignment::Left;
    if (s == "right") return ContentHorizontalAlignment::Right;
    if (s == "fill") return ContentHorizontalAlignment::Fill;
    return std::nullopt;
}

// An integer is taken as the finished bit mask, with no check of its bits. An array of names is
// combined with OR, so ["flexibleWidth", "flexibleHeight"] sets both bits and an empty array gives
// 0, not none.
std::optional<unsigned> autoresizingMask(const base::Value& v) {
    if (v.isInteger()) return unsigned(*v.getInteger());
    if (!v.isArray()) return std::nullopt;
    static const std::map<std::string, unsigned> names = {
        {"flexibleLeftMargin", Autoresizing::FlexibleLeftMargin},
        {"flexibleWidth", Autoresizing::FlexibleWidth},
        {"flexibleRightMargin", Autoresizing::FlexibleRightMargin},
        {"flexibleTopMargin", Autoresizing::FlexibleTopMargin},
        {"flexibleHeight", Autoresizing::FlexibleHeight},
        {"flexibleBottomMargin", Autoresizing::FlexibleBottomMargin},
    };
    unsigned mask = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        auto s = string(v.at(i));
        // An element with no text form and an unknown name both end up at names.end(), so one bad
        // element rejects the whole mask.
        auto it = s ? names.find(*s) : names.end();
        if (it == names.end()) return std::nullopt;
        mask |= it->second;
    }
    return mask;
}

std::shared_ptr<gfx::Image> placeholderImage() {
    // Drawn on the first call and then shared by every caller, so a change to this image would
    // show wherever it is used.
    static const std::shared_ptr<gfx::Image> image = [] {
        gfx::Context ctx({32, 32}, 1);
        ctx.setFillColor(gfx::Color::lightGray());
        ctx.fillRect({0, 0, 32, 32});
        ctx.setStrokeColor(gfx::Color::darkGray());
        ctx.setLineWidth(2);
        // A stroke lies half on each side of its path: at width 2, edges 1 point inside the box
        // paint from 0 to 2 and stay whole.
        ctx.strokeRect({1, 1, 30, 30});
        ctx.strokeLine({0, 0}, {32, 32});
        ctx.strokeLine({32, 0}, {0, 32});
        return ctx.takeImage();
    }();
    return image;
}

std::shared_ptr<gfx::Image> imageNamed(const std::string& name) {
    // An empty name means no image and is not logged; only a name that fails the lookup gets the
    // placeholder.
    if (name.empty()) return nullptr;
    if (auto img = gfx::Image::named(name)) return img;
    LOG_ERROR("ui: missing image '{}', showing a placeholder", name);
    return placeholderImage();
}

std::shared_ptr<gfx::Image> image(const base::Value& v) {
    // The null pointer becomes none in PropertyTableBuilder::readImage, so both a value that is no
    // string and an empty name end as BadValue there.
    if (!v.isString()) return nullptr;
    return imageNamed(*v.getString());
}

}  // namespace ui::props

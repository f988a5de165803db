/*
 * Resolves a font name and size to a Font, measures fonts, and builds the Pango objects that text
 * is laid out with. A name is matched against the icon font, then a fixed table of faces, then the
 * families Pango reports, and the result carries both the family it claims and the one it is
 * rendered with. Metrics are computed on first use through the calling thread's Pango context and
 * kept in a mutex-guarded cache shared by the threads. The engine functions at the end supply that
 * context and turn a Font into a Pango description, so measuring depends on them.
 */
#include "platform/gfx/Font.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/gfx/TextEngine.h"

namespace gfx {

namespace {

// In points; used when the requested size is zero, negative or not a number.
constexpr double kDefaultSize = 12;

// One name that Font::named accepts. `family` is what the Font reports and `renderFamily` is what
// Pango is asked for: HelveticaNeue-CondensedBold reports Helvetica Neue but is drawn with Nimbus
// Sans Narrow. The narrow shape comes from that render family, since newFontDescription does not
// pass `condensed` on.
struct Face {
    const char* name;
    const char* family;
    const char* renderFamily;
    Font::Weight weight;
    bool italic;
    bool condensed;
};

using W = Font::Weight;

// The device's font names and the installed faces that stand in for them.
constexpr Face kFaces[] = {
    {"HelveticaNeue", "Helvetica Neue", "Nimbus Sans", W::Regular, false, false},
    {"HelveticaNeue-Italic", "Helvetica Neue", "Nimbus Sans", W::Regular, true, false},
    {"HelveticaNeue-Bold", "Helvetica Neue", "Nimbus Sans", W::Bold, false, false},
    {"HelveticaNeue-BoldItalic", "Helvetica Neue", "Nimbus Sans", W::Bold, true, false},
    {"HelveticaNeue-Medium", "Helvetica Neue", "Nimbus Sans", W::Medium, false, false},
    {"HelveticaNeue-MediumItalic", "Helvetica Neue", "Nimbus Sans", W::Medium, true, false},
    {"HelveticaNeue-Light", "Helvetica Neue", "Nimbus Sans", W::Light, false, false},
    {"HelveticaNeue-LightItalic", "Helvetica Neue", "Nimbus Sans", W::Light, true, false},
    {"HelveticaNeue-Thin", "Helvetica Neue", "Nimbus Sans", W::Thin, false, false},
    {"HelveticaNeue-ThinItalic", "Helvetica Neue", "Nimbus Sans", W::Thin, true, false},
    {"HelveticaNeue-UltraLight", "Helvetica Neue", "Nimbus Sans", W::UltraLight, false, false},
    {"HelveticaNeue-UltraLightItalic", "Helvetica Neue", "Nimbus Sans", W::UltraLight, true, false},
    {"HelveticaNeue-CondensedBold", "Helvetica Neue", "Nimbus Sans Narrow", W::Bold, false, true},
    {"HelveticaNeue-CondensedBlack", "Helvetica Neue", "Nimbus Sans Narrow", W::Black, false, true},
    {"Helvetica", "Helvetica", "Nimbus Sans", W::Regular, false, false},
    {"Helvetica-Oblique", "Helvetica", "Nimbus Sans", W::Regular, true, false},
    {"Helvetica-Bold", "Helvetica", "Nimbus Sans", W::Bold, false, false},
    {"Helvetica-BoldOblique", "Helvetica", "Nimbus Sans", W::Bold, true, false},
    {"Helvetica-Light", "Helvetica", "Nimbus Sans", W::Light, false, false},
    {"Helvetica-LightOblique", "Helvetica", "Nimbus Sans", W::Light, true, false},
    {"Arial", "Arial", "Nimbus Sans", W::Regular, false, false},
    {"ArialMT", "Arial", "Nimbus Sans", W::Regular, false, false},
    {"Arial-ItalicMT", "Arial", "Nimbus Sans", W::Regular, true, false},
    {"Arial-BoldMT", "Arial", "Nimbus Sans", W::Bold, false, false},
    {"Arial-BoldItalicMT", "Arial", "Nimbus Sans", W::Bold, true, false},
    {"CenturyGothic", "Century Gothic", "URW Gothic", W::Regular, false, false},
    {"CenturyGothic-Italic", "Century Gothic", "URW Gothic", W::Regular, true, false},
    {"CenturyGothic-Bold", "Century Gothic", "URW Gothic", W::Bold, false, false},
    {"CenturyGothic-BoldItalic", "Century Gothic", "URW Gothic", W::Bold, true, false},
};

// Families installed on this machine, looked up once.
const std::set<std::string>& installedFamilies() {
    // Initialisation of a function-local static runs once even when threads race here. A family
    // installed later is not seen until the process restarts.
    static const std::set<std::string> families = [] {
        std::set<std::string> out;
        PangoFontFamily** list = nullptr;
        int n = 0;
        engine::pango().pango_font_map_list_families(
            engine::pango().pango_context_get_font_map(engine::threadContext()), &list, &n);
        for (int i = 0; i < n; ++i) out.insert(engine::pango().pango_font_family_get_name(list[i]));
        // Only the array belongs to the caller; the families in it belong to the font map and must
        // not be released.
        engine::pango().g_free(list);
        return out;
    }();
    return families;
}

// In points, with descent as a positive distance below the baseline; Font::descender flips the
// sign.
struct Metrics {
    double ascent = 0;
    double descent = 0;
    double capHeight = 0;
};

// Ascent and descent come from Pango's font metrics. Those have no cap height, so it is measured
// from a laid out letter. Pango counts in units of 1/1024 point here, so 8704 units become 8.5.
Metrics computeMetrics(const Font& font) {
    PangoContext* ctx = engine::threadContext();
    PangoFontDescription* desc = engine::newFontDescription(font);
    PangoFontMetrics* m = engine::pango().pango_context_get_metrics(ctx, desc, nullptr);
    Metrics out;
    out.ascent = engine::pango().pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    out.descent = engine::pango().pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    engine::pango().pango_font_metrics_unref(m);

    engine::LayoutPtr layout(engine::pango().pango_layout_new(ctx));
    engine::pango().pango_layout_set_font_description(layout.get(), desc);
    // A capital H has a flat top and stands on the baseline, so the height of its ink is the cap
    // height. The logical rectangle would include ascent and descent as well.
    engine::pango().pango_layout_set_text(layout.get(), "H", 1);
    PangoRectangle ink;
    engine::pango().pango_layout_get_extents(layout.get(), &ink, nullptr);
    out.capHeight = ink.height / double(PANGO_SCALE);
    // The layout took its own copy of the description, so this one is still ours to free.
    engine::pango().pango_font_description_free(desc);
    return out;
}

Metrics metricsFor(const Font& font) {
    if (font.isIconFont()) {
        double s = font.pointSize();
        // Ascent and descent add up to the point size, so an icon's line height equals its size:
        // at 20 points the line is 20 high and the cap height 14.
        return {s * engine::kIconAscent, s * (1 - engine::kIconAscent), s * 0.7};
    }
    static std::mutex mutex;
    static std::map<std::tuple<std::string, double>, Metrics> cache;
    // Name and size suffice as a key because named() derives family, weight and slant from the
    // name alone.
    auto key = std::make_tuple(font.fontName(), font.pointSize());
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    // Measured without holding the lock, so other threads can read the cache meanwhile. Two
    // threads may both measure a new font; emplace then keeps the first entry.
    Metrics m = computeMetrics(font);
    std::lock_guard lock(mutex);
    cache.emplace(key, m);
    return m;
}

}  // namespace

// Matching is exact, including case. Returns nullopt when no step recognises the name.
std::optional<Font> Font::named(std::string_view name, double size) {
    Font f;
    f.size_ = size > 0 ? size : kDefaultSize;
    f.name_ = std::string(name);
    if (name == kIconFontName) {
        f.familyName_ = "Dorvex";
        f.renderFamily_ = "Dorvex";
        f.icon_ = true;
        return f;
    }
    for (const Face& face : kFaces) {
        if (name != face.name) continue;
        f.familyName_ = face.family;
        f.renderFamily_ = face.renderFamily;
        f.weight_ = face.weight;
        f.italic_ = face.italic;
        f.condensed_ = face.condensed;
        return f;
    }
    // Any family installed here is usable by its own name.
    if (!name.empty() && installedFamilies().contains(f.name_)) {
        // The name selects a family only, so weight and slant keep the defaults of a new Font.
        f.familyName_ = f.name_;
        f.renderFamily_ = f.name_;
        return f;
    }
    return std::nullopt;
}

// Dereferences without a check, so the constant must stay a name that named() resolves; the same
// holds for the three functions below.
Font Font::systemFont(double size) {
    return *named(kSystemFontName, size);
}
Font Font::boldSystemFont(double size) {
    return *named(kBoldSystemFontName, size);
}
Font Font::italicSystemFont(double size) {
    return *named(kItalicSystemFontName, size);
}
Font Font::iconFont(double size) {
    return *named(kIconFontName, size);
}

// Table names in order, then the icon font. Installed families are left out although named()
// accepts them.
std::vector<std::string> Font::knownNames() {
    std::vector<std::string> out;
    for (const Face& face : kFaces) out.emplace_back(face.name);
    out.emplace_back(kIconFontName);
    return out;
}

Font Font::withSize(double size) const {
    Font f = *this;
    f.size_ = size > 0 ? size : kDefaultSize;
    return f;
}

double Font::ascender() const {
    return metricsFor(*this).ascent;
}
// Negative, as a position relative to the baseline: a descent of 3 gives -3.
double Font::descender() const {
    return -metricsFor(*this).descent;
}
double Font::lineHeight() const {
    Metrics m = metricsFor(*this);
    return m.ascent + m.descent;
}
double Font::capHeight() const {
    return metricsFor(*this).capHeight;
}

// The g format drops trailing zeros, as in "HelveticaNeue 12pt" or "HelveticaNeue 12.5pt".
std::string Font::description() const {
    return fmt::format("{} {:g}pt", name_, size_);
}

namespace engine {

namespace {

// Owns one thread's Pango context and releases it when the thread ends.
struct ThreadContext {
    PangoContext* context = nullptr;
    ThreadContext() {
        context = engine::pango().pango_font_map_create_context(
            engine::pango().pango_cairo_font_map_get_default());
        cairo_font_options_t* options = engine::cairo().cairo_font_options_create();
        // With hinting and position rounding off, glyph widths scale in proportion to the size, so
        // lines break alike at different scales.
        engine::cairo().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        engine::cairo().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        engine::cairo().cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        engine::pango().pango_cairo_context_set_font_options(context, options);
        engine::cairo().cairo_font_options_destroy(options);
        engine::pango().pango_context_set_round_glyph_positions(context, FALSE);
        engine::pango().pango_cairo_context_set_shape_renderer(context, renderIconShape, nullptr,
                                                               nullptr);
    }
    ~ThreadContext() { engine::pango().g_object_unref(context); }
};

}  // namespace

// The context remains the property of this thread: callers must not unref it or hand it to another
// thread.
PangoContext* threadContext() {
    thread_local ThreadContext tc;
    return tc.context;
}

// The caller owns the result and frees it with pango_font_description_free.
PangoFontDescription* newFontDescription(const Font& font) {
    PangoFontDescription* desc = engine::pango().pango_font_description_new();
    engine::pango().pango_font_description_set_family(desc, font.renderFamily().c_str());
    // The enumerator's number is passed on as it is, so Font::Weight has to follow Pango's scale,
    // where normal is 400 and bold 700.
    engine::pango().pango_font_description_set_weight(desc, PangoWeight(int(font.weight())));
    engine::pango().pango_font_description_set_style(
        desc, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is not multiplied by the font map's resolution, so 12 points stay 12 units
    // of user space; a plain size would become 16 at 96 dpi.
    engine::pango().pango_font_description_set_absolute_size(desc, font.pointSize() * PANGO_SCALE);
    return desc;
}

}  // namespace engine

}  // namespace gfx

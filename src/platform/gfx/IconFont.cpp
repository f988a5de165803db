// The icon font: each letter is a small vector symbol drawn in a square box.

#include <cmath>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {

namespace {

// Draws icon-font letters as cairo vector shapes. A letter is looked up in a constant table that
// gives its symbol and name; drawIconSymbol maps a unit square onto the target box and drawSymbol
// paints the shape there. renderIconShape is the entry from Pango text layout: it works out the
// box from the shape attribute and the current point, then calls drawIconSymbol. The helpers share
// the path and state of the cairo context, so each shape has to end with its path consumed by a
// fill or stroke.
enum class Symbol {
    None,
    Menu,
    Back,
    Close,
    Check,
    Play,
    Pause,
    Home,
    Share,
    Gear,
    Star,
    Forward,
    Up,
    Down,
    Plus,
    Video,
    VideoFilled,
    Sound,
    SoundFilled,
    Stop,
    Trophy,
    User,
    Heart,
    Clock,
    Refresh,
    Info,
    Search,
};

struct Entry {
    char letter;
    Symbol symbol;
    const char* name;
};

// Only capital A to Z have entries, so a lowercase letter or a digit has no name and is drawn as
// the fallback box.
constexpr Entry kSymbols[] = {
    {'A', Symbol::Menu, "menu"},       {'B', Symbol::Back, "back"},
    {'C', Symbol::Close, "close"},     {'D', Symbol::Check, "check"},
    {'E', Symbol::Play, "play"},       {'F', Symbol::Pause, "pause"},
    {'G', Symbol::Home, "home"},       {'H', Symbol::Share, "share"},
    {'I', Symbol::Gear, "gear"},       {'J', Symbol::Star, "star"},
    {'K', Symbol::Forward, "forward"}, {'L', Symbol::Up, "up"},
    {'M', Symbol::Down, "down"},       {'N', Symbol::Plus, "plus"},
    {'O', Symbol::Video, "video"},     {'P', Symbol::VideoFilled, "video-filled"},
    {'Q', Symbol::Sound, "sound"},     {'R', Symbol::SoundFilled, "sound-filled"},
    {'S', Symbol::Stop, "stop"},       {'T', Symbol::Trophy, "trophy"},
    {'U', Symbol::User, "user"},       {'V', Symbol::Heart, "heart"},
    {'W', Symbol::Clock, "clock"},     {'X', Symbol::Refresh, "refresh"},
    {'Y', Symbol::Info, "info"},       {'Z', Symbol::Search, "search"},
};

// The result points into the constant table, so it stays valid for the whole run and nobody frees
// it. Null means the letter has no symbol.
const Entry* entryFor(char32_t letter) {
    for (const Entry& e : kSymbols) {
        if (char32_t(e.letter) == letter) return &e;
    }
    return nullptr;
}

// Symbols are drawn in a unit square (0...1 both ways, y down), scaled to the box.
constexpr double kStroke = 0.09;

// Adds to the current path without painting it. The leading move_to starts a separate subpath, so
// several calls can be collected and painted by one stroke or fill without lines between them.
void poly(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts, bool close) {
    bool first = true;
    for (auto [x, y] : pts) {
        if (first)
            engine::cairo().cairo_move_to(cr, x, y);
        else
            engine::cairo().cairo_line_to(cr, x, y);
        first = false;
    }
    if (close) engine::cairo().cairo_close_path(cr);
}

void stroke(cairo_t* cr) {
    engine::cairo().cairo_set_line_width(cr, kStroke);
    engine::cairo().cairo_stroke(cr);
}

void speaker(cairo_t* cr, bool filled) {
    poly(cr, {{0.12, 0.38}, {0.3, 0.38}, {0.5, 0.2}, {0.5, 0.8}, {0.3, 0.62}, {0.12, 0.62}}, true);
    // The plain cairo_fill would discard the path, leaving no outline for the stroke that follows.
    if (filled) engine::cairo().cairo_fill_preserve(cr);
    stroke(cr);
    // The sound waves run from -45° to 45°, which opens them to the right. Each is stroked on its
    // own; otherwise a line would join the end of one arc to the start of the next.
    engine::cairo().cairo_arc(cr, 0.5, 0.5, 0.18, -M_PI / 4, M_PI / 4);
    stroke(cr);
    engine::cairo().cairo_arc(cr, 0.5, 0.5, 0.34, -M_PI / 4, M_PI / 4);
    stroke(cr);
}

void camera(cairo_t* cr, bool filled) {
    engine::cairo().cairo_rectangle(cr, 0.1, 0.3, 0.55, 0.4);
    poly(cr, {{0.65, 0.45}, {0.9, 0.3}, {0.9, 0.7}, {0.65, 0.55}}, true);
    if (filled) engine::cairo().cairo_fill_preserve(cr);
    stroke(cr);
}

// Ten corners, 36° apart, alternate between radius 0.45 and 0.18. The first is at -90°, which is
// straight up with y down: (0.5, 0.08). The centre sits at 0.53 because the lower points reach
// less far down than the top one reaches up.
void star(cairo_t* cr) {
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 == 0 ? 0.45 : 0.18;
        double a = -M_PI / 2 + i * M_PI / 5;
        double x = 0.5 + r * std::cos(a), y = 0.53 + r * std::sin(a);
        if (i == 0)
            engine::cairo().cairo_move_to(cr, x, y);
        else
            engine::cairo().cairo_line_to(cr, x, y);
    }
    engine::cairo().cairo_close_path(cr);
    engine::cairo().cairo_fill(cr);
}

// Eight teeth are filled first, then a round body with a hole. A tooth reaches inwards to radius
// 0.30, under the body's edge at 0.32, so no gap shows between them.
void gear(cairo_t* cr) {
    for (int i = 0; i < 8; ++i) {
        // Saving and restoring for each tooth keeps the rotations from adding up: every angle is
        // measured from the upright position.
        engine::cairo().cairo_save(cr);
        engine::cairo().cairo_translate(cr, 0.5, 0.5);
        engine::cairo().cairo_rotate(cr, i * M_PI / 4);
        engine::cairo().cairo_rectangle(cr, -0.07, -0.45, 0.14, 0.15);
        engine::cairo().cairo_fill(cr);
        engine::cairo().cairo_restore(cr);
    }
    // Both circles run the same way, so the default winding rule would fill the hole; even-odd
    // leaves it open. The teeth are filled separately because their overlap with the body would be
    // cut out too. The rule stays set until drawIconSymbol restores the context.
    engine::cairo().cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    engine::cairo().cairo_arc(cr, 0.5, 0.5, 0.32, 0, 2 * M_PI);
    // Without a new subpath, cairo_arc would draw a line from the outer circle to the start of the
    // inner one.
    engine::cairo().cairo_new_sub_path(cr);
    engine::cairo().cairo_arc(cr, 0.5, 0.5, 0.12, 0, 2 * M_PI);
    engine::cairo().cairo_fill(cr);
}

// Expects the context to be scaled to the unit square already and the path to be empty. The caps
// and joins set here hold for every symbol.
void drawSymbol(cairo_t* cr, Symbol s) {
    engine::cairo().cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    engine::cairo().cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (s) {
        case Symbol::Menu:
            for (double y : {0.25, 0.5, 0.75}) poly(cr, {{0.15, y}, {0.85, y}}, false);
            stroke(cr);
            break;
        case Symbol::Back:
            poly(cr, {{0.65, 0.15}, {0.3, 0.5}, {0.65, 0.85}}, false);
            stroke(cr);
            break;
        case Symbol::Forward:
            poly(cr, {{0.35, 0.15}, {0.7, 0.5}, {0.35, 0.85}}, false);
            stroke(cr);
            break;
        case Symbol::Up:
            poly(cr, {{0.15, 0.65}, {0.5, 0.3}, {0.85, 0.65}}, false);
            stroke(cr);
            break;
        case Symbol::Down:
            poly(cr, {{0.15, 0.35}, {0.5, 0.7}, {0.85, 0.35}}, false);
            stroke(cr);
            break;
        case Symbol::Close:
            poly(cr, {{0.2, 0.2}, {0.8, 0.8}}, false);
            poly(cr, {{0.8, 0.2}, {0.2, 0.8}}, false);
            stroke(cr);
            break;
        case Symbol::Check:
            poly(cr, {{0.15, 0.55}, {0.4, 0.8}, {0.85, 0.25}}, false);
            stroke(cr);
            break;
        case Symbol::Plus:
            poly(cr, {{0.5, 0.15}, {0.5, 0.85}}, false);
            poly(cr, {{0.15, 0.5}, {0.85, 0.5}}, false);
            stroke(cr);
            break;
        case Symbol::Play:
            poly(cr, {{0.25, 0.15}, {0.85, 0.5}, {0.25, 0.85}}, true);
            engine::cairo().cairo_fill(cr);
            break;
        case Symbol::Pause:
            engine::cairo().cairo_rectangle(cr, 0.22, 0.15, 0.2, 0.7);
            engine::cairo().cairo_rectangle(cr, 0.58, 0.15, 0.2, 0.7);
            engine::cairo().cairo_fill(cr);
            break;
        case Symbol::Stop:
            engine::cairo().cairo_rectangle(cr, 0.2, 0.2, 0.6, 0.6);
            engine::cairo().cairo_fill(cr);
            break;
        case Symbol::Home:
            poly(cr, {{0.1, 0.5}, {0.5, 0.12}, {0.9, 0.5}}, false);
            poly(cr, {{0.22, 0.42}, {0.22, 0.88}, {0.78, 0.88}, {0.78, 0.42}}, false);
            stroke(cr);
            break;
        case Symbol::Share:
            poly(cr, {{0.35, 0.4}, {0.2, 0.4}, {0.2, 0.9}, {0.8, 0.9}, {0.8, 0.4}, {0.65, 0.4}},
                 false);
            poly(cr, {{0.5, 0.1}, {0.5, 0.6}}, false);
            poly(cr, {{0.33, 0.27}, {0.5, 0.1}, {0.67, 0.27}}, false);
            stroke(cr);
            break;
        case Symbol::Gear:
            gear(cr);
            break;
        case Symbol::Star:
            star(cr);
            break;
        case Symbol::Video:
            camera(cr, false);
            break;
        case Symbol::VideoFilled:
            camera(cr, true);
            break;
        case Symbol::Sound:
            speaker(cr, false);
            break;
        case Symbol::SoundFilled:
            speaker(cr, true);
            break;
        case Symbol::Trophy:
            poly(cr, {{0.25, 0.12}, {0.75, 0.12}, {0.7, 0.45}, {0.5, 0.58}, {0.3, 0.45}}, true);
            engine::cairo().cairo_fill(cr);
            poly(cr, {{0.5, 0.58}, {0.5, 0.78}}, false);
            poly(cr, {{0.3, 0.86}, {0.7, 0.86}}, false);
            engine::cairo().cairo_arc(cr, 0.25, 0.27, 0.12, M_PI / 2, 3 * M_PI / 2);
            engine::cairo().cairo_new_sub_path(cr);
            engine::cairo().cairo_arc_negative(cr, 0.75, 0.27, 0.12, M_PI / 2, -M_PI / 2);
            stroke(cr);
            break;
        case Symbol::User:
            engine::cairo().cairo_arc(cr, 0.5, 0.33, 0.18, 0, 2 * M_PI);
            engine::cairo().cairo_fill(cr);
            // From 180° to 360° is the upper half with y down, so this gives shoulders with their
            // top at 0.95 - 0.35 = 0.6; the fill closes the flat bottom.
            engine::cairo().cairo_arc(cr, 0.5, 0.95, 0.35, M_PI, 2 * M_PI);
            engine::cairo().cairo_fill(cr);
            break;
        case Symbol::Heart:
            // The four curves start and end at the bottom tip and meet at the notch (0.5, 0.3), so
            // the outline is closed when filled.
            engine::cairo().cairo_move_to(cr, 0.5, 0.88);
            engine::cairo().cairo_curve_to(cr, 0.1, 0.6, 0.0, 0.3, 0.28, 0.18);
            engine::cairo().cairo_curve_to(cr, 0.42, 0.14, 0.5, 0.25, 0.5, 0.3);
            engine::cairo().cairo_curve_to(cr, 0.5, 0.25, 0.58, 0.14, 0.72, 0.18);
            engine::cairo().cairo_curve_to(cr, 1.0, 0.3, 0.9, 0.6, 0.5, 0.88);
            engine::cairo().cairo_fill(cr);
            break;
        case Symbol::Clock:
            engine::cairo().cairo_arc(cr, 0.5, 0.5, 0.38, 0, 2 * M_PI);
            poly(cr, {{0.5, 0.25}, {0.5, 0.5}, {0.68, 0.6}}, false);
            stroke(cr);
            break;
        case Symbol::Refresh:
            // Runs from -60° to 288°, leaving a 12° gap at the upper right, where the arrowhead is
            // filled.
            engine::cairo().cairo_arc(cr, 0.5, 0.5, 0.32, -M_PI / 3, 1.6 * M_PI);
            stroke(cr);
            poly(cr, {{0.62, 0.12}, {0.8, 0.23}, {0.62, 0.38}}, true);
            engine::cairo().cairo_fill(cr);
            break;
        case Symbol::Info:
            engine::cairo().cairo_arc(cr, 0.5, 0.5, 0.4, 0, 2 * M_PI);
            // The ring must be stroked before the dot is added, or the fill would cover the whole
            // disc.
            stroke(cr);
            engine::cairo().cairo_arc(cr, 0.5, 0.3, 0.06, 0, 2 * M_PI);
            engine::cairo().cairo_fill(cr);
            poly(cr, {{0.5, 0.45}, {0.5, 0.72}}, false);
            stroke(cr);
            break;
        case Symbol::Search:
            engine::cairo().cairo_arc(cr, 0.42, 0.42, 0.25, 0, 2 * M_PI);
            // The handle starts about where the 45° line leaves the lens: 0.42 + 0.25 × 0.707 is
            // roughly 0.6.
            poly(cr, {{0.6, 0.6}, {0.85, 0.85}}, false);
            stroke(cr);
            break;
        case Symbol::None:
            engine::cairo().cairo_rectangle(cr, 0.15, 0.15, 0.7, 0.7);
            stroke(cr);
            break;
    }
}

}  // namespace

// Uses the same lookup as the drawing, so name and picture agree. A space has an empty name too,
// though it draws nothing rather than a box.
std::string Font::iconSymbolName(char32_t letter) {
    const Entry* e = entryFor(letter);
    return e ? e->name : std::string();
}

namespace engine {

// Paints one letter with its top left corner at (x, top) in a square of the given side, using the
// context's current source. The caller's path is lost, since cairo_save does not keep it.
void drawIconSymbol(cairo_t* cr, char32_t letter, double x, double top, double size) {
    // Blanks have no table entry and would otherwise get the fallback box. A size of zero would
    // make the matrix singular, which puts a cairo context into an error state.
    if (letter == U' ' || letter == U'\t' || letter == 0x00A0 || size <= 0) return;
    const Entry* e = entryFor(letter);
    engine::cairo().cairo_save(cr);
    // Drops anything left in the path, including the text position, so it is not painted along
    // with the symbol.
    engine::cairo().cairo_new_path(cr);
    // Translating before scaling keeps x and top in the caller's units: with size 20 at (100, 50),
    // the middle (0.5, 0.5) lands at (110, 60).
    engine::cairo().cairo_translate(cr, x, top);
    engine::cairo().cairo_scale(cr, size, size);
    drawSymbol(cr, e ? e->symbol : Symbol::None);
    engine::cairo().cairo_restore(cr);
}

// Shape renderer for Pango's cairo backend. It paints directly, so it does nothing when Pango asks
// only for a path, or when no current point tells where the text stands.
void renderIconShape(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer) {
    if (doPath || !engine::cairo().cairo_has_current_point(cr)) return;
    double x = 0, baseline = 0;
    // Has to be read before drawIconSymbol, which clears the path and the current point with it.
    engine::cairo().cairo_get_current_point(cr, &x, &baseline);
    // Pango units are 1024 to one: a width of 20480 gives a side of 20. The width alone sets the
    // square; the rectangle's height is not used.
    const double size = attr->logical_rect.width / double(PANGO_SCALE);
    // The rectangle's y is relative to the baseline and negative above it: -16384 is -16, so a
    // baseline at 100 puts the top at 84.
    const double top = baseline + attr->logical_rect.y / double(PANGO_SCALE);
    // The attribute's data holds the character code itself packed into the pointer value, not an
    // address to follow.
    drawIconSymbol(cr, char32_t(GPOINTER_TO_UINT(attr->data)), x, top, size);
}

}  // namespace engine

}  // namespace gfx

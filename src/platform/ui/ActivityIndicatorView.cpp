/*
 * Draws a spinner and ties its visibility to whether it is animating. startAnimating and
 * stopAnimating flip one flag, and setHidesWhenStopped decides whether a stopped spinner stays on
 * screen. The property table leads to the same setters, so a value set by name follows the same
 * path as a call.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView() : ActivityIndicatorView(Style::White) {}

ActivityIndicatorView::ActivityIndicatorView(Style style) : style_(style) {
    double side = style == Style::WhiteLarge ? 37 : 20;
    // A WhiteLarge spinner is 37 by 37, the other styles 20 by 20. It starts hidden because it
    // starts stopped and hidesWhenStopped_ is true.
    setFrame({0, 0, side, side});
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // Takes effect at once on a stopped spinner: false reveals it, true hides it. A running one
    // stays visible until stopAnimating reads the flag.
    if (!animating_) setHidden(h);
}

void ActivityIndicatorView::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    gfx::Color c =
        color_.value_or(style_ == Style::Gray ? gfx::Color::gray() : gfx::Color::white());
    double r = std::min(b.width(), b.height()) / 2;
    ctx.setStrokeColor(c);
    // At side 20, r is 10 and the line is about 1.67 wide; below side 18 the 1.5 minimum takes
    // over.
    ctx.setLineWidth(std::max(1.5, r / 6));
    ctx.setLineCap(gfx::LineCap::Round);
    for (int i = 0; i < 12; ++i) {
        // Twelve spokes, 30 degrees apart, each from half to nine tenths of the radius.
        double a = i * M_PI / 6;
        ctx.setAlpha(ctx.alpha() * (0.3 + 0.7 * i / 11.0));
        gfx::Point c0 = b.center();
        ctx.strokeLine({c0.x + std::cos(a) * r * 0.5, c0.y + std::sin(a) * r * 0.5},
                       {c0.x + std::cos(a) * r * 0.9, c0.y + std::sin(a) * r * 0.9});
    }
}

void ActivityIndicatorView::describeState(std::vector<std::string>& parts) const {
    parts.push_back(animating_ ? "animating" : "stopped");
}

const PropertyTable& ActivityIndicatorView::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<ActivityIndicatorView>(View::propertyTable())
            .boolean("animating",
                     [](ActivityIndicatorView& v, bool on) {
                         if (on)
                             v.startAnimating();
                         else
                             v.stopAnimating();
                     })
            .boolean("hidesWhenStopped", &ActivityIndicatorView::setHidesWhenStopped)
            .color("color", &ActivityIndicatorView::setColor)
            .enumeration<Style>(
                "style",
                {{"whiteLarge", Style::WhiteLarge}, {"white", Style::White}, {"gray", Style::Gray}},
                &ActivityIndicatorView::setStyle)
            .build();
    return table;
}

}  // namespace ui

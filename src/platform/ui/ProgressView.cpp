/*
 * Stores progress as a fraction and draws it as a filled part, growing from the left, over a
 * full-width track. The property table reaches the same setters by name and builds on the table of
 * View.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

ProgressView::ProgressView() : View(gfx::Rect{0, 0, 150, 2}) {
    setUserInteractionEnabled(false);
}
ProgressView::ProgressView(gfx::Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void ProgressView::setProgress(double p, bool) {
    // clamp cannot bring NaN into range, and an infinity would pass as an empty or full bar, so
    // such values leave the old progress in place.
    if (!std::isfinite(p)) return;
    progress_ = std::clamp(p, 0.0, 1.0);
}

void ProgressView::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    ctx.setFillColor(trackTint_.value_or(gfx::Color::whiteLevel(0.72)));
    ctx.fillRect(b);
    ctx.setFillColor(progressTint_.value_or(tintColor().value_or(gfx::Color::systemBlue())));
    ctx.fillRect({b.x(), b.y(), b.width() * progress_, b.height()});
}

void ProgressView::describeState(std::vector<std::string>& parts) const {
    // Rounded to a whole percentage: 0.456 gives 46%.
    parts.push_back("progress=" + std::to_string(int(std::lround(progress_ * 100))) + "%");
}

const PropertyTable& ProgressView::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<ProgressView>(View::propertyTable())
            .number("progress", [](ProgressView& p, double v) { p.setProgress(v); })
            .color("progressTintColor", &ProgressView::setProgressTintColor)
            .color("trackTintColor", &ProgressView::setTrackTintColor)
            .build();
    return table;
}

}  // namespace ui

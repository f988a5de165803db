/*
 * Paints the fill behind a progress bar, splitting the work by number of colours. Two or more are
 * drawn as a gradient at draw time, while a single one becomes the view's background at
 * construction, so drawContent has nothing left to do for it.
 */
#include "app/look/PJProgressViewGradient.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Gradient.h"

PJProgressViewGradient::PJProgressViewGradient(gfx::Rect frame)
    : PJProgressViewGradient(frame, {gfx::Color::red()}, false) {}

PJProgressViewGradient::PJProgressViewGradient(gfx::Rect frame,
                                               std::vector<gfx::Color> gradientColors,
                                               bool vertical)
    : ui::View(frame), vertical_(vertical), gradientColors_(std::move(gradientColors)) {
    // Reads the member because the parameter has already been moved from.
    if (gradientColors_.size() == 1) setBackgroundColor(gradientColors_.front());
}

void PJProgressViewGradient::drawContent(gfx::Context& ctx) const {
    // One colour is the background already; no colours draws nothing either.
    if (gradientColors_.size() < 2) return;
    gfx::Rect rect = bounds();
    // The save and restore pair keeps the clip below from affecting whatever is drawn later in the
    // same context.
    ctx.save();
    ctx.clearRect(rect);
    ctx.clipToRect(rect);
    gfx::Gradient gradient(gradientColors_);
    if (vertical_) {
        ctx.drawLinearGradient(gradient, {0, rect.height()}, {rect.x(), 0});
    } else {
        ctx.drawLinearGradient(gradient, {rect.x(), 0}, {rect.width(), 0});
    }
    ctx.restore();
}

void PJProgressViewGradient::describeState(std::vector<std::string>& parts) const {
    parts.push_back("colors=" + std::to_string(gradientColors_.size()));
    if (vertical_) parts.push_back("vertical");
}

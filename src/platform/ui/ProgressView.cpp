#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/ui/PropertyValues.h"

namespace ui {

ProgressView::ProgressView() : View(gfx::Rect{0, 0, 150, 2}) {
    setUserInteractionEnabled(false);
}
ProgressView::ProgressView(gfx::Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void ProgressView::setProgress(double p, bool) {
    if (!std::isfinite(p)) return;
    progress_ = std::clamp(p, 0.0, 1.0);
}

void ProgressView::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    ctx.setFillColor(trackTint_.value_or(gfx::Color::whiteLevel(0.72)));
    ctx.fillRect(b);
    ctx.setFillColor(
        progressTint_.value_or(tintColor().value_or(gfx::Color::from8Bit(0, 122, 255))));
    ctx.fillRect({b.x(), b.y(), b.width() * progress_, b.height()});
}

void ProgressView::describeState(std::vector<std::string>& parts) const {
    parts.push_back("progress=" + std::to_string(int(std::lround(progress_ * 100))) + "%");
}

PropertyResult ProgressView::setProperty(std::string_view key, const base::Value& value) {
    if (key == "progress") {
        auto n = props::number(value);
        if (!n) return PropertyResult::BadValue;
        setProgress(*n);
        return PropertyResult::Ok;
    }
    if (key == "progressTintColor" || key == "trackTintColor") {
        auto c = props::color(value);
        if (!c) return PropertyResult::BadValue;
        if (key == "progressTintColor")
            setProgressTintColor(*c);
        else
            setTrackTintColor(*c);
        return PropertyResult::Ok;
    }
    return View::setProperty(key, value);
}

}  // namespace ui

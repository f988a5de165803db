/*
 * Holds a value within a range and draws it as a track in two parts with a thumb at the value's
 * position. Each way of changing the value ends in setValue, which clamps it to the range. Taps
 * are turned into a value and pass through slideTo, which adds the enabled check and the
 * ValueChanged event; the plain setters send none.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

Slider::Slider() : Control(gfx::Rect{0, 0, 118, 23}) {}
Slider::Slider(gfx::Rect frame) : Control(frame) {}

void Slider::setValue(double v, bool) {
    // NaN and infinities are dropped and the old value stays; a NaN would pass through the clamp
    // and spoil the drawing.
    if (!std::isfinite(v)) return;
    value_ = std::clamp(v, min_, max_);
}

void Slider::setMinimumValue(double v) {
    min_ = v;
    // The other bound moves along so that min_ <= max_ holds before setValue clamps, as std::clamp
    // requires. With 0 to 1 and a value of 0.5, a new minimum of 2 makes all three 2.
    if (max_ < min_) max_ = min_;
    setValue(value_);
}

void Slider::setMaximumValue(double v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    setValue(value_);
}

void Slider::slideTo(double v) {
    if (!isEnabled()) return;
    double old = value_;
    setValue(v);
    // Compared after clamping, so sliding past the end while already at the maximum sends nothing.
    if (value_ != old) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Slider::tapped(gfx::Point p) {
    double w = bounds().width();
    if (w <= 0) return;
    // On a track 118 wide with range 0 to 1, a tap at 59 gives 0.5; taps beyond the ends give the
    // nearest bound.
    slideTo(min_ + (max_ - min_) * std::clamp((p.x - bounds().x()) / w, 0.0, 1.0));
}

void Slider::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    // An empty range would divide by zero, so the thumb then sits at the left end.
    double f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    double x = b.x() + b.width() * f;
    gfx::Rect left{b.x(), b.midY() - 1, x - b.x(), 2}, right{x, b.midY() - 1, b.maxX() - x, 2};
    if (minTrack_)
        ctx.drawImage(*minTrack_, left);
    else {
        ctx.setFillColor(tintColor().value_or(gfx::Color::systemBlue()));
        ctx.fillRect(left);
    }
    if (maxTrack_)
        ctx.drawImage(*maxTrack_, right);
    else {
        ctx.setFillColor(gfx::Color::whiteLevel(0.7));
        ctx.fillRect(right);
    }
    if (thumb_) {
        gfx::Size s = thumb_->size();
        ctx.drawImage(*thumb_,
                      gfx::Rect{x - s.width / 2, b.midY() - s.height / 2, s.width, s.height});
    } else {
        // The circle is as tall as the control, up to 22.
        double d = std::min(b.height(), 22.0);
        ctx.setFillColor(gfx::Color::white());
        ctx.fillEllipse({x - d / 2, b.midY() - d / 2, d, d});
        ctx.setStrokeColor(gfx::Color::whiteLevel(0.7));
        ctx.strokeEllipse({x - d / 2, b.midY() - d / 2, d, d});
    }
}

void Slider::describeState(std::vector<std::string>& parts) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "value=%.2f", value_);
    parts.push_back(buf);
    Control::describeState(parts);
}

const PropertyTable& Slider::propertyTable() {
    // A value is clamped to the range in force when it is set: 5 under the default maximum of 1
    // becomes 1, so wider bounds need to be applied first.
    static const PropertyTable table =
        PropertyTableBuilder<Slider>(Control::propertyTable())
            .number("value", [](Slider& s, double v) { s.setValue(v); })
            .number("minimumValue", &Slider::setMinimumValue)
            .number("maximumValue", &Slider::setMaximumValue)
            .boolean("continuous", &Slider::setContinuous)
            .image("thumbImage", &Slider::setThumbImage)
            .image("minimumTrackImage", &Slider::setMinimumTrackImage)
            .image("maximumTrackImage", &Slider::setMaximumTrackImage)
            .build();
    return table;
}

}  // namespace ui

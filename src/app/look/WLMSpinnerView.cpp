/*
 * Shows progress as a stroked ring over an optional image clipped to the circle inside it. The
 * setters copy their values into small layer structs, layoutSubviews works out the geometry from
 * the bounds and the well thickness, and drawContent paints what the layers then hold. Layers are
 * reached through weak references, so a caller may swap or drop one, and each use locks the
 * reference and tests it for null. The ring has no path until the first layout, so nothing of it
 * is stroked before then.
 */
#include "app/look/WLMSpinnerView.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/ViewRegistry.h"

WLMSpinnerView::WLMSpinnerView() {
    commonInit();
}

WLMSpinnerView::WLMSpinnerView(gfx::Rect frame) : ui::View(frame) {
    commonInit();
}

void WLMSpinnerView::registerClass() {
    ui::ViewRegistry::registerClass<WLMSpinnerView>("WLMSpinnerView");
}

// The spin layer must exist before the setters at the end run: they write thickness, colour and
// progress through spinLayer() and would skip a missing layer. setColor therefore replaces the
// blue given here. No well layer is made.
void WLMSpinnerView::commonInit() {
    ownedImageLayer_ = std::make_shared<WLMSpinnerLayer>();
    imageLayer_ = ownedImageLayer_;
    ownedMaskLayer_ = std::make_shared<WLMSpinnerLayer>();
    ownedImageLayer_->mask = ownedMaskLayer_;
    maskLayer_ = ownedMaskLayer_;
    bIsUseDash_ = false;
    ownedSpinLayer_ = std::make_shared<WLMSpinnerShapeLayer>();
    ownedSpinLayer_->strokeColor = gfx::Color::blue();
    ownedSpinLayer_->fillColor = gfx::Color::clear();
    spinLayer_ = ownedSpinLayer_;
    setBackgroundColor(gfx::Color::clear());
    setOpaque(false);
    setWellThickness(kDefaultWellThickness);
    setColor(gfx::Color(0.2, 0.5, 0.8, 1));
    setProgress(0);
}

// The old value is read before it is overwritten, because the duration depends on the distance:
// 0.25 to 0.75 takes 0.5 s, while 0.5 to 0.6 is raised to 0.2 s. Without a spin layer the value is
// still stored, but a layer set later does not receive it from here.
void WLMSpinnerView::setProgress(double progress, bool animated) {
    const double old = progress_;
    progress_ = progress;
    auto spin = spinLayer();
    if (!spin) return;
    if (!animated) {
        spin->strokeEnd = progress;
        spin->animationDuration = 0;
        return;
    }
    const double duration = std::max(kMinimumAnimationDuration, std::abs(progress - old));
    spin->animationDuration = duration;
    ui::View::animate(duration, [&] { spin->strokeEnd = progress; });
}

std::shared_ptr<gfx::Image> WLMSpinnerView::image() const {
    auto layer = imageLayer();
    if (!layer || !layer->contents) return nullptr;
    const auto& c = *layer->contents;
    return gfx::Image::fromRgba(c.pixelWidth(), c.pixelHeight(), c.rgba(), c.scale());
}

void WLMSpinnerView::setImage(const std::shared_ptr<gfx::Image>& image) {
    if (auto layer = imageLayer()) layer->contents = image;
}

// Line widths change here at once. The arc radius and the mask picture also depend on the
// thickness, but are recomputed in layoutSubviews.
void WLMSpinnerView::setWellThickness(double thickness) {
    wellThickness_ = thickness;
    if (auto spin = spinLayer()) spin->lineWidth = thickness;
    if (auto well = wellLayer()) well->lineWidth = thickness;
}

void WLMSpinnerView::setColor(gfx::Color color) {
    color_ = color;
    if (auto spin = spinLayer()) spin->strokeColor = color;
}

void WLMSpinnerView::setBIsUseDash(bool useDash) {
    bIsUseDash_ = useDash;
    if (!useDash) return;
    if (auto spin = spinLayer()) spin->lineDashPattern = {15, 1};
}

// A stroke lies half on each side of its path, so the path is inset by half the thickness to keep
// the ring within the bounds. With bounds 100 x 80 and thickness 6, the inset rect is 94 x 74 and
// the radius 37; the stroke then covers 34 to 40 from the centre.
double WLMSpinnerView::radius() const {
    const gfx::Rect r = bounds().insetBy(wellThickness_ / 2, wellThickness_ / 2);
    return std::min(r.width(), r.height()) / 2;
}

void WLMSpinnerView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double t = wellThickness_;
    const gfx::Rect b = bounds();
    const gfx::Rect inset = b.insetBy(t / 2, t / 2);
    auto shape = [&](WLMSpinnerShapeLayer& l) {
        l.center = inset.center();
        l.radius = radius();
        // One full turn, from -90 to 270 degrees. strokeArc takes its share of this span, so both
        // angles matter even though they meet at the same point.
        l.startAngle = -M_PI_2;
        l.endAngle = 3 * M_PI_2;
        l.clockwise = true;
        l.hasPath = true;
    };
    if (auto well = wellLayer()) shape(*well);
    auto spin = spinLayer();
    if (spin) shape(*spin);

    if (auto l = imageLayer()) l->frame = b;
    auto mask = maskLayer();
    if (mask) mask->frame = b;
    if (spin) spin->frame = b;

    // An empty view gets no bitmap and keeps the mask contents it had. The ellipse is inset by the
    // full thickness, where the ring's inner edge runs: in an 80 x 80 view with thickness 6 its
    // radius is 34, which is 37 less half the line.
    if (mask && b.width() > 0 && b.height() > 0) {
        gfx::Context ctx(b.size, ui::Device::current().scale(), false);
        ctx.setFillColor(gfx::Color::black());
        ctx.fillEllipse(gfx::Rect({0, 0}, b.size).insetBy(t, t));
        mask->contents = ctx.takeImage();
    }
}

namespace {

void strokeArc(gfx::Context& ctx, const WLMSpinnerShapeLayer& l) {
    if (!l.hasPath || l.radius <= 0) return;
    // Progress is stored unclamped, so the limit is applied here: 1.4 draws the full ring and -0.2
    // draws nothing. At 0.25 the sweep is a quarter turn, from 12 to 3 o'clock.
    const double end = std::clamp(l.strokeEnd, 0.0, 1.0);
    if (end <= 0) return;
    const double sweep = (l.endAngle - l.startAngle) * end;
    ctx.save();
    ctx.setStrokeColor(l.strokeColor);
    ctx.setLineWidth(l.lineWidth);
    ctx.setLineDash(0, l.lineDashPattern);
    ctx.beginPath();
    ctx.addArc(l.center, l.radius, l.startAngle,
               l.clockwise ? l.startAngle + sweep : l.startAngle - sweep, l.clockwise);
    ctx.strokePath();
    ctx.restore();
}

}  // namespace

// Back to front: image, well, spin, so the progress arc covers the track. The clip needs only a
// living mask layer; its shape comes from the oval built here, not from the mask's contents. The
// restore has to come before the arcs, since the ring lies outside that oval and would be clipped
// away.
void WLMSpinnerView::drawContent(gfx::Context& ctx) const {
    auto imageL = imageLayer();
    if (imageL && imageL->contents) {
        ctx.save();
        // The mask: the image shows only inside the circle within the ring.
        if (imageL->mask.lock()) {
            gfx::Path oval;
            oval.addEllipse(imageL->frame.insetBy(wellThickness_, wellThickness_));
            ctx.clipToPath(oval);
        }
        ctx.drawImage(*imageL->contents, imageL->frame);
        ctx.restore();
    }
    if (auto well = wellLayer()) strokeArc(ctx, *well);
    if (auto spin = spinLayer()) strokeArc(ctx, *spin);
}

void WLMSpinnerView::describeState(std::vector<std::string>& parts) const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "progress=%.3g", progress_);
    parts.push_back(buf);
    if (imageLayer() && imageLayer()->contents) parts.push_back("image");
}

// Built once, on first use, on top of the base view's table. The lambda for progress picks the
// one-argument overload, so a value set by property is applied without animation.
const ui::PropertyTable& WLMSpinnerView::propertyTable() {
    static const ui::PropertyTable table =
        ui::PropertyTableBuilder<WLMSpinnerView>(ui::View::propertyTable())
            .number("progress", [](WLMSpinnerView& v, double p) { v.setProgress(p); })
            .number("wellThickness", &WLMSpinnerView::setWellThickness)
            .color("color", &WLMSpinnerView::setColor)
            .boolean("bIsUseDash", &WLMSpinnerView::setBIsUseDash)
            .build();
    return table;
}

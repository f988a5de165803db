/*
 * Draws progress by uncovering: the coloured fill always has its full size, and a cover view on
 * top shrinks as the value grows. One builder makes a plain fill, the other a gradient with an
 * optional border, and both finish in changeWhiteView, which computes the cover's frame from
 * value, range and direction. Setting the progress clamps it and runs that same step. The cover
 * must exist before the defaults are applied, because they set its alpha.
 */
#include "app/look/PJProgressView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/look/PJProgressViewGradient.h"
#include "app/look/UIColorCustomColor.h"
#include "platform/base/Log.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/ViewRegistry.h"

namespace {
// The named greys become plain RGB, so the gradient can read their components.
gfx::Color rgbEquivalent(gfx::Color c) {
    if (c == gfx::Color::black()) return gfx::Color::rgba(0, 0, 0, 1);
    if (c == gfx::Color::darkGray()) return gfx::Color::rgba(0.333, 0.333, 0.333, 1);
    if (c == gfx::Color::lightGray()) return gfx::Color::rgba(0.666, 0.666, 0.666, 1);
    if (c == gfx::Color::white()) return gfx::Color::rgba(1, 1, 1, 1);
    // Any other colour passes through as it is.
    return c;
}
}  // namespace

// Adds no subviews; create and configure build them afterwards, and until then changeWhiteView
// finds no cover and returns.
PJProgressView::PJProgressView() = default;

PJProgressView::PJProgressView(gfx::Rect frame) : ui::View(frame) {
    buildSolid(UIColorCustomColor::achivementHeaderColor());
}

std::shared_ptr<PJProgressView> PJProgressView::create(
    gfx::Rect frame, std::optional<std::vector<gfx::Color>> gradientColors, bool outsideBorder,
    bool vertical) {
    // Uses the default constructor because the one with a frame would already add a plain fill and
    // cover.
    auto bar = std::make_shared<PJProgressView>();
    bar->setFrame(frame);
    bar->firstTimeProgressValueIsSet_ = true;
    bar->outsideBorder_ = outsideBorder;
    bar->vertical_ = vertical;
    // Only an absent list brings in the red, yellow and green default; a list that is present but
    // empty stays empty.
    if (!gradientColors) {
        bar->gradientColors_ = {gfx::Color::rgba(1, 0, 0, 1), gfx::Color::rgba(1, 0.8, 0, 1),
                                gfx::Color::rgba(0, 0.8, 0, 1)};
    } else {
        for (const auto& c : *gradientColors) bar->gradientColors_.push_back(rgbEquivalent(c));
    }
    auto white = std::make_shared<ui::View>();
    white->setBackgroundColor(gfx::Color::lightGray());
    bar->whiteView_ = white;
    // Has to come before the border is made, since it sets the border colour read below.
    bar->setDefaults();
    const double w = frame.width();
    const double h = frame.height();
    gfx::Rect fillFrame{0, 0, w, h};
    if (outsideBorder) {
        auto border = std::make_shared<ui::View>(gfx::Rect{0, 0, w, h});
        border->setBackgroundColor(bar->outsideBorderColor_);
        bar->addSubview(border);
        bar->borderView_ = border;
        // Leaves a one-point rim of the border view visible: a bar of 100 by 10 gets a fill of 98
        // by 8 at (1, 1).
        fillFrame = {1, 1, w - 2, h - 2};
    }
    auto gradient =
        std::make_shared<PJProgressViewGradient>(fillFrame, bar->gradientColors_, vertical);
    bar->addSubview(gradient);
    bar->gradientView_ = gradient;
    // Added last so that it lies over the gradient.
    bar->addSubview(white);
    bar->changeWhiteView();
    return bar;
}

void PJProgressView::registerClass() {
    ui::ViewRegistry::registerClass<PJProgressView>("PJProgressView");
}

void PJProgressView::setDefaults() {
    minimumValue_ = 0;
    maximumValue_ = 1;
    emptyPartAlpha_ = 1.0f;
    progressAnimationDuration_ = 0.2f;
    if (auto white = whiteView()) white->setAlpha(emptyPartAlpha_);
    outsideBorderColor_ = gfx::Color::black();
}

void PJProgressView::configure() {
    buildSolid(UIColorCustomColor::colorWithHex("#f0f0f2"));
}

void PJProgressView::buildSolid(gfx::Color whiteColor) {
    firstTimeProgressValueIsSet_ = true;
    outsideBorder_ = false;
    vertical_ = false;
    auto white = std::make_shared<ui::View>();
    white->setBackgroundColor(whiteColor);
    auto fill = std::make_shared<ui::View>(gfx::Rect{0, 0, frame().width(), frame().height()});
    fill->setBackgroundColor(gfx::Color::orange());
    whiteView_ = white;
    gradView_ = fill;
    setDefaults();
    addSubview(fill);
    addSubview(white);
    changeWhiteView();
}

void PJProgressView::setProgressColor(gfx::Color color) {
    // Works on the plain fill; a bar from create sets no such view and keeps its gradient.
    if (auto fill = gradView()) fill->setBackgroundColor(color);
}

void PJProgressView::setProgress(float value) {
    // NaN has no place in the range and compares false with everything, so it is taken as the
    // minimum.
    if (std::isnan(value)) {
        progress_ = minimumValue_;
    } else {
        // With a range of 0 to 1, 1.7 becomes 1 and -3 becomes 0. If the range is reversed, the
        // outer min wins and gives the maximum.
        progress_ = std::min(maximumValue_, std::max(minimumValue_, value));
    }
    changeWhiteView();
}

void PJProgressView::setEmptyPartAlpha(float alpha) {
    emptyPartAlpha_ = alpha;
    if (auto white = whiteView()) white->setAlpha(alpha);
}

void PJProgressView::setOutsideBorderColor(gfx::Color color) {
    outsideBorderColor_ = color;
    if (auto border = borderView()) border->setBackgroundColor(color);
}

void PJProgressView::changeWhiteView() {
    auto white = whiteView();
    if (!white) return;
    const float width = float(frame().width());
    const float height = float(frame().height());
    float x = 0, y = 0, w = width, h = height;
    // The share of the range from the minimum; a range that is empty or reversed shows nothing
    // filled rather than dividing by zero.
    const float span = maximumValue_ - minimumValue_;
    float f = 0;
    // The finite test also rules out an infinite range, where the division could give NaN.
    if (span > 0 && std::isfinite(span))
        f = std::clamp((progress_ - minimumValue_) / span, 0.0f, 1.0f);
    if (vertical_) {
        if (outsideBorder_) {
            x = 1;
            y = 1;
            w = width - 2;
            h = height - 2;
        }
        // The cover keeps its top edge and loses height, so the fill grows from the bottom: at
        // height 100 and a share of 0.25 it is 75 high.
        h = std::max(0.0f, h - f * h);
    } else {
        if (outsideBorder_) {
            x = 1;
            y = 1;
            // One less than the width, not two, because w serves below as the right edge from
            // which x is subtracted.
            w = width - 1;
            h = height - 2;
        }
        // Width 200, share 0.25: without a border x is 50 and the cover is 150 wide. With one, x
        // is 1 + 0.25 * 199 = 50.75 and the width 199 - 50.75 = 148.25, ending at 199, just inside
        // the rim. At a full share the bordered result would be -1, hence the floor at zero.
        x = x + f * w;
        w = std::max(0.0f, w - x);
    }
    white->setFrame({x, y, w, h});
    firstTimeProgressValueIsSet_ = false;
}

void PJProgressView::describeState(std::vector<std::string>& parts) const {
    char text[32];
    // %g keeps six significant digits, so the text fits the buffer for any float.
    std::snprintf(text, sizeof text, "progress=%g", double(progress_));
    parts.push_back(text);
    if (vertical_) parts.push_back("vertical");
}

const ui::PropertyTable& PJProgressView::propertyTable() {
    // Built on the first call and shared by all bars afterwards, on top of the base view's own
    // table.
    static const ui::PropertyTable table =
        ui::PropertyTableBuilder<PJProgressView>(ui::View::propertyTable())
            .number("minimumValue",
                    [](PJProgressView& v, double n) { v.setMinimumValue(float(n)); })
            .number("maximumValue",
                    [](PJProgressView& v, double n) { v.setMaximumValue(float(n)); })
            .build();
    return table;
}

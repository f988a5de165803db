/*
 * Animates a ring of six segments by moving one index. startAnimating sets the flag and posts
 * beginRunning, which shows the view and starts a repeating timer. Each tick moves sideIndex_ on
 * and asks for a redraw, and drawContent takes each segment's alpha from its distance to that
 * index. stopAnimating ends the timer, clears the flag and hides the view.
 */
#include "social/frame/QVSDefaultLoaderView.h"

#include <cmath>
#include <numbers>

#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"

namespace {
// Height of a hexagon standing on a vertex, by its width (cos 30°).
constexpr double kWidthToHeight = 0.866025;
// Width of the same hexagon by its side.
constexpr double kSqrt3 = 1.73205;
// Ring width by the side.
constexpr double kRingRatio = 0.3;
}  // namespace

QVSDefaultLoaderView::QVSDefaultLoaderView(gfx::Rect frame) : QVSLoaderView(frame) {
    setOpaque(false);
    setHidden(true);
}

QVSDefaultLoaderView::~QVSDefaultLoaderView() {
    if (timer_) timer_->invalidate();
}

void QVSDefaultLoaderView::startAnimating() {
    if (isAnimating_) return;
    isAnimating_ = true;
    // Start, stop and start again in one turn of the loop posts twice; the timer_ check in
    // beginRunning lets only the first one make a timer.
    base::postToMain(base::bindWeak(this, &QVSDefaultLoaderView::beginRunning));
}

void QVSDefaultLoaderView::beginRunning() {
    // Stopped again before this turn of the loop: stay stopped.
    if (!isAnimating_ || timer_) return;
    sideIndex_ = 0;
    setHidden(false);
    timer_ = base::Timer::scheduledOnLoop(kStepInterval, true,
                                          base::bindWeak(this, &QVSDefaultLoaderView::animate));
}

void QVSDefaultLoaderView::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    isAnimating_ = false;
    setHidden(true);
}

void QVSDefaultLoaderView::animate() {
    if (!isAnimating_) return;
    sideIndex_ = (sideIndex_ + 1) % kSides;
    setNeedsDisplay();
}

double QVSDefaultLoaderView::segmentAlpha(int k) const {
    // With sideIndex_ 1, segment 1 gets index 0 (alpha 1.0), segment 0 index 1 (0.9) and segment 2
    // index 5 (0.2). The second modulo is for negative results, since % keeps the sign in C++.
    int index = ((sideIndex_ + kSides - k) % kSides + kSides) % kSides;
    return kSegmentAlpha[static_cast<std::size_t>(index)];
}

void QVSDefaultLoaderView::drawContent(gfx::Context& ctx) const {
    double w = bounds().size.width;
    double h = bounds().size.height;
    if (w <= 0 || h <= 0) return;
    double side = 0;
    double hexHeight = 0;
    // Fits the largest hexagon: 100 by 100 is limited by height, giving side 50; 50 by 100 is
    // limited by width, giving side about 28.9.
    if (w / h > kWidthToHeight) {
        hexHeight = h;
        side = h / 2;
    } else {
        side = w / kSqrt3;
        hexHeight = w / kWidthToHeight;
    }
    double ring = kRingRatio * side;
    gfx::Point vertex{w / 2, (h - hexHeight) / 2};
    gfx::Point inner{vertex.x, vertex.y + ring};
    gfx::Color colour = color_.value_or(gfx::Color::white());
    for (int k = 0; k < kSides; ++k) {
        // The first edge runs 30° below horizontal, as y grows downwards, and each next one turns
        // 60° further, which goes clockwise.
        double a = std::numbers::pi / 6 + k * std::numbers::pi / 3;
        gfx::Point nextVertex{vertex.x + side * std::cos(a), vertex.y + side * std::sin(a)};
        // Turning 120° from the edge's direction points from its end vertex to the centre.
        double inward = a + 2 * std::numbers::pi / 3;
        gfx::Point nextInner{nextVertex.x + ring * std::cos(inward),
                             nextVertex.y + ring * std::sin(inward)};
        ctx.setFillColor(colour.withAlpha(colour.a() * segmentAlpha(k)));
        ctx.beginPath();
        ctx.moveTo(vertex);
        ctx.lineTo(nextVertex);
        ctx.lineTo(nextInner);
        ctx.lineTo(inner);
        ctx.closePath();
        ctx.fillPath();
        // The next segment starts on the edge where this one ended, so the ring has no gaps.
        vertex = nextVertex;
        inner = nextInner;
    }
}

void QVSDefaultLoaderView::describeState(std::vector<std::string>& parts) const {
    // Without the step: a transcript shows a screen again only when something else changed.
    parts.push_back("loading");
}

/*
 * Scrolls by moving the bounds origin, and builds dragging, paging, zooming and the loading
 * indicators on top of that. The range of offsets follows from the content size, the bounds and an
 * effective inset, which grows while an indicator takes room; clampOffset applies that range.
 * Setting an offset does not clamp it, so callers clamp first unless they want to go past the
 * edge, as a drag does while stretching. A loading view reports its state changes back through
 * loadingViewChanged, which places the indicators and clamps the offset again. Delegate callbacks
 * run synchronously in the middle of drags and zooms, so the order of steps there matters.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

// Clipping hides what lies outside the bounds, such as the refresh indicator parked above the
// content.
ScrollView::ScrollView() {
    setClipsToBounds(true);
}
ScrollView::ScrollView(gfx::Rect frame) : View(frame) {
    setClipsToBounds(true);
}

void ScrollView::setContentSize(gfx::Size s) {
    contentSize_ = {std::max(0.0, s.width), std::max(0.0, s.height)};
    placeLoadingViews();
    setNeedsLayout();
}

// The two indicators count differently: pull to refresh adds its 60 points only while loading,
// infinite scrolling adds them as long as it is shown, even when stopped.
gfx::EdgeInsets ScrollView::effectiveInset() const {
    gfx::EdgeInsets inset = inset_;
    if (showsPullToRefresh() && pull_->isLoading()) inset.top += ScrollLoadingView::kHeight;
    if (showsInfiniteScrolling()) inset.bottom += ScrollLoadingView::kHeight;
    return inset;
}

gfx::Point ScrollView::minimumContentOffset() const {
    gfx::EdgeInsets inset = effectiveInset();
    return {-inset.left, -inset.top};
}

// Never below the minimum, which clampOffset relies on for an ordered range. Content 300 high in a
// view of 480 without insets gives -180, raised to 0, so it stays at the top.
gfx::Point ScrollView::maximumContentOffset() const {
    gfx::EdgeInsets inset = effectiveInset();
    gfx::Point min = minimumContentOffset();
    double maxX = contentSize_.width + inset.right - bounds().width();
    double maxY = contentSize_.height + inset.bottom - bounds().height();
    return {std::max(min.x, maxX), std::max(min.y, maxY)};
}

void ScrollView::addPullToRefreshWithActionHandler(std::function<void()> handler) {
    if (pull_) pull_->removeFromSuperview();
    pull_ =
        std::make_shared<ScrollLoadingView>(ScrollLoadingView::Position::Top, std::move(handler));
    showsPull_ = true;
    addSubview(pull_);
    placeLoadingViews();
}

// Hiding the indicator during a load takes away its room, so the offset has to be clamped again.
void ScrollView::setShowsPullToRefresh(bool on) {
    showsPull_ = on;
    if (pull_) loadingViewChanged();
}

void ScrollView::triggerPullToRefresh() {
    if (showsPullToRefresh()) pull_->trigger();
}

void ScrollView::addInfiniteScrollingWithActionHandler(std::function<void()> handler) {
    if (infinite_) infinite_->removeFromSuperview();
    infinite_ = std::make_shared<ScrollLoadingView>(ScrollLoadingView::Position::Bottom,
                                                    std::move(handler));
    showsInfinite_ = true;
    addSubview(infinite_);
    // This indicator takes room as soon as it is shown, so the offset range changes here, before
    // any load starts.
    loadingViewChanged();
}

void ScrollView::setShowsInfiniteScrolling(bool on) {
    showsInfinite_ = on;
    if (infinite_) loadingViewChanged();
}

void ScrollView::triggerInfiniteScrolling() {
    if (showsInfiniteScrolling()) infinite_->trigger();
}

// Half a point of tolerance at either edge absorbs rounding in the offset. A load already running,
// or a dy of zero, gives false.
bool ScrollView::wouldStartLoading(double dy) const {
    if (!scrollEnabled_ || !isUserInteractionEnabled()) return false;
    gfx::Point o = contentOffset();
    if (dy < 0) {
        // Content that fits moves only when the view bounces regardless.
        bool moves = alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
        return showsPullToRefresh() && !pull_->isLoading() && bounces_ && moves &&
               o.y <= minimumContentOffset().y + 0.5;
    }
    if (dy > 0)
        return showsInfiniteScrolling() && !infinite_->isLoading() &&
               o.y >= maximumContentOffset().y - 0.5;
    return false;
}

void ScrollView::loadingViewChanged() {
    placeLoadingViews();
    gfx::Point o = contentOffset();
    // A refresh that starts at the top shows its indicator; one that ends gives the room back.
    if (showsPullToRefresh() && pull_->isLoading() && o.y <= -inset_.top + 0.5)
        o.y = minimumContentOffset().y;
    setContentOffset(clampOffset(o));
    setNeedsLayout();
}

// Frames are in content coordinates, so the lower indicator must be placed again whenever the
// content height changes, and both when the width does.
void ScrollView::placeLoadingViews() {
    double width = bounds().width();
    if (pull_) {
        // Above the content, seen only while pulled or loading.
        pull_->setHidden(!showsPull_ || pull_->state() == ScrollLoadingView::State::Stopped);
        pull_->setFrame({0, -ScrollLoadingView::kHeight, width, ScrollLoadingView::kHeight});
    }
    if (infinite_) {
        // Below the content; it draws nothing while stopped unless told to.
        bool idle = infinite_->state() == ScrollLoadingView::State::Stopped &&
                    !infinite_->customViewForState(ScrollLoadingView::State::Stopped) &&
                    infinite_->titleForState(ScrollLoadingView::State::Stopped).empty();
        infinite_->setHidden(!showsInfinite_ || idle);
        infinite_->setFrame({0, contentSize_.height, width, ScrollLoadingView::kHeight});
    }
}

gfx::Point ScrollView::clampOffset(gfx::Point p) const {
    gfx::Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::didScroll() {
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

// Ignores an offset that is not finite and does not clamp. The move happens at once even when
// animated; the flag only sends the delegate an end notice 0.3 seconds later, also when the offset
// did not change.
void ScrollView::setContentOffset(gfx::Point p, bool animated) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    gfx::Rect b = bounds();
    if (p != b.origin) {
        setBounds({p, b.size});
        didScroll();
    }
    if (animated) {
        base::RunLoop::main().postDelayed(kScrollAnimationDuration,
                                          base::bindWeak(this, [](ScrollView& self) {
                                              if (auto d = self.delegate())
                                                  d->scrollViewDidEndScrollingAnimation(self);
                                          }));
    }
}

void ScrollView::setZoomScale(double scale, bool /*animated*/) {
    if (!std::isfinite(scale) || scale <= 0) return;
    // The upper limit is raised to the minimum if it lies below it, because std::clamp needs
    // ordered bounds.
    applyZoom(std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_)));
}

// With zoom bounce and limits of 1 and 2 the scale may reach 0.75 to 2.5 for now: a target of 3
// gives 2.5, and the posted step settles it at 2. That step uses the limits as they were at the
// pinch but the scale as it is when it runs.
void ScrollView::pinch(double factor) {
    if (!std::isfinite(factor) || factor <= 0 || !isUserInteractionEnabled()) return;
    // A delegate called during the zoom may release the last other reference to this view.
    auto keep = shared_from_this();
    // A maximum below the minimum gives way to it.
    double lo = minZoom_, hi = std::max(minZoom_, maxZoom_);
    double target = zoom_ * factor;
    if (bouncesZoom_) {
        // The fingers may stretch past a limit a little; lifting them settles inside.
        applyZoom(std::clamp(target, lo * 0.75, hi * 1.25));
        base::RunLoop::main().postDelayed(kScrollAnimationDuration,
                                          base::bindWeak(this, [lo, hi](ScrollView& self) {
                                              self.applyZoom(std::clamp(self.zoom_, lo, hi));
                                          }));
        return;
    }
    applyZoom(std::clamp(target, lo, hi));
}

// Without a view to zoom only the number is stored: no size or offset changes and the delegate
// hears nothing. The scale is not checked here, so callers pass one already limited.
void ScrollView::applyZoom(double scale) {
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) {
        zoom_ = scale;
        return;
    }
    // The bounds are read because the transform leaves them unscaled, so repeated zooms do not
    // compound.
    gfx::Size unzoomed = view->bounds().size;
    if (unzoomed.width <= 0 || unzoomed.height <= 0) return;
    // The content may have been sized by hand since the last zoom: its own scale counts.
    double effective = contentSize_.width > 0 ? contentSize_.width / unzoomed.width : zoom_;
    gfx::Size half{bounds().width() / 2, bounds().height() / 2};
    // The point at the middle of the view, in unscaled content units. In a view 320 wide at offset
    // 0 and scale 1 it is 160; at scale 2 it lies at 320, so the new offset is 320 - 160 = 160,
    // before clamping.
    gfx::Point middle{(contentOffset().x + half.width) / effective,
                      (contentOffset().y + half.height) / effective};
    // The scale, frame and content size are all updated before the offset is clamped, since its
    // range depends on the new content size.
    zoom_ = scale;
    view->setTransform(gfx::AffineTransform::makeScale(scale, scale));
    // Scaled about its centre, the view's corner must stay at the content's origin.
    view->setFrame({unzoomed.width * (scale - 1) / 2, unzoomed.height * (scale - 1) / 2,
                    unzoomed.width, unzoomed.height});
    contentSize_ = {unzoomed.width * scale, unzoomed.height * scale};
    gfx::Point offset =
        clampOffset({middle.x * scale - half.width, middle.y * scale - half.height});
    // Sets the bounds directly so that the scroll notice below goes out exactly once, even if the
    // offset stayed the same.
    setBounds({offset, bounds().size});
    setNeedsLayout();
    didScroll();
    d->scrollViewDidZoom(*this);
}

// Moves as little as needed, each axis on its own. In a view 480 high at offset 0, a rectangle
// from 500 to 540 gives 540 - 480 = 60. One that starts above the view is aligned by its top, even
// if it also runs past the bottom.
void ScrollView::scrollRectToVisible(const gfx::Rect& r, bool animated) {
    gfx::Rect b = bounds();
    gfx::Point o = b.origin;
    if (r.minY() < b.minY())
        o.y = r.minY();
    else if (r.maxY() > b.maxY())
        o.y = r.maxY() - b.height();
    if (r.minX() < b.minX())
        o.x = r.minX();
    else if (r.maxX() > b.maxX())
        o.x = r.maxX() - b.width();
    setContentOffset(clampOffset(o), animated);
}

// A bouncing view follows a finger past its top or bottom edge by half the overshoot, at most
// kMaxStretch points, while the finger is down.
gfx::Point ScrollView::stretchedOffset(gfx::Point wanted, gfx::Point target) const {
    // With a target of 0, a wanted offset of -50 gives -25, and -200 gives -60, the limit. Paging
    // is left out because there the target differs from the wanted offset through rounding too.
    // Horizontal movement never stretches.
    const bool moves = alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
    if (!bounces_ || paging_ || !moves || wanted.y == target.y) return target;
    const double overshoot = std::clamp((wanted.y - target.y) / 2, -kMaxStretch, kMaxStretch);
    return {target.x, target.y + overshoot};
}

void ScrollView::drag(gfx::Point delta) {
    if (!scrollEnabled_ || !isUserInteractionEnabled()) return;
    auto keep = shared_from_this();
    // Decided before anything moves: a drag must start at the edge to load, so one that merely
    // arrives there does not.
    bool loads = wouldStartLoading(delta.y);
    dragging_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    const gfx::Point wanted = contentOffset() + delta;
    gfx::Point target = clampOffset(wanted);
    // Rounds to the nearest page: with pages 320 wide, 200 becomes 320. The second clamp matters
    // when the last page is partial: content 500 wide ends at 180, which rounds to 320 and is
    // brought back to 180.
    if (paging_) {
        gfx::Size page = bounds().size;
        if (page.width > 0) target.x = std::round(target.x / page.width) * page.width;
        if (page.height > 0) target.y = std::round(target.y / page.height) * page.height;
        target = clampOffset(target);
    }
    const gfx::Point stretched = stretchedOffset(wanted, target);
    setContentOffset(stretched);
    dragging_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, paging_);
    // Let go past the edge, the content springs back.
    if (stretched != target) setContentOffset(target);
    if (paging_) {
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    }
    // The finger lifts past the edge: the indicator takes over.
    if (loads && delta.y < 0) pull_->trigger();
    if (loads && delta.y > 0) infinite_->trigger();
}

// Content 960 high in a view of 480 without insets has a track of 476 and a bar of 238. At offset
// 240, halfway, the bar starts at 240 + 2 + 0.5 * 238 = 361; the offset is included because bounds
// coordinates move with the content.
gfx::Rect ScrollView::verticalScrollIndicatorFrame() const {
    const gfx::Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Requiring more than half a point of travel also keeps the division by hi.y - lo.y below away
    // from zero.
    if (!showsV_ || !scrollEnabled_ || hi.y <= lo.y + 0.5) return gfx::Rect::null();
    const gfx::Rect b = bounds();
    const double track = b.height() - inset_.top - inset_.bottom - 2 * kIndicatorMargin;
    const double x = b.maxX() - kIndicatorMargin - kIndicatorThickness;
    if (track < kIndicatorThickness * 2 || x < b.minX()) return gfx::Rect::null();
    const double extent = contentSize_.height + inset_.top + inset_.bottom;
    // The minimum length keeps the bar visible for very long content, and the track length caps it
    // in a short view.
    const double length =
        std::min(track, std::max(kIndicatorMinimumLength, track * b.height() / extent));
    // Past either end (a stretch while dragging) it stays at that end.
    const double along = std::clamp((b.y() - lo.y) / (hi.y - lo.y), 0.0, 1.0);
    const double y = b.y() + inset_.top + kIndicatorMargin + along * (track - length);
    return {x, y, kIndicatorThickness, length};
}

void ScrollView::drawFrontContent(gfx::Context& ctx) const {
    const gfx::Rect bar = verticalScrollIndicatorFrame();
    if (bar.isNull()) return;
    // Dark and translucent with a light rim, so it shows over light and dark content alike.
    ctx.setFillColor(gfx::Color::whiteLevel(1, 0.5));
    // The rim is the same shape grown by half a point on each side, so it has to be filled before
    // the bar covers its middle.
    ctx.fillRoundedRect(bar.insetBy(-0.5, -0.5), (kIndicatorThickness + 1) / 2);
    ctx.setFillColor(gfx::Color::whiteLevel(0, 0.4));
    ctx.fillRoundedRect(bar, kIndicatorThickness / 2);
}

void ScrollView::describeState(std::vector<std::string>& parts) const {
    gfx::Point o = contentOffset();
    if (o.x != 0 || o.y != 0) {
        parts.push_back("offset=" + std::to_string(int(std::lround(o.x))) + "," +
                        std::to_string(int(std::lround(o.y))));
    }
    // Cutting at five characters turns 1.500000 into 1.500.
    if (zoom_ != 1) parts.push_back("zoom=" + std::to_string(zoom_).substr(0, 5));
    // Where more content lies, for a person reading the screen as text.
    if (!scrollEnabled_) return;
    gfx::Point lo = minimumContentOffset(), hi = maximumContentOffset();
    std::string more;
    // Joins the directions with commas: a view in the middle of tall content reports
    // "more=up,down". The half point margins below keep rounding at an edge from counting as more
    // content.
    auto add = [&more](bool on, const char* way) {
        if (!on) return;
        if (!more.empty()) more += ",";
        more += way;
    };
    add(o.y > lo.y + 0.5, "up");
    add(o.y < hi.y - 0.5, "down");
    add(o.x > lo.x + 0.5, "left");
    add(o.x < hi.x - 0.5, "right");
    if (!more.empty()) parts.push_back("more=" + more);
}

const PropertyTable& ScrollView::propertyTable() {
    // Built once, on the first call, starting from the properties of View; the returned reference
    // stays valid because the table is static.
    static const PropertyTable table =
        PropertyTableBuilder<ScrollView>(View::propertyTable())
            .size("contentSize", &ScrollView::setContentSize)
            .insets("contentInset", &ScrollView::setContentInset)
            .boolean("scrollEnabled", &ScrollView::setScrollEnabled)
            .boolean("pagingEnabled", &ScrollView::setPagingEnabled)
            .boolean("bounces", &ScrollView::setBounces)
            .boolean("alwaysBounceVertical", &ScrollView::setAlwaysBounceVertical)
            .boolean("showsHorizontalScrollIndicator",
                     &ScrollView::setShowsHorizontalScrollIndicator)
            .boolean("showsVerticalScrollIndicator", &ScrollView::setShowsVerticalScrollIndicator)
            .boolean("scrollsToTop", &ScrollView::setScrollsToTop)
            .build();
    return table;
}

}  // namespace ui

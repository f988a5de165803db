#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ScrollLoadingView.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    // The subview that zooming scales; none: the view does not zoom.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
};

// Content larger than the view, moved by the content offset (the bounds origin).
class ScrollView : public View {
  public:
    static constexpr double kScrollAnimationDuration = 0.3;
    // How far a drag stretches a bouncing view past its edge.
    static constexpr double kMaxStretch = 60;

    ScrollView();
    explicit ScrollView(gfx::Rect frame);
    std::string className() const override { return "ScrollView"; }

    gfx::Size contentSize() const { return contentSize_; }
    void setContentSize(gfx::Size s);
    gfx::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(gfx::Point p, bool animated = false);
    const gfx::EdgeInsets& contentInset() const { return inset_; }
    void setContentInset(const gfx::EdgeInsets& i) { inset_ = i; }
    // The offsets the content can take: from -inset to the end of the content.
    gfx::Point minimumContentOffset() const;
    gfx::Point maximumContentOffset() const;
    void scrollRectToVisible(const gfx::Rect& r, bool animated);

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool on) { paging_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsH_ = on; }
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool on) { showsV_ = on; }
    // The thin bar at the right edge that tells a content taller than the view scrolls, in
    // bounds coordinates: as long against the view's height (less the content inset) as the
    // view is against the content, as far down as the offset is towards its end. Drawn while
    // the flag is on and the content runs past the bounds of a view that scrolls; null
    // otherwise.
    gfx::Rect verticalScrollIndicatorFrame() const;
    static constexpr double kIndicatorThickness = 3;
    static constexpr double kIndicatorMargin = 2;
    static constexpr double kIndicatorMinimumLength = 36;
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool isDragging() const { return dragging_; }
    // A vertical drag moves (and may pull to refresh) even when the content fits.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& d) { delegate_ = d; }

    // Zooming scales the delegate's view for zooming about its own top left corner (a transform:
    // its frame stays the unzoomed one) and makes the content its zoomed size. The scale keeps
    // between the minimum and the maximum; without zoom bounce a pinch stops at either.
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double scale) { minZoom_ = scale; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double scale) { maxZoom_ = scale; }
    double zoomScale() const { return zoom_; }
    // Keeps the content point at the middle of the view where it was.
    void setZoomScale(double scale, bool animated = false);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool on) { bouncesZoom_ = on; }
    // Two fingers spreading (factor > 1) or closing: the scale times the factor. With zoom
    // bounce the scale may overshoot the limits by a quarter while the fingers are down, and
    // settles back when they lift.
    void pinch(double factor);

    // Pull to refresh: an upward drag that starts at the top runs the handler, and the indicator
    // stays loading above the content (the content moves down to show it) until
    // `pullToRefreshView()->stopAnimating()`. A second call replaces the handler.
    void addPullToRefreshWithActionHandler(std::function<void()> handler);
    std::shared_ptr<ScrollLoadingView> pullToRefreshView() const { return pull_; }
    bool showsPullToRefresh() const { return pull_ && showsPull_; }
    void setShowsPullToRefresh(bool on);
    // As a pull would: loading, the handler runs.
    void triggerPullToRefresh();

    // Infinite scrolling: while shown, its indicator lies below the content; a downward drag
    // that starts at the end runs the handler once, until `infiniteScrollingView()->
    // stopAnimating()`. Hidden, it takes no room and nothing starts it.
    void addInfiniteScrollingWithActionHandler(std::function<void()> handler);
    std::shared_ptr<ScrollLoadingView> infiniteScrollingView() const { return infinite_; }
    bool showsInfiniteScrolling() const { return infinite_ && showsInfinite_; }
    void setShowsInfiniteScrolling(bool on);
    void triggerInfiniteScrolling();
    // Whether a drag that way would start loading: at the top with pull to refresh ready (dy < 0),
    // at the end with infinite scrolling ready (dy > 0).
    bool wouldStartLoading(double dy) const;
    // Called by a loading view when its state changed: room is made or given back.
    void loadingViewChanged();

    // A finger drag that moves the content by `delta` (positive y scrolls down), clamped to the
    // content; with paging the offset settles on the nearest page. A vertical drag past the top or
    // the bottom of a bouncing view stretches beyond the edge while dragging (the delegate sees a
    // scroll then) and springs back when the finger lifts.
    void drag(gfx::Point delta);

    void describeState(std::vector<std::string>& parts) const override;
    void drawFrontContent(gfx::Context& ctx) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    void applyZoom(double scale);
    gfx::Point clampOffset(gfx::Point p) const;
    gfx::Point stretchedOffset(gfx::Point wanted, gfx::Point target) const;
    virtual void didScroll();
    // The content inset with the room the loading views take.
    gfx::EdgeInsets effectiveInset() const;
    void placeLoadingViews();

  private:
    gfx::Size contentSize_;
    gfx::EdgeInsets inset_;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool showsH_ = true;
    bool showsV_ = true;
    bool scrollsToTop_ = true;
    bool dragging_ = false;
    bool bouncesZoom_ = true;
    bool alwaysBounceVertical_ = false;
    bool showsPull_ = true;
    bool showsInfinite_ = true;
    std::shared_ptr<ScrollLoadingView> pull_;
    std::shared_ptr<ScrollLoadingView> infinite_;
    double minZoom_ = 1;
    double maxZoom_ = 1;
    double zoom_ = 1;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace ui

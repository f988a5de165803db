/*
 * Implements the view tree: geometry, hit testing, layout, coordinate conversion and animation. A
 * parent owns its subviews through shared pointers while each child points back with a raw one, so
 * adding, detaching and destroying must keep both ends in step. Setters store the final value at
 * once; inside an animation, alpha and transform also record a flight, from which the presentation
 * getters work out the value for the current moment. A size change passes from setFrame() to the
 * subviews and marks the view for layoutIfNeeded(), which walks down the tree.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
base::SharedValue<bool> gAnimationsEnabled{true};
base::SharedValue<int> gRunningAnimations{0};

// The animation whose changes are being made (main thread), for the views they touch.
struct CurrentAnimation {
    double start = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
};
// Null when no animated changes are being made, which tells the setters to take effect at once.
const CurrentAnimation* gCurrentAnimation = nullptr;

double now() {
    return base::Clock::current()->uptime();
}

// Runs `changes` as the changes of an animation that starts now.
void applyChanges(const std::function<void()>& changes, double duration, AnimationCurve curve) {
    if (!changes) return;
    const CurrentAnimation animation{now(), duration, curve};
    // The outer animation is put back afterwards, so blocks can nest. The pointer refers to a
    // local and is valid only while `changes` runs. A duration of 0 sets null, so an instant block
    // inside an animated one still jumps.
    const CurrentAnimation* outer =
        std::exchange(gCurrentAnimation, duration > 0 ? &animation : nullptr);
    changes();
    gCurrentAnimation = outer;
}

// A cubic timing curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2): the
// curve's x is solved for `t`, its y is the progress.
double bezierProgress(double x1, double y1, double x2, double y2, double t) {
    auto at = [](double p1, double p2, double s) {
        return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;
    };
    double low = 0, high = 1;
    // Bisection works because x rises with s when x1 and x2 lie in 0..1. Forty halvings narrow s
    // to about 1e-12. For ease-in-out at t = 0.5 it settles on s = 0.5, where y is 0.5 too.
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (at(x1, x2, mid) < t ? low : high) = mid;
    }
    return at(y1, y2, (low + high) / 2);
}

}  // namespace

double View::progressOf(const Timing& timing) {
    // Also keeps the division below from dividing by zero.
    if (timing.duration <= 0) return 1;
    // With start 10, duration 2 and a clock of 10.5, t is 0.25; the curve then turns it into
    // progress.
    const double t = (now() - timing.start) / timing.duration;
    if (t >= 1) return 1;
    return curveProgress(timing.curve, std::max(0.0, t));
}

View::Timing View::currentTiming() {
    if (!gCurrentAnimation) return {};
    return {gCurrentAnimation->start, gCurrentAnimation->duration, gCurrentAnimation->curve};
}

View::View() = default;
View::View(gfx::Rect frame) : frame_(frame.standardized()) {}
View::~View() {
    // A subview held elsewhere can outlive this view, so its raw back pointer is cleared.
    for (auto& sub : subviews_) {
        if (sub->superview_ == this) sub->superview_ = nullptr;
    }
}

void View::setFrame(const gfx::Rect& frame) {
    gfx::Rect f = frame.standardized();
    if (!std::isfinite(f.x()) || !std::isfinite(f.y()) || !std::isfinite(f.width()) ||
        !std::isfinite(f.height())) {
        LOG_WARNING("ui: ignoring a non-finite frame for a {}", className());
        return;
    }
    gfx::Size old = frame_.size;
    frame_ = f;
    // A pure move stops here: the subviews are placed relative to this view and need no new
    // layout. The old size is kept above because resizeSubviews() works from the difference.
    if (old != f.size) {
        resizeSubviews(old);
        setNeedsLayout();
        boundsDidChange();
    }
}

void View::setBounds(const gfx::Rect& bounds) {
    gfx::Point c = center();
    // Compared before the origin is overwritten below.
    bool moved = bounds.origin != boundsOrigin_;
    boundsOrigin_ = bounds.origin;
    if (bounds.size != frame_.size) {
        // Resizes about the centre: a frame of (10, 10, 100, 100) given bounds of 50 by 50 becomes
        // (35, 35, 50, 50).
        setFrame(
            {c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(), bounds.height()});
    }
    if (moved) {
        setNeedsLayout();
        boundsDidChange();
    }
}

void View::setCenter(gfx::Point center) {
    // The size stays, so neither layout nor resizing is triggered.
    frame_.origin = {center.x - frame_.width() / 2, center.y - frame_.height() / 2};
}

void View::setAlpha(double a) {
    // NaN and infinities become 1, fully opaque; other values are clamped to 0..1.
    const double value = std::clamp(std::isfinite(a) ? a : 1.0, 0.0, 1.0);
    // Outside an animation a running flight is dropped and the value jumps. Inside one, a new
    // flight starts from the value now shown, so turning round a fade that has reached 0.5
    // continues from 0.5. Setting the same target again leaves the running flight alone.
    if (!gCurrentAnimation)
        alphaFlight_.reset();
    else if (value != alpha_)
        alphaFlight_ = Flight<double>{presentationAlpha(), currentTiming()};
    // Stored last, since presentationAlpha() above still blends towards the previous target.
    alpha_ = value;
}

void View::setTransform(const gfx::AffineTransform& t) {
    // Follows the same rules as setAlpha(), including storing the target last.
    if (!gCurrentAnimation)
        transformFlight_.reset();
    else if (!(t == transform_))
        transformFlight_ = Flight<gfx::AffineTransform>{presentationTransform(), currentTiming()};
    transform_ = t;
}

double View::presentationAlpha() const {
    // A finished flight may stay in place: its progress is 1, so the stored alpha is returned.
    // From 0.2 to 1 at progress 0.5 the result is 0.6.
    const double p = alphaFlight_ ? progressOf(alphaFlight_->timing) : 1;
    if (p >= 1) return alpha_;
    return alphaFlight_->from + (alpha_ - alphaFlight_->from) * p;
}

gfx::AffineTransform View::presentationTransform() const {
    const double p = transformFlight_ ? progressOf(transformFlight_->timing) : 1;
    if (p >= 1) return transform_;
    const auto& from = transformFlight_->from;
    // Blends the matrix coefficient by coefficient: from scale 1 to scale 2 at progress 0.5, `a`
    // and `d` are 1.5.
    auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return {mix(from.a, transform_.a), mix(from.b, transform_.b),   mix(from.c, transform_.c),
            mix(from.d, transform_.d), mix(from.tx, transform_.tx), mix(from.ty, transform_.ty)};
}

double View::curveProgress(AnimationCurve curve, double t) {
    // Written as negated comparisons so that NaN gives 0 here instead of reaching the solver.
    if (!(t > 0)) return 0;
    if (!(t < 1)) return 1;
    switch (curve) {
        case AnimationCurve::Linear:
            return t;
        case AnimationCurve::EaseIn:
            return bezierProgress(0.42, 0, 1, 1, t);
        case AnimationCurve::EaseOut:
            return bezierProgress(0, 0, 0.58, 1, t);
        case AnimationCurve::EaseInOut:
            break;
    }
    return bezierProgress(0.42, 0, 0.58, 1, t);
}

// The nearest tint wins, starting with the view's own and going up; none on the whole chain gives
// nullopt.
std::optional<gfx::Color> View::tintColor() const {
    if (tintColor_) return tintColor_;
    if (auto s = superview()) return s->tintColor();
    return std::nullopt;
}

// Each axis is split into leading margin, size and trailing margin, and the flexible ones absorb
// the change. A child at x 10, 60 wide in a parent of 100, has margins 10 and 30; if both are
// flexible and the parent grows by 40, they gain 10 and 30, which puts the child at x 20.
void View::resizeSubviews(gfx::Size old) {
    if (!autoresizesSubviews_) return;
    double dw = frame_.width() - old.width;
    double dh = frame_.height() - old.height;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == Autoresizing::None) continue;
        gfx::Rect f = sub->frame_;
        auto share = [](double delta, bool a, bool b, bool c, double va, double vb, double vc,
                        double& oa, double& ob) {
            // Spread the change over the flexible parts in proportion to their sizes.
            int flex = int(a) + int(b) + int(c);
            if (flex == 0) return;
            double total = (a ? va : 0) + (b ? vb : 0) + (c ? vc : 0);
            auto part = [&](bool on, double v) {
                if (!on) return 0.0;
                // With no positive total there is no proportion to follow, so the change is split
                // evenly: 30 over two flexible parts of size 0 gives 15 each.
                return total > 0 ? delta * v / total : delta / flex;
            };
            // The trailing margin's share is not returned, as it follows from the position and
            // size.
            oa = part(a, va);
            ob = part(b, vb);
        };
        double dl = 0, dwid = 0;
        share(dw, m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
              m & Autoresizing::FlexibleRightMargin, f.x(), f.width(), old.width - f.maxX(), dl,
              dwid);
        double dt = 0, dhei = 0;
        share(dh, m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
              m & Autoresizing::FlexibleBottomMargin, f.y(), f.height(), old.height - f.maxY(), dt,
              dhei);
        // Going through setFrame() passes the change on to the subview's own children. The size
        // stops at 0 when the parent shrinks by more than the subview can give.
        sub->setFrame({f.x() + dl, f.y() + dt, std::max(0.0, f.width() + dwid),
                       std::max(0.0, f.height() + dhei)});
    }
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to one view at a time; adding it again to the same view moves it to the
    // end.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    gestureRecognizers_.push_back(recognizer);
    // Needs a view already owned by a shared pointer: weak_from_this() is still empty in a
    // constructor.
    recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    (*it)->setView({});
    gestureRecognizers_.erase(it);
}

bool View::pointInside(gfx::Point p) const {
    return bounds().contains(p);
}

// `p` is in this view's bounds coordinates. The stored alpha counts, not the presented one, so a
// view fading out to 0 stops taking hits as soon as the fade starts.
std::shared_ptr<View> View::hitTest(gfx::Point p) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    // Subviews are not asked about points outside this view, even where they extend beyond it.
    if (!pointInside(p)) return nullptr;
    // Later subviews lie in front, so they are asked first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        // Takes off the frame's origin and adds the scroll offset: (50, 120) in a subview at (10,
        // 100) scrolled to (0, 30) becomes (40, 50).
        gfx::Point local{p.x - sub->frame_.x() + sub->boundsOrigin_.x,
                         p.y - sub->frame_.y() + sub->boundsOrigin_.y};
        if (auto hit = sub->hitTest(local)) return hit;
    }
    return shared_from_this();
}

void View::detach() {
    View* parent = superview_;
    if (!parent) return;
    auto& list = parent->subviews_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& v) { return v.get() == this; });
    // This may release the last owner, and the next line still writes to the view, so callers must
    // hold a shared pointer. They also send the willMove and didMove calls.
    if (it != list.end()) list.erase(it);
    superview_ = nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    BASE_DCHECK_MAIN_THREAD();
    insertSubview(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    BASE_DCHECK_MAIN_THREAD();
    if (!view || view.get() == this) return;
    // An ancestor placed below its own descendant would close a loop, and the walks up and down
    // the tree would not end.
    if (isDescendantOfView(view.get())) {
        LOG_ERROR("ui: cannot add an ancestor {} as a subview", view->className());
        return;
    }
    auto keep = view;  // survives being detached from its old parent
    keep->willMoveToSuperview(this);
    keep->detach();
    // Clamped after detaching, because a view already in this list has just shortened it: adding
    // the first of three again at index 3 puts it at 2.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + long(index), keep);
    keep->superview_ = this;
    keep->didMoveToSuperview();
    setNeedsLayout();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
    BASE_DCHECK_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling puts the view in front of all others.
    if (it == subviews_.end()) return addSubview(view);
    std::size_t index = std::size_t(it - subviews_.begin());
    if (view && view->superview().get() == this) {
        auto mine = std::find(subviews_.begin(), subviews_.end(), view);
        // insertSubview() detaches first, which shifts later siblings down by one. To put A below
        // C in [A, B, C], index 2 becomes 1, and [B, C] turns into [B, A, C].
        if (std::size_t(mine - subviews_.begin()) < index) --index;
    }
    insertSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
    BASE_DCHECK_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    std::size_t index = std::size_t(it - subviews_.begin()) + 1;
    if (view && view->superview().get() == this) {
        auto mine = std::find(subviews_.begin(), subviews_.end(), view);
        // Same shift as in insertSubviewBelow(): A above B in [A, B, C] starts from index 2,
        // becomes 1 and gives [B, A, C].
        if (std::size_t(mine - subviews_.begin()) < index) --index;
    }
    insertSubview(view, index);
}

void View::removeFromSuperview() {
    BASE_DCHECK_MAIN_THREAD();
    // Keeps the view alive after its parent lets go, so that didMoveToSuperview() can still run.
    auto keep = shared_from_this();
    if (!superview_) return;
    willMoveToSuperview(nullptr);
    detach();
    didMoveToSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    BASE_DCHECK_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Turns [A, B, C] into [B, C, A] for A. The view never leaves its parent, so no move callbacks
    // are sent.
    std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    BASE_DCHECK_MAIN_THREAD();
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Turns [A, B, C] into [C, A, B] for C, keeping the order of the others.
    std::rotate(subviews_.begin(), it, it + 1);
}

// A view counts as its own descendant.
bool View::isDescendantOfView(const View* view) const {
    if (!view) return false;
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

// Depth first with the view itself before its subviews; if several share a tag, the first one met
// is returned.
std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

std::shared_ptr<Window> View::window() const {
    // Starts at the view itself, so a window returns itself.
    for (const View* v = this; v; v = v->superview_) {
        if (auto* w = dynamic_cast<const Window*>(v)) {
            return std::static_pointer_cast<Window>(
                const_cast<Window*>(w)->weak_from_this().lock());
        }
    }
    return nullptr;
}

void View::setNeedsLayout() {
    // Ancestors need no mark: layoutIfNeeded() goes through unhidden subviews even when their
    // parent is clean.
    needsLayout_ = true;
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared first, so that layout code calling layoutIfNeeded() on this view does not start
        // the same pass again.
        needsLayout_ = false;
        // A screen's view tells its screen first, which may move what lies in it.
        if (auto screen = viewController()) screen->viewWillLayoutSubviews();
        layoutSubviews();
        needsLayout_ = false;  // subviews it added or moved are laid out already
    }
    // Copy: layout may add or remove subviews. A hidden one is laid out once it shows: what
    // it holds (a closed side menu) is neither measured nor loaded before.
    auto subs = subviews_;
    for (auto& sub : subs)
        if (!sub->hidden_) sub->layoutIfNeeded();
}

gfx::Size View::sizeThatFits(gfx::Size) const {
    return frame_.size;
}

void View::sizeToFit() {
    gfx::Size s = sizeThatFits(frame_.size);
    setFrame({frame_.origin, s});
}

// The offset that takes a point of `v`'s bounds to the root's bounds.
gfx::Point View::offsetToRoot(const View* v, const View** root) {
    gfx::Point off;
    const View* cur = v;
    while (true) {
        // Goes up level by level, taking off each scroll offset and adding each frame origin;
        // transforms play no part. A view at (10, 20) in a parent at (0, 100) scrolled to (0, 50)
        // gets (10, 70).
        off = off - cur->bounds().origin;
        const View* parent = cur->superview_;
        if (!parent) break;
        off = off + cur->frame().origin;
        cur = parent;
    }
    // Keep the root's own bounds origin out: points are in the root's bounds coordinates.
    off = off + cur->bounds().origin;
    *root = cur;
    return off;
}

gfx::Point View::convertPointToView(gfx::Point p, const View* view) const {
    const View* rootA = nullptr;
    gfx::Point a = offsetToRoot(this, &rootA);
    // Converts by way of the root, so the result is meaningful only when both views share one. A
    // null `view` means the root's own coordinates.
    gfx::Point inRoot = p + a;
    if (!view) return inRoot;
    const View* rootB = nullptr;
    gfx::Point b = offsetToRoot(view, &rootB);
    return inRoot - b;
}

gfx::Point View::convertPointFromView(gfx::Point p, const View* view) const {
    if (!view) {
        const View* root = nullptr;
        return p - offsetToRoot(this, &root);
    }
    return view->convertPointToView(p, this);
}

gfx::Rect View::convertRectToView(const gfx::Rect& r, const View* view) const {
    // Only the origin moves; without scaling between views the size stays the same.
    return {convertPointToView(r.origin, view), r.size};
}

gfx::Rect View::convertRectFromView(const gfx::Rect& r, const View* view) const {
    return {convertPointFromView(r.origin, view), r.size};
}

bool View::isVisibleOnScreen() const {
    // Looks only at the hidden flags and stored alphas up the chain, not at position or at whether
    // there is a window.
    for (const View* v = this; v; v = v->superview_) {
        if (v->hidden_ || v->alpha_ <= 0) return false;
    }
    return true;
}

const PropertyTable& View::propertyTable() {
    // Built once, on first use; subclasses pass it to their own builder and extend it. Values go
    // through the ordinary setters, so the checks in setFrame() and setAlpha() hold for them too.
    static const PropertyTable table =
        PropertyTableBuilder<View>()
            .rect("frame", &View::setFrame)
            .color("backgroundColor", &View::setBackgroundColor)
            .color("tintColor", &View::setTintColor)
            .color("borderColor", &View::setBorderColor)
            .number("alpha", &View::setAlpha)
            .number("cornerRadius", &View::setCornerRadius)
            .number("borderWidth", &View::setBorderWidth)
            .integer("tag", &View::setTag)
            .boolean("hidden", &View::setHidden)
            .boolean("opaque", &View::setOpaque)
            .boolean("clipsToBounds", &View::setClipsToBounds)
            .boolean("userInteractionEnabled", &View::setUserInteractionEnabled)
            .boolean("multipleTouchEnabled", &View::setMultipleTouchEnabled)
            .string("accessibilityLabel", &View::setAccessibilityLabel)
            .string("styleClass", &View::setStyleClass)
            .property("contentMode", props::contentMode, &View::setContentMode)
            .property("autoresizingMask", props::autoresizingMask, &View::setAutoresizingMask)
            .build();
    return table;
}

PropertyResult View::setProperty(std::string_view key, const base::Value& value) {
    // properties() is virtual, so the table of the actual class is used.
    return properties().set(*this, key, value);
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion, double delay, AnimationCurve curve) {
    // Read when the call is made: turning animations off later does not shorten one already
    // requested.
    if (!gAnimationsEnabled) {
        duration = 0;
        delay = 0;
    }
    duration = std::isfinite(duration) ? std::max(0.0, duration) : 0;
    delay = std::isfinite(delay) ? std::max(0.0, delay) : 0;
    // Counted from the request, so a delayed animation is included while it waits.
    ++gRunningAnimations;
    auto finish = [completion = std::move(completion)] {
        // Lowered before the completion runs, which therefore no longer sees its own animation
        // counted.
        --gRunningAnimations;
        if (completion) completion(true);
    };
    if (delay > 0) {
        // The changes are copied, since the caller's function may be gone by then. The clock is
        // read when they run, so the delay does not eat into the duration.
        base::RunLoop::main().postDelayed(delay, [changes, duration, curve, finish] {
            applyChanges(changes, duration, curve);
            base::RunLoop::main().postDelayed(duration, finish);
        });
        return;
    }
    applyChanges(changes, duration, curve);
    // Even with a duration of 0 the completion is handed to the run loop rather than called
    // directly here.
    base::RunLoop::main().postDelayed(duration, finish);
}

void View::setAnimationsEnabled(bool enabled) {
    gAnimationsEnabled = enabled;
}
bool View::areAnimationsEnabled() {
    return gAnimationsEnabled;
}
int View::runningAnimationCount() {
    return gRunningAnimations;
}

}  // namespace ui

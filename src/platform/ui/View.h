#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/UiTypes.h"

namespace gfx {
class Context;
}

namespace ui {

class GestureRecognizer;
class PropertyTable;
class Window;
class ViewController;

// How an animation moves from its start to its end over its duration: the platform's timing
// curves, ease-in-out its default.
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// A rectangle on screen with its own state and subviews. Frames are in the superview's bounds
// coordinates; the bounds origin shifts the content (a scroll view's offset).
class View : public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(gfx::Rect frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual std::string className() const { return "View"; }

    // Geometry.
    gfx::Rect frame() const { return frame_; }
    virtual void setFrame(const gfx::Rect& frame);
    gfx::Rect bounds() const { return {boundsOrigin_, frame_.size}; }
    void setBounds(const gfx::Rect& bounds);
    gfx::Point center() const { return frame_.center(); }
    void setCenter(gfx::Point center);
    const gfx::AffineTransform& transform() const { return transform_; }
    void setTransform(const gfx::AffineTransform& t);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // Appearance.
    std::optional<gfx::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<gfx::Color> c) { backgroundColor_ = c; }
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool c) { clipsToBounds_ = c; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) { borderWidth_ = w; }
    gfx::Color borderColor() const { return borderColor_; }
    void setBorderColor(gfx::Color c) { borderColor_ = c; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m) { contentMode_ = m; }
    std::optional<gfx::Color> tintColor() const;  // own, else the superview's
    void setTintColor(std::optional<gfx::Color> c) { tintColor_ = c; }

    // Identity.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    // The outlet name a layout file gave this view (for finding and describing it).
    const std::string& outletName() const { return outletName_; }
    void setOutletName(std::string name) { outletName_ = std::move(name); }
    // The stylesheet class.
    const std::string& styleClass() const { return styleClass_; }
    void setStyleClass(std::string name) { styleClass_ = std::move(name); }

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }
    // The deepest visible, interactive view under a point in this view's bounds coordinates.
    virtual std::shared_ptr<View> hitTest(gfx::Point p);
    virtual bool pointInside(gfx::Point p) const;
    // A tap at a point of this view's bounds; true when the view used it.
    virtual bool handleTap(gfx::Point /*p*/) { return false; }

    // Hierarchy.
    std::shared_ptr<View> superview() const {
        return superview_ ? superview_->weak_from_this().lock() : nullptr;
    }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view,
                            const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view,
                            const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View* view) const;
    std::shared_ptr<View> viewWithTag(int tag);
    // The window this view is in, if any.
    std::shared_ptr<Window> window() const;
    // The controller whose root view this is, if any.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const std::shared_ptr<ViewController>& vc) { viewController_ = vc; }

    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs layoutSubviews here and below where it is due.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual gfx::Size sizeThatFits(gfx::Size size) const;
    void sizeToFit();
    void setNeedsDisplay() {}

    // Coordinates.
    gfx::Point convertPointToView(gfx::Point p, const View* view) const;
    gfx::Point convertPointFromView(gfx::Point p, const View* view) const;
    gfx::Rect convertRectToView(const gfx::Rect& r, const View* view) const;
    gfx::Rect convertRectFromView(const gfx::Rect& r, const View* view) const;
    // True when this view and all its ancestors are shown.
    bool isVisibleOnScreen() const;

    // Drawing of the view's own content in its bounds: the back part after the background
    // colour, then the first `subviewsBelowContent()` subviews, then the content, then the other
    // subviews, then the front part over them all.
    virtual void drawBackContent(gfx::Context& /*ctx*/) const {}
    virtual void drawContent(gfx::Context& /*ctx*/) const {}
    virtual void drawFrontContent(gfx::Context& /*ctx*/) const {}
    virtual std::size_t subviewsBelowContent() const { return 0; }
    // What `describe` prints after the frame: text, title, state.
    virtual void describeState(std::vector<std::string>& /*parts*/) const {}
    // Texts a person reads on this view (for the test driver).
    virtual std::vector<std::string> visibleTexts() const { return {}; }

    // The properties a layout file may set (PropertyTable.h). A class with properties of its
    // own declares its `propertyTable()`, built on its base class's, and returns it here.
    static const PropertyTable& propertyTable();
    virtual const PropertyTable& properties() const { return propertyTable(); }
    // Sets a property by its layout-file name, through `properties()`.
    PropertyResult setProperty(std::string_view key, const base::Value& value);

    // Animation on the run loop's clock: `changes` take effect at once (the final state), and
    // `completion` runs once `duration` seconds have passed. Meanwhile a view whose alpha or
    // transform the changes set is drawn on its way there along `curve`
    // (`presentationAlpha`, `presentationTransform`); other changes show at once.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {}, double delay = 0,
                        AnimationCurve curve = AnimationCurve::EaseInOut);
    static void animate(double duration, AnimationCurve curve, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {}) {
        animate(duration, changes, std::move(completion), 0, curve);
    }
    // How far (0 to 1) an animation along the curve has come at `t` (0 to 1) of its duration.
    static double curveProgress(AnimationCurve curve, double t);
    // The alpha and transform as drawn now: on the way of a running animation, else the values
    // set.
    double presentationAlpha() const;
    gfx::AffineTransform presentationTransform() const;
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Animations whose completions have not run yet.
    static int runningAnimationCount();

  protected:
    virtual void boundsDidChange() {}

  private:
    // A running animation of one value: where it started, when, and along what.
    struct Timing {
        double start = 0;
        double duration = 0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
    };
    template <typename T>
    struct Flight {
        T from;
        Timing timing;
    };
    // Where an animation stands now: 0 at its start, 1 once over.
    static double progressOf(const Timing& timing);
    static Timing currentTiming();
    void resizeSubviews(gfx::Size oldSize);
    void detach();

    gfx::Rect frame_;
    gfx::Point boundsOrigin_;
    gfx::AffineTransform transform_;
    std::optional<Flight<gfx::AffineTransform>> transformFlight_;
    std::optional<Flight<double>> alphaFlight_;
    unsigned autoresizingMask_ = Autoresizing::None;
    bool autoresizesSubviews_ = true;
    std::optional<gfx::Color> backgroundColor_;
    std::optional<gfx::Color> tintColor_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    gfx::Color borderColor_ = gfx::Color::black();
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    std::string accessibilityLabel_;
    std::string outletName_;
    std::string styleClass_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = true;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    // The offset that takes a point of `v`'s bounds to its root's bounds.
    static gfx::Point offsetToRoot(const View* v, const View** root);

    // Not owning: a parent owns its subviews and clears this when it goes. Raw, so that views
    // added while their parent is still being constructed know it too.
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewController> viewController_;
};

}  // namespace ui

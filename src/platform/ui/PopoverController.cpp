#include "platform/ui/PopoverController.h"

#include <algorithm>

#include "platform/base/WeakCallback.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Covers the window while a popover shows; a tap on it (outside the content) dismisses. It
// keeps what the popover was shown from, for `check`.
class PopoverShade : public View {
  public:
    PopoverShade(gfx::Rect frame, std::function<void()> onTap)
        : View(frame), onTap_(std::move(onTap)) {}
    std::string className() const override { return "PopoverShade"; }
    bool handleTap(gfx::Point /*p*/) override {
        if (onTap_) onTap_();
        return true;
    }

    std::weak_ptr<View> anchorView;
    gfx::Rect anchorRect;

  private:
    std::function<void()> onTap_;
};

// Below the anchor where the content fits there, else at its right or left side, else above it
// (what the anchor belongs to usually lies above it); kept inside the window, off its left and
// right sides by a margin where the window has the room, over the anchor only when no side has
// room.
gfx::Rect placeBeside(const gfx::Rect& anchor, gfx::Size size, const gfx::Rect& bounds) {
    const double width = std::min(size.width, bounds.width());
    const double height = std::min(size.height, bounds.height());
    const double mx =
        std::clamp((bounds.width() - width) / 2, 0.0, PopoverController::kWindowMargin);
    const double x = std::clamp(anchor.center().x - width / 2, mx, bounds.width() - width - mx);
    const double y = std::clamp(anchor.center().y - height / 2, 0.0, bounds.height() - height);
    if (anchor.maxY() + height <= bounds.height()) return {x, anchor.maxY(), width, height};
    if (anchor.maxX() + width <= bounds.width() - mx) return {anchor.maxX(), y, width, height};
    if (anchor.minX() - width >= mx) return {anchor.minX() - width, y, width, height};
    if (anchor.minY() - height >= 0) return {x, anchor.minY() - height, width, height};
    return {x, std::clamp(anchor.maxY(), 0.0, bounds.height() - height), width, height};
}

// In the middle of the window, kept inside it.
gfx::Rect placeInMiddle(gfx::Size size, const gfx::Rect& bounds) {
    const double width = std::min(size.width, bounds.width());
    const double height = std::min(size.height, bounds.height());
    return {(bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height};
}

}  // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> content)
    : content_(std::move(content)) {}

PopoverController::~PopoverController() {
    if (shade_) shade_->removeFromSuperview();
}

void PopoverController::presentPopoverFromRect(const gfx::Rect& rect,
                                               const std::shared_ptr<View>& view, bool animated) {
    if (!view || !content_) return;
    auto window = view->window();
    if (!window) return;
    dismissPopoverAnimated(false);
    auto anchor = view->convertRectToView(rect, window.get());
    auto bounds = window->bounds();
    auto shade = std::make_shared<PopoverShade>(
        bounds, base::bindWeak(this, &PopoverController::dismissByUser));
    shade->anchorView = view;
    shade->anchorRect = rect;
    shade_ = shade;
    shade_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    auto contentView = content_->view();
    const gfx::Size size = popoverContentSize();
    const gfx::Rect frame =
        rect == gfx::Rect{} ? placeInMiddle(size, bounds) : placeBeside(anchor, size, bounds);
    const double width = frame.width(), height = frame.height();
    // A content view with a clear background still shows as a panel over the screen.
    container_ = std::make_shared<View>(frame);
    container_->setBackgroundColor(gfx::Color::white());
    container_->setCornerRadius(kCornerRadius);
    container_->setClipsToBounds(true);
    container_->setBorderWidth(0.5);
    container_->setBorderColor(gfx::Color::whiteLevel(0.7));
    contentView->setFrame({{0, 0}, {width, height}});
    content_->beginAppearanceTransition(true, animated);
    container_->addSubview(contentView);
    shade_->addSubview(container_);
    window->addSubview(shade_);
    content_->endAppearanceTransition();
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!shade_) return;
    content_->beginAppearanceTransition(false, animated);
    shade_->removeFromSuperview();
    if (auto contentView = content_->viewIfLoaded()) contentView->removeFromSuperview();
    shade_.reset();
    container_.reset();
    content_->endAppearanceTransition();
}

gfx::Size PopoverController::popoverContentSize() const {
    if (size_) return *size_;
    // A screen sets its preferred size when it loads.
    if (content_ && content_->isViewLoaded()) {
        auto preferred = content_->preferredContentSize();
        if (preferred.width > 0 && preferred.height > 0) return preferred;
    }
    return {kDefaultWidth, kDefaultHeight};
}

gfx::Rect PopoverController::contentFrame() const {
    if (!shade_ || !container_) return {};
    return container_->frame();
}

std::optional<PopoverController::Placement> PopoverController::placementOf(const View& shade) {
    auto shown = dynamic_cast<const PopoverShade*>(&shade);
    auto window = shade.window();
    if (!shown || !window || shade.subviews().empty()) return std::nullopt;
    const auto& panel = shade.subviews().front();
    Placement placement{panel->convertRectToView(panel->bounds(), window.get()), {}, nullptr, {}};
    if (auto anchor = shown->anchorView.lock(); anchor && anchor->window() == window) {
        if (shown->anchorRect != gfx::Rect{})
            placement.anchor = anchor->convertRectToView(shown->anchorRect, window.get());
        placement.anchorView = anchor;
        const gfx::Rect bounds = window->bounds();
        const gfx::Size size = placement.panel.size;
        placement.wanted =
            shown->anchorRect.width() <= 0 && shown->anchorRect.height() <= 0
                ? gfx::Rect{(bounds.width() - size.width) / 2, (bounds.height() - size.height) / 2,
                            size.width, size.height}
                : placeBeside(placement.anchor, size, bounds);
    }
    return placement;
}

void PopoverController::dismissByUser() {
    if (!shade_) return;
    auto self = shared_from_this();
    if (shouldDismiss && !shouldDismiss(self)) return;
    dismissPopoverAnimated(true);
    if (didDismiss) didDismiss(self);
}

}  // namespace ui

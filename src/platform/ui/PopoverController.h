#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/gfx/Geometry.h"

namespace ui {

class View;
class ViewController;

// A content screen shown over the window next to an anchor rectangle, until it is dismissed in
// code or by a tap outside it (then `didDismiss` is told).
class PopoverController : public std::enable_shared_from_this<PopoverController> {
  public:
    static constexpr double kDefaultWidth = 320;
    static constexpr double kDefaultHeight = 480;
    static constexpr double kCornerRadius = 8;
    // How far a popover keeps from the window's left and right sides where it has the room.
    static constexpr double kWindowMargin = 10;

    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();
    PopoverController(const PopoverController&) = delete;
    PopoverController& operator=(const PopoverController&) = delete;

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }
    // The content's preferred size unless one was set here; else 320 x 480.
    gfx::Size popoverContentSize() const;
    void setPopoverContentSize(gfx::Size size) { size_ = size; }

    // Shows the content below `rect` (in `view`'s coordinates), kept inside the window; the zero
    // rectangle shows it in the middle of the window.
    void presentPopoverFromRect(const gfx::Rect& rect, const std::shared_ptr<View>& view,
                                bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return shade_ != nullptr; }
    // The frame of the content in window coordinates while shown.
    gfx::Rect contentFrame() const;

    // Told after a dismissal by a tap outside (not after `dismissPopoverAnimated`).
    std::function<void(const std::shared_ptr<PopoverController>&)> didDismiss;
    // Asked before a tap outside dismisses; false keeps the popover up. None: it goes.
    std::function<bool(const std::shared_ptr<PopoverController>&)> shouldDismiss;

    // A tap outside the content.
    void dismissByUser();

    // Where a shown popover lies, given the view that covers the window while it shows: its
    // panel, the rectangle it was shown from as that lies now (the zero rectangle, for one
    // shown in the window's middle, stays the zero rectangle), and where a popover of the
    // panel's size shown from there now would lie, in the window (for an empty rectangle, in
    // the window's middle).
    struct Placement {
        gfx::Rect panel;
        gfx::Rect anchor;
        std::shared_ptr<View> anchorView;
        std::optional<gfx::Rect> wanted;
    };
    static std::optional<Placement> placementOf(const View& shade);

  private:
    std::shared_ptr<ViewController> content_;
    std::optional<gfx::Size> size_;
    std::shared_ptr<View> shade_;
    std::shared_ptr<View> container_;  // the white rounded panel that holds the content
};

}  // namespace ui

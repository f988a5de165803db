#pragma once

#include <functional>
#include <memory>

namespace ui {

class View;
class ViewController;

enum class PopupAnimation {
    Fade = 0,
    SlideBottomTop = 1,
    SlideBottomBottom = 2,
    SlideTopTop = 3,
    SlideTopBottom = 4,
    SlideLeftLeft = 5,
    SlideLeftRight = 6,
    SlideRightLeft = 7,
    SlideRightRight = 8,
};

// Whether a popup hears appearance calls: `viewWillAppear` when presenting starts and
// `viewDidAppear` when its animation has ended, `viewWillDisappear` and `viewDidDisappear` likewise
// on dismissal.
enum class PopupAppearanceCalls { None, Sent };

// Shows a screen's view over a host screen, on a dimmed overlay that closes it when tapped.
// The popup is neither presented nor a child of the host: the host hears no appearance calls,
// and the popup only those it was shown with. The host keeps the popup screen alive while it
// shows.
class PopupPresenter {
  public:
    static constexpr double kAnimationDuration = 0.35;

    // `dismissed` runs when the popup has gone, however it was closed.
    static void presentPopupViewController(
        const std::shared_ptr<ViewController>& host, const std::shared_ptr<ViewController>& popup,
        PopupAnimation animation, std::function<void()> dismissed = {},
        PopupAppearanceCalls appearance = PopupAppearanceCalls::None);
    static void dismissPopupViewController(const std::shared_ptr<ViewController>& host,
                                           PopupAnimation animation);
    static std::shared_ptr<ViewController> popupViewController(
        const std::shared_ptr<ViewController>& host);
    // The host showing `popup`, none when it is not shown as a popup.
    static std::shared_ptr<ViewController> hostViewController(
        const std::shared_ptr<ViewController>& popup);
    // The dimmed overlay behind the popup, while it shows.
    static std::shared_ptr<View> overlayView(const std::shared_ptr<ViewController>& host);
};

}  // namespace ui

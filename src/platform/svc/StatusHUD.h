#pragma once

#include <memory>

namespace ui {
class View;
}

namespace svc {

// The status HUD: a spinner over the key window that blocks it; the black mask dims the window
// with black at alpha 0.5. One at a time. Main thread.
class StatusHUD {
  public:
    enum class MaskType { None, Clear, Black };
    static constexpr double kBlackMaskAlpha = 0.5;

    static void show(MaskType mask);
    static void dismiss();
    static bool isVisible();
    // The view over the window while it shows.
    static std::shared_ptr<ui::View> hudView();
};

}  // namespace svc

#pragma once

#include <memory>

#include "platform/ui/SlideOutViewController.h"

namespace ui {
class ViewController;
}

// The side-menu control of a social screen in the container's front: the container's pan on
// the screen's navigation bar, the screen as the container's delegate (the last to load wins),
// and the menu glyph button on the left of the bar.
class SlideOutMenuControl {
  public:
    // The nearest slide-out container among the screen's ancestors.
    static std::shared_ptr<ui::SlideOutViewController> containerOf(const ui::ViewController& vc);
    static void install(ui::ViewController& screen,
                        const std::shared_ptr<ui::SlideOutViewControllerDelegate>& delegate);
    // Closes the menu when it shows beside the screen.
    static void closeMenuIfShown(ui::ViewController& screen, bool isLeftActive);
    // Whether a position shows the menu beside the front.
    static bool showsMenu(ui::FrontViewPosition position) {
        return position == ui::FrontViewPosition::Right;
    }
};

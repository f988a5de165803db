#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

// The top of a view tree on screen, showing its root controller's view.
class Window : public View {
  public:
    static constexpr double kLevelNormal = 0;
    static constexpr double kLevelAlert = 2000;
    static constexpr double kLevelStatusBar = 1000;

    Window();
    explicit Window(gfx::Rect frame);
    std::string className() const override { return "Window"; }

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> vc);

    // Shows the window and makes it the application's key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Shown (made visible and not hidden since).
    bool isVisible() const { return visible_ && !isHidden(); }

    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }

    void layoutSubviews() override;

    // Turns the device a quarter: the screen's sides swap and the window follows. Every screen
    // of the root's tree (children and presented screens) hears will-rotate first, then, with
    // the views at their new size, will-animate-rotation, and did-rotate after, in tree order.
    static constexpr double kRotationDuration = 0.4;
    void rotate();
    // Whether the screen in front takes the orientation a quarter turn gives: the last screen
    // presented, then each container's front child, answers. A device turned while it does not
    // leaves the window as it is.
    bool frontScreenTurns() const;

  private:
    std::shared_ptr<ViewController> root_;
    double level_ = kLevelNormal;
    bool visible_ = false;
};

}  // namespace ui

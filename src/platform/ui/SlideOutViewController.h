#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace ui {

class PanGestureRecognizer;
class SlideOutViewController;

// Where the front screen stands. The codes are what delegates are told.
enum class FrontViewPosition : int {
    LeftSideMostRemoved = 0,
    LeftSideMost = 1,
    LeftSide = 2,  // moved left: the right-hand side shows
    Left = 3,      // closed: the front covers everything
    Right = 4,     // moved right: the rear (menu) shows
    RightMost = 5,
    RightMostRemoved = 6,
};

class SlideOutViewControllerDelegate {
  public:
    virtual ~SlideOutViewControllerDelegate() = default;
    virtual void willMoveToPosition(SlideOutViewController&, FrontViewPosition) {}
    virtual void didMoveToPosition(SlideOutViewController&, FrontViewPosition) {}
};

// A front screen that slides right to show a rear screen (the side menu) under it, or left to
// show a right-hand side.
class SlideOutViewController : public ViewController {
  public:
    static constexpr double kAnimationDuration = 0.25;

    SlideOutViewController(std::shared_ptr<ViewController> rear,
                           std::shared_ptr<ViewController> front);
    std::string className() const override { return "SlideOutViewController"; }

    const std::shared_ptr<ViewController>& frontViewController() const { return front_; }
    const std::shared_ptr<ViewController>& rearViewController() const { return rear_; }
    // Replaces the front screen where it stands.
    void setFrontViewController(std::shared_ptr<ViewController> front, bool animated = false);
    // Replaces the front screen and closes the menu.
    void pushFrontViewController(std::shared_ptr<ViewController> front, bool animated);

    FrontViewPosition frontViewPosition() const { return position_; }
    void setFrontViewPosition(FrontViewPosition p, bool animated);
    // Opens or closes the rear; the right toggle opens or closes the right-hand side.
    void revealToggle(bool animated = true);
    void rightRevealToggle(bool animated = true);

    double rearViewRevealWidth() const { return rearWidth_; }
    void setRearViewRevealWidth(double w) { rearWidth_ = w; }
    double rightViewRevealWidth() const { return rightWidth_; }
    void setRightViewRevealWidth(double w) { rightWidth_ = w; }

    // Drags the front; it can be attached to any view (a navigation bar).
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer();

    std::shared_ptr<SlideOutViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SlideOutViewControllerDelegate>& d) { delegate_ = d; }

    void loadView() override;
    // The front follows the container's new size (a rotation).
    void viewWillLayoutSubviews() override { place(); }

  protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

  private:
    double frontX(FrontViewPosition p) const;
    void adopt();
    void place();
    // The rear's view under the front, loaded now if it was not.
    void insertRear();

    std::shared_ptr<ViewController> rear_;
    std::shared_ptr<ViewController> front_;
    FrontViewPosition position_ = FrontViewPosition::Left;
    double rearWidth_ = 272;
    double rightWidth_ = 260;
    bool adopted_ = false;
    std::shared_ptr<PanGestureRecognizer> pan_;
    double panStartX_ = 0;
    std::weak_ptr<SlideOutViewControllerDelegate> delegate_;
};

}  // namespace ui

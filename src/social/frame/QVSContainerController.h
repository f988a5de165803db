#pragma once

#include <memory>

#include "platform/base/Subscription.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "social/frame/QVSShadowView.h"

namespace base {
struct Notification;
}
namespace ui {
class Button;
}

// Fills the screen with its root controller and can lay one further controller over it as a
// fixed-size panel centred above a dimming shade, with a back and a close button on the shade.
// The panel slides in from below and moves out of the keyboard's way.
class QVSContainerController : public ui::ViewController,
                               public QVSShadowViewDelegate,
                               public ui::NavigationControllerDelegate {
  public:
    static constexpr gfx::Size kPortraitPanelSize{600, 1024};
    static constexpr gfx::Size kLandscapePanelSize{892, 610};
    static constexpr double kButtonMargin = 20;
    // The panel's close and back buttons lie below the bar of the screen under the panel (its
    // status band and 44 points), clear of that bar's buttons.
    static constexpr double kButtonTop = 74;
    static constexpr double kShadowAlpha = 0.7;
    static constexpr double kTransitionDuration = 0.4;
    static constexpr const char* kBackButtonStyle = "modal_back_button";
    static constexpr const char* kCloseButtonStyle = "modal_close_button";

    explicit QVSContainerController(std::shared_ptr<ui::ViewController> rootController);
    static std::shared_ptr<QVSContainerController> create(
        std::shared_ptr<ui::ViewController> rootController);
    ~QVSContainerController() override;
    std::string className() const override { return "QVSContainerController"; }

    // The interface orientation the screen is in: landscape when it is wider than tall.
    static unsigned currentOrientation();
    static bool isPortrait(unsigned orientation);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The panel's screens (the panel and what it shows) hear the turn from here, after the panel
    // is laid out for it.
    void willRotateToInterfaceOrientation(unsigned orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(unsigned orientation, double duration) override;
    void didRotateFromInterfaceOrientation(unsigned fromOrientation) override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const override;

    // Shows the controller as the panel (a shown one is first removed at once).
    void presentModalControllerAsChild(const std::shared_ptr<ui::ViewController>& controller,
                                       bool animated);
    void dismissModalControllerAsChild(bool animated);
    // Centres the panel for the orientation.
    void layoutModalController(unsigned orientation);

    void didTouchShadowView() override;
    void keyboardWillShow(const base::Notification& notification);
    void keyboardWillHide(const base::Notification& notification);
    void onModalCloseButton();
    void onModalBackButton();
    void willShowViewController(ui::NavigationController& nav,
                                const std::shared_ptr<ui::ViewController>& vc,
                                bool animated) override;
    void didShowViewController(ui::NavigationController& nav,
                               const std::shared_ptr<ui::ViewController>& vc,
                               bool animated) override;

    // Properties.
    bool keyboardToBottom() const { return keyboardToBottom_; }
    void setKeyboardToBottom(bool on) { keyboardToBottom_ = on; }
    const std::shared_ptr<ui::ViewController>& rootController() const { return root_; }
    void setRootController(std::shared_ptr<ui::ViewController> root) { root_ = std::move(root); }
    const std::shared_ptr<ui::ViewController>& childController() const { return child_; }
    void setChildController(std::shared_ptr<ui::ViewController> child) {
        child_ = std::move(child);
    }
    const std::shared_ptr<QVSShadowView>& shadowView() const { return shadowView_; }
    void setShadowView(std::shared_ptr<QVSShadowView> view) { shadowView_ = std::move(view); }
    const std::shared_ptr<ui::Button>& modalCloseButton() const { return closeButton_; }
    void setModalCloseButton(std::shared_ptr<ui::Button> b) { closeButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& modalBackButton() const { return backButton_; }
    void setModalBackButton(std::shared_ptr<ui::Button> b) { backButton_ = std::move(b); }
    bool keyboardActive() const { return keyboardActive_; }
    void setKeyboardActive(bool on) { keyboardActive_ = on; }

  protected:
    std::vector<std::shared_ptr<ui::ViewController>> appearanceChildren() const override;
    // The panel hears a rotation from this container, not from the window.
    std::vector<std::shared_ptr<ui::ViewController>> rotationChildren() const override {
        return root_ ? std::vector<std::shared_ptr<ui::ViewController>>{root_}
                     : std::vector<std::shared_ptr<ui::ViewController>>{};
    }

  private:
    std::shared_ptr<ui::ViewController> hostController();
    // The panel and the screens a turn reaches through it, in order.
    std::vector<std::shared_ptr<ui::ViewController>> panelScreens() const;
    void showStatusBarFor(unsigned orientation, ui::StatusBarAnimation animation);
    void keepRootStatusBand(bool keep);
    void moveForKeyboard(const base::Notification& notification, bool show);

    bool keyboardToBottom_ = true;
    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<ui::ViewController> child_;
    std::shared_ptr<QVSShadowView> shadowView_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::Button> backButton_;
    bool keyboardActive_ = false;
    // How far the keyboard moved the upright panel up from where it rests.
    double portraitLift_ = 0;
    // The panel sliding out, until it has gone.
    std::weak_ptr<ui::ViewController> leaving_;
    base::Subscription keyboardShowObserver_;
    base::Subscription keyboardHideObserver_;
};

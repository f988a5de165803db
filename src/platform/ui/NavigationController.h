#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ViewController.h"

namespace ui {

class NavigationBar;
class NavigationController;

class NavigationControllerDelegate {
  public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&,
                                        const std::shared_ptr<ViewController>&, bool /*animated*/) {
    }
    virtual void didShowViewController(NavigationController&,
                                       const std::shared_ptr<ViewController>&, bool /*animated*/) {}
};

// A stack of screens under a navigation bar. The root never pops. Completions run after the
// transition; while one runs, presentations asked for wait (TransitionQueue).
class NavigationController : public ViewController {
  public:
    static constexpr double kTransitionDuration = 0.35;
    using Completion = std::function<void()>;

    explicit NavigationController(std::shared_ptr<ViewController> root = {});
    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root);
    std::string className() const override { return "NavigationController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers();
    std::shared_ptr<ViewController> topViewController();
    // The top screen, or what it presents.
    std::shared_ptr<ViewController> visibleViewController();
    bool isTransitioning() const { return transitioning_ > 0; }

    void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                            Completion completion = {});
    // The popped screen; none (and the completion runs at once) when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated,
                                                              Completion completion = {});
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(
        bool animated, Completion completion = {});
    std::vector<std::shared_ptr<ViewController>> popToViewController(
        const std::shared_ptr<ViewController>& vc, bool animated, Completion completion = {});
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated,
                            Completion completion = {});

    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& d) { delegate_ = d; }

    void loadView() override;
    // Where the screens' views go, below the bar.
    gfx::Rect contentFrame();
    // The status bar's band above the bar: the part of the status bar the stack's view lies under
    // (none in a popover or a sheet away from the window's top; all of it before it is shown).
    double statusBand();
    // Lays the stack out as if the status bar showed, whether it does or not: a screen that hides
    // it while it lies over this stack (a panel over a shade) keeps the stack's bar in its place.
    bool keepsStatusBand() const { return keepsStatusBand_; }
    void setKeepsStatusBand(bool keep);

  protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

  private:
    void adoptRoot();
    void transition(const std::shared_ptr<ViewController>& from,
                    const std::shared_ptr<ViewController>& to,
                    std::vector<std::shared_ptr<ViewController>> removed, bool animated,
                    Completion completion);
    bool isOnScreen() const;
    void layoutContent();

    std::vector<std::shared_ptr<ViewController>> stack_;
    bool adopted_ = false;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> container_;
    bool barHidden_ = false;
    bool keepsStatusBand_ = false;
    int transitioning_ = 0;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    base::Subscription statusBarObservation_;
};

}  // namespace ui

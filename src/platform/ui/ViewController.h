#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/LayoutLoader.h"

namespace base {
class Bundle;
}

namespace ui {

class View;
class NavigationController;
class NavigationItem;

// Custom: whoever shows the screen places it (the popup presenter does); presented modally it
// covers the screen as FullScreen does.
enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, OverFullScreen, Custom };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

struct InterfaceOrientation {
    static constexpr unsigned Portrait = 1 << 1;
    static constexpr unsigned PortraitUpsideDown = 1 << 2;
    static constexpr unsigned LandscapeLeft = 1 << 4;
    static constexpr unsigned LandscapeRight = 1 << 3;
    static constexpr unsigned All = Portrait | PortraitUpsideDown | LandscapeLeft | LandscapeRight;

    static constexpr bool isLandscape(unsigned orientation) {
        return orientation == LandscapeLeft || orientation == LandscapeRight;
    }
    // One of the four orientations above.
    static constexpr bool isOrientation(unsigned orientation) {
        return orientation == Portrait || orientation == PortraitUpsideDown ||
               isLandscape(orientation);
    }
};

// A screen: owns its view, loaded on first access from a layout file (the nib name, else a file
// named after the class when there is one) or built in code, and receives the life-cycle calls.
class ViewController : public std::enable_shared_from_this<ViewController>, public LayoutOwner {
  public:
    static constexpr double kModalTransitionDuration = 0.4;

    explicit ViewController(std::string nibName = {}, std::shared_ptr<base::Bundle> bundle = {});
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string className() const { return "ViewController"; }
    const std::string& nibName() const { return nibName_; }
    const std::shared_ptr<base::Bundle>& nibBundle() const { return bundle_; }

    // The view, loaded now when it is not yet (then viewDidLoad runs, once).
    std::shared_ptr<View> view();
    const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    // Why the layout file could not be loaded (the view is then a visible placeholder).
    const std::optional<base::Error>& loadError() const { return loadError_; }
    // True when the view is loaded and in a window.
    bool isViewInWindow() const;

    // Life cycle.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Before the view lays out its subviews (its first layout, and each change of its size).
    virtual void viewWillLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // Layout binding: the outlets and actions this screen's layout files may name.
    void bindOutlets(OutletBinder& /*binder*/) override {}
    std::weak_ptr<const void> layoutLifetime() const override { return weak_from_this(); }

    // Title and navigation bar contents.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<NavigationItem>& navigationItem();
    std::shared_ptr<NavigationController> navigationController() const;

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>&) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>&) {}

    // Modal presentation. Completions run after the transition (on the run loop's clock when
    // animated). Asked for while another transition runs, they wait for it to end. Screens that
    // present their own way override both and keep these defaults.
    virtual void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                       std::function<void()> completion = {});
    virtual void dismissViewControllerAnimated(bool animated,
                                               std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    // A tablet's page or form sheet: the view that dims the window under it; none otherwise.
    const std::shared_ptr<View>& dimmingView() const { return dimmingView_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { modalStyle_ = s; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Appearance, driven by containers and presentations.
    AppearanceState appearanceState() const { return appearance_; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Rotation answers, and the calls around a rotation (`Window::rotate`): before it, with the
    // new orientation; once the window and the views have their new size, the place to lay out
    // for it; and after it, with the old one.
    virtual void willRotateToInterfaceOrientation(unsigned /*orientation*/, double /*duration*/) {}
    virtual void willAnimateRotationToInterfaceOrientation(unsigned /*orientation*/,
                                                           double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(unsigned /*fromOrientation*/) {}
    // The children a rotation reaches through this screen: those that appear with it.
    virtual std::vector<std::shared_ptr<ViewController>> rotationChildren() const {
        return appearanceChildren();
    }
    // Landscape while the screen is wider than tall.
    static unsigned currentInterfaceOrientation();
    virtual bool shouldAutorotate() const { return true; }
    virtual unsigned supportedInterfaceOrientations() const;
    virtual bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const;

    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }

    // The size a popover gives this screen when it is its content (none: the popover's own).
    gfx::Size preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(gfx::Size size) { preferredContentSize_ = size; }

  protected:
    // The children that appear and disappear with this screen.
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;

  private:
    std::shared_ptr<ViewController> presentationHost();
    void performPresent(const std::shared_ptr<ViewController>& vc, bool animated,
                        std::function<void()> completion);
    void performDismiss(bool animated, std::function<void()> completion);

    std::string nibName_;
    std::shared_ptr<base::Bundle> bundle_;
    std::shared_ptr<View> view_;
    std::optional<base::Error> loadError_;
    bool loading_ = false;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    std::vector<std::weak_ptr<ViewController>> appearingChildren_;
    bool wantsFullScreenLayout_ = false;
    gfx::Size preferredContentSize_;
    // Where the presenting screen's view was while a full-screen presentation covered it.
    std::weak_ptr<View> coveredSuperview_;
    std::size_t coveredIndex_ = 0;
    std::shared_ptr<View> dimmingView_;
};

}  // namespace ui

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
class Control;
class GestureRecognizer;
class PopoverController;
class View;
}  // namespace ui
class QVSLoaderView;

// The base of every social screen: background, content view, centred loader, back or close
// button, styled bar buttons, one popover at a time, status-bar style, page tracking, rotation
// rules, and on a tablet page-sheet presentations and modal pushes shown as the centred panel of
// the enclosing QVSContainerController.
class QVSViewController : public ui::ViewController {
  public:
    static constexpr const char* kWelcomeViewPresentedKey = "QVSWelcomeView_isPresented";
    static constexpr const char* kBarButtonImageName = "socialImages/bar-button.png";
    static constexpr const char* kBackButtonStyle = "NavigationBackButton";
    static constexpr double kLoaderSide = 60;

    explicit QVSViewController(std::string nibName = {}, std::shared_ptr<base::Bundle> bundle = {});
    ~QVSViewController() override;
    std::string className() const override { return "QVSViewController"; }

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Once laid out, a new size of the content (a tablet panel or sheet) lays it out again.
    void viewWillLayoutSubviews() override;
    // Orientation: a `ui::InterfaceOrientation` bit.
    void willAnimateRotationToInterfaceOrientation(unsigned orientation, double duration) override;

    // Rotation: any orientation on a tablet, portrait only on a phone.
    bool shouldAutorotate() const override;
    bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    // The welcome flag, kept once per installation in the user defaults.
    bool welcomeViewIsPresented() const;
    void showWelcomeControllerIfNeededAnimated(bool animated);

    // Presentation with the tablet rule: a page sheet inside a container becomes its panel and
    // the completion runs at once; otherwise the platform's.
    void presentViewController(const std::shared_ptr<ui::ViewController>& vc, bool animated,
                               std::function<void()> completion = {}) override;
    void dismissViewControllerAnimated(bool animated,
                                       std::function<void()> completion = {}) override;
    // Phone, or a page sheet already up: a push; tablet otherwise: a page-sheet stack of its own.
    void pushControllerModalOnPad(const std::shared_ptr<ui::ViewController>& controller);

    // Bar buttons.
    std::shared_ptr<ui::Button> barButtonWithImage(const std::shared_ptr<gfx::Image>& image);
    std::shared_ptr<ui::Button> barButtonWithTitle(const std::string& title);
    void addLeftBarButtonWithTitle(const std::string& title);
    void addLeftBarButtonWithTitle(const std::string& title, const std::string& andStyle);
    void addRightBarButtonWithTitle(const std::string& title);
    void addRightBarButtonWithTitle(const std::string& title, const std::string& andStyle);
    void addRightBarButtonWithImage(const std::shared_ptr<gfx::Image>& image);

    std::string localizedStringWithKey(const std::string& key) const;

    // The screen's one popover: a new one replaces (and dismisses) the current one.
    std::shared_ptr<ui::PopoverController> defaultPopoverWithContentController(
        const std::shared_ptr<ui::ViewController>& content);
    void hideDefaultPopoverAnimated(bool animated);
    void popoverControllerDidDismissPopover(const std::shared_ptr<ui::PopoverController>& popover);
    // Asked before a tap outside closes the default popover; true lets it close.
    virtual bool popoverControllerShouldDismissPopover(
        const std::shared_ptr<ui::PopoverController>& /*popover*/) {
        return true;
    }

    // Actions.
    virtual void backButtonTouched(const std::shared_ptr<ui::Control>& sender);
    virtual void closeButtonTouched(const std::shared_ptr<ui::Control>& sender);
    void onSwipe(ui::GestureRecognizer& recognizer);

    // Hooks for subclasses; empty here.
    virtual void layoutPortrait() {}
    virtual void layoutLandscape() {}
    virtual void leftBarButtonTouched(const std::shared_ptr<ui::Control>& /*sender*/) {}
    virtual void rightBarButtonTouched(const std::shared_ptr<ui::Control>& /*sender*/) {}
    // Ends editing in the view; a subclass lets taps through with the hook below.
    virtual void onTap();
    virtual bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& /*recognizer*/) {
        return false;
    }
    // The page title tracked when the screen appears; empty: none.
    virtual std::string trackPageTitle() const { return {}; }

    // Properties.
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<ui::View> view) { contentView_ = std::move(view); }
    const std::shared_ptr<QVSLoaderView>& loader() const { return loader_; }
    void setLoader(std::shared_ptr<QVSLoaderView> loader) { loader_ = std::move(loader); }
    bool needsReload() const { return needsReload_; }
    void setNeedsReload(bool on) { needsReload_ = on; }
    const std::shared_ptr<ui::PopoverController>& defaultPopover() const { return popover_; }
    void setDefaultPopover(std::shared_ptr<ui::PopoverController> popover);
    ui::StatusBarStyle previosStatusBar() const { return previosStatusBar_; }
    void setPreviosStatusBar(ui::StatusBarStyle style) { previosStatusBar_ = style; }

    // Where presentations start: the navigation controller, else the screen itself.
    std::shared_ptr<ui::ViewController> presentationHostController();

  protected:
    // Ends typing in a field of this screen's view.
    void endEditing();

  private:
    void layoutForOrientation();
    gfx::Size contentSize() const;
    void installNavigationButton();
    void installLoader();
    void installGestures();
    bool isLastInNavigationStack();
    std::shared_ptr<ui::Button> addBarButton(const std::shared_ptr<ui::Button>& button, bool left,
                                             const std::string& style);

    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<QVSLoaderView> loader_;
    bool needsReload_ = false;
    std::shared_ptr<ui::PopoverController> popover_;
    ui::StatusBarStyle previosStatusBar_ = ui::StatusBarStyle::Default;
    gfx::Size laidOutSize_;
};

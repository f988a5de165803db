#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"
#include "qv/QVContainer.h"

namespace gfx {
class Image;
}
namespace ui {
class BarButtonItem;
class Button;
class ImageView;
}  // namespace ui
class QVNavigationController;
class QVTabBarController;
class QVTabBarItem;

// The library's base screen: a content view under everything else, a background image per
// orientation, navigation-bar buttons built from text and optional images (single buttons and
// rows), a dimming overlay with a spinner, and a message screen presented as soon as this screen
// can present it. Main thread.
class QVViewController : public ui::ViewController {
  public:
    static constexpr double kButtonGap = 10;

    explicit QVViewController(std::string nibName = {}, std::shared_ptr<base::Bundle> bundle = {});
    std::string className() const override { return "QVViewController"; }

    // The library container that holds this screen (set by the library's containers).
    std::shared_ptr<QVContainer> qvParentViewController() const { return qvParent_.lock(); }
    void setQvParentViewController(const std::shared_ptr<QVContainer>& parent) {
        qvParent_ = parent;
    }
    const std::shared_ptr<QVTabBarItem>& qvTabBarItem() const { return tabBarItem_; }
    void setQvTabBarItem(std::shared_ptr<QVTabBarItem> item) { tabBarItem_ = std::move(item); }
    // The library stack of this screen: its parent when that is one, else its platform stack
    // when that is a library one (then recorded as the parent).
    std::shared_ptr<QVNavigationController> qvNavigationController();
    // The tab container that holds this screen, directly or through its library stack.
    std::shared_ptr<QVTabBarController> qvTabBarController();

    // Presentation through the tab container that holds this screen, else the platform's.
    void presentViewController(const std::shared_ptr<ui::ViewController>& vc, bool animated,
                               std::function<void()> completion = {}) override;
    void dismissViewControllerAnimated(bool animated,
                                       std::function<void()> completion = {}) override;
    // The two above without a completion.
    void presentModalViewController(const std::shared_ptr<ui::ViewController>& vc, bool animated) {
        presentViewController(vc, animated);
    }
    void dismissModalViewControllerAnimated(bool animated) {
        dismissViewControllerAnimated(animated);
    }

    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::ViewController>& messageController() const { return message_; }
    void setMessageController(std::shared_ptr<ui::ViewController> controller);
    void showMessageControllerIfPossible();

    const std::shared_ptr<gfx::Image>& landscapeBackgroundImage() const { return landscape_; }
    const std::shared_ptr<gfx::Image>& portraitBackgroundImage() const { return portrait_; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return background_; }
    void updateBackgroundImageView();

    // A black half-transparent layer with a running spinner over everything; one at a time.
    void showDimView();
    void hideDimView();
    const std::shared_ptr<ui::View>& dimView() const { return dim_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Orientation: `ui::InterfaceOrientation` bits. Appearing lays out for the status bar's
    // orientation, a turn (once the view is loaded) for the one it turns to.
    void willRotateToInterfaceOrientation(unsigned orientation, double duration) override;
    bool shouldAutorotateToInterfaceOrientation(unsigned) const override { return true; }
    std::shared_ptr<ui::ViewController> modalViewController();

    // Hooks.
    virtual void layoutPortrait();
    virtual void layoutLandscape();
    virtual std::string landscapeBackgroundImageName() const { return {}; }
    virtual std::string portraitBackgroundImageName() const { return {}; }
    // Control state 0 normal, 1 highlighted.
    virtual std::shared_ptr<gfx::Image> navigationButtonImageForState(unsigned) const {
        return nullptr;
    }
    virtual std::shared_ptr<gfx::Image> backNavigationButtonImageForState(unsigned) const {
        return nullptr;
    }
    virtual double backButtonTextLeftOffset() const { return 12.0; }
    virtual double textHorizontalOffset() const { return 6.0; }
    // The width of a button text: bold system font 12, one line at most 120 points wide.
    virtual double widthForNavigationButtonText(const std::string& text) const;
    virtual void backNavigationButtonTapped();
    virtual void leftNavigationButtonTapped() {}
    virtual void rightNavigationButtonTapped() {}

    // Button factories.
    std::shared_ptr<ui::Button> backBarButtonItemWithText(const std::string& text) const;
    std::shared_ptr<ui::Button> normalBarButtonItemWithText(const std::string& text) const;
    std::shared_ptr<ui::Button> normalBarButtonItemWithText(
        const std::string& text, std::shared_ptr<gfx::Image> normalImage,
        std::shared_ptr<gfx::Image> highlightedImage) const;

    // Single buttons, each in one slot of the navigation item.
    void addBackNavigationButtonWithText(const std::string& text);
    void addStandardBackNavigationButtonWithText(const std::string& text);
    void addLeftStandardNavigationButtonWithText(const std::string& text);
    void addLeftStandardBackNavigatonButtonWithText(const std::string& text);
    void addRightStandardNavigationButtonWithText(const std::string& text);
    void addLeftNavigationButtonWithText(const std::string& text);
    void addRightNavigationButtonWithText(const std::string& text);
    const std::shared_ptr<ui::Button>& leftNavigationButton() const { return leftButton_; }
    const std::shared_ptr<ui::Button>& rightNavigationButton() const { return rightButton_; }

    // Rows of buttons, 10 points apart, in a container as tall as the tallest.
    void addRightNavigationButton(const std::shared_ptr<ui::Button>& button);
    void removeRightNavigationButton(const std::shared_ptr<ui::Button>& button);
    void addLeftNavigationButton(const std::shared_ptr<ui::Button>& button);
    void removeLeftNavigationButton(const std::shared_ptr<ui::Button>& button);
    void reloadRightNavigationButtons();
    void reloadLeftNavigationButtons();

    // What the library's screens share: a custom button with the backgrounds, the text in
    // white bold 12, origin (0, 0); a row of buttons 10 points apart in a container as tall as
    // the tallest; the width of a button text.
    static std::shared_ptr<ui::Button> makeNavigationButton(
        const std::string& text, std::shared_ptr<gfx::Image> normal,
        std::shared_ptr<gfx::Image> highlighted);
    static std::shared_ptr<ui::View> buttonRow(const std::vector<std::shared_ptr<ui::Button>>& row);
    static double navigationButtonTextWidth(const std::string& text);

  private:
    std::shared_ptr<ui::BarButtonItem> customItem(const std::shared_ptr<ui::Button>& button,
                                                  void (QVViewController::*action)());
    std::shared_ptr<ui::BarButtonItem> standardItem(const std::string& text,
                                                    void (QVViewController::*action)());

    std::weak_ptr<QVContainer> qvParent_;
    std::shared_ptr<QVTabBarItem> tabBarItem_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::ViewController> message_;
    std::shared_ptr<gfx::Image> landscape_;
    std::shared_ptr<gfx::Image> portrait_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::View> dim_;
    std::vector<std::shared_ptr<ui::Button>> rightButtons_;
    std::vector<std::shared_ptr<ui::Button>> leftButtons_;
    std::shared_ptr<ui::Button> leftButton_;
    std::shared_ptr<ui::Button> rightButton_;
};

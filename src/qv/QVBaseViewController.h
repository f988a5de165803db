/*
 * Declares a screen base class that combines an orientation-dependent background with ready-made
 * navigation buttons. Subclasses steer it through virtual hooks: image names are asked for when
 * the view loads, button images and text widths when a button is built, and the tapped methods
 * when a button is pressed. The view and button members are filled by loadView and the add
 * methods, so their getters can answer null before that.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
}  // namespace ui

// A library screen whose root view carries a full-size background that follows the orientation
// (portrait or landscape image from the name hooks), with navigation buttons built from a text
// and the images a subclass supplies. Main thread.
class QVBaseViewController : public ui::ViewController {
  public:
    QVBaseViewController();
    std::string className() const override { return "QVBaseViewController"; }

    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return background_; }
    const std::shared_ptr<gfx::Image>& landscapeBackgroundImage() const { return landscape_; }
    // Stores the image only; it shows at the next layoutLandscape().
    void setLandscapeBackgroundImage(std::shared_ptr<gfx::Image> i) { landscape_ = std::move(i); }
    const std::shared_ptr<gfx::Image>& portraitBackgroundImage() const { return portrait_; }
    // Stores the image only; it shows at the next layoutPortrait() or when viewDidLoad applies it.
    void setPortraitBackgroundImage(std::shared_ptr<gfx::Image> i) { portrait_ = std::move(i); }
    const std::shared_ptr<ui::Button>& leftNavigationButton() const { return leftButton_; }
    const std::shared_ptr<ui::Button>& rightNavigationButton() const { return rightButton_; }
    // Holds just the buttons given to addRightNavigationButton, not the one behind
    // rightNavigationButton().
    const std::vector<std::shared_ptr<ui::Button>>& rightNavigationButtons() const {
        return rightButtons_;
    }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // `ui::InterfaceOrientation` bits: portrait ones lay out for portrait, others for landscape;
    // appearing follows the status bar's orientation.
    void willRotateToInterfaceOrientation(unsigned orientation, double duration) override;

    // Hooks.
    virtual void layoutPortrait();
    // An override that does not call the base method has to switch the background itself.
    virtual void layoutLandscape();
    virtual std::string landscapeBackgroundImageName() const { return {}; }
    virtual std::string portraitBackgroundImageName() const { return {}; }
    // Asked with 0 for the normal image and 1 for the highlighted one. The normal image sets the
    // button's height and least width.
    virtual std::shared_ptr<gfx::Image> navigationButtonImageForState(unsigned) const {
        return nullptr;
    }
    virtual std::shared_ptr<gfx::Image> backNavigationButtonImageForState(unsigned) const {
        return nullptr;
    }
    // The text's width without insets; styledButton rounds it down and adds them.
    virtual double widthForNavigationButtonText(const std::string& text) const;
    // Pops this screen with animation unless overridden; without a navigation controller it does
    // nothing.
    virtual void backNavigationButtonTapped();
    virtual void leftNavigationButtonTapped() {}
    virtual void rightNavigationButtonTapped() {}

    // Buttons (not bar items, despite the names).
    std::shared_ptr<ui::Button> backBarButtonItemWithText(const std::string& text) const;
    std::shared_ptr<ui::Button> normalBarButtonItemWithText(const std::string& text) const;
    void addBackNavigationButtonWithText(const std::string& text);
    void addStandardBackNavigationButtonWithText(const std::string& text);
    void addLeftStandardNavigationButtonWithText(const std::string& text);
    void addRightStandardNavigationButtonWithText(const std::string& text);
    void addLeftNavigationButtonWithText(const std::string& text);
    void addRightNavigationButtonWithText(const std::string& text);
    void addRightNavigationButton(const std::shared_ptr<ui::Button>& button);
    void removeRightNavigationButton(const std::shared_ptr<ui::Button>& button);
    // Needed after no add or remove, since both call it themselves.
    void reloadRightNavigationButtons();

  private:
    // Shared by both button makers; `back` selects the image hook, the insets and the title's
    // alignment.
    std::shared_ptr<ui::Button> styledButton(const std::string& text, bool back) const;
    void wire(const std::shared_ptr<ui::Button>& button, void (QVBaseViewController::*action)());

    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<gfx::Image> landscape_;
    std::shared_ptr<gfx::Image> portrait_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Button> leftButton_;
    // Set by addRightNavigationButtonWithText and cleared by its text-item counterpart; the row
    // below does not change it.
    std::shared_ptr<ui::Button> rightButton_;
    std::vector<std::shared_ptr<ui::Button>> rightButtons_;
};

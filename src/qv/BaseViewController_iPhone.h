#pragma once

#include <memory>
#include <string>

#include "qv/QVViewController.h"

namespace ui {
class ImageView;
}

// The library's phone screen (not the application's BaseViewController): the library's common
// background ("CommonBackground") behind its content, portrait only.
class BaseViewController_iPhone : public QVViewController {
  public:
    static constexpr const char* kBackgroundImageName = "CommonBackground";

    std::string className() const override { return "BaseViewController_iPhone"; }

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const override;
    // A bordered bar item with the title in the right slot, with no action.
    void addRightSmallRoundedButtonWithTitle(const std::string& title);

    // Stored and returned only.
    std::shared_ptr<void> viewDelegate() const { return viewDelegate_.lock(); }
    void setViewDelegate(const std::shared_ptr<void>& d) { viewDelegate_ = d; }
    std::shared_ptr<ui::ImageView> backGroundView() const { return backGround_.lock(); }

  private:
    std::weak_ptr<void> viewDelegate_;
    std::weak_ptr<ui::ImageView> backGround_;
};

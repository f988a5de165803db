#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class QVSocialFlow;
namespace ui {
class Button;
}

// The social login screen. Least form: a screen with a close button; closing dismisses it and
// tells the flow, which runs its pending login completion.
class QVSLoginViewController : public ui::ViewController {
  public:
    static constexpr const char* kCloseTitle = "Close";

    QVSLoginViewController() = default;
    std::string className() const override { return "QVSLoginViewController"; }

    void setDelegate(std::weak_ptr<QVSocialFlow> flow) { delegate_ = std::move(flow); }

    void loadView() override;
    // The close button: dismiss, then tell the flow.
    void close();
    // A sign-in succeeded (the account screens call this).
    void finishLogin();

    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

  private:
    std::weak_ptr<QVSocialFlow> delegate_;
    std::shared_ptr<ui::Button> closeButton_;
};

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ChoiceView.h"

namespace ui {

class AlertView;
class TextField;

class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, int /*index*/) {}
    virtual void willDismissWithButtonIndex(AlertView&, int /*index*/) {}
    virtual void didDismissWithButtonIndex(AlertView&, int /*index*/) {}
};

// A modal alert over the key window: title, message and buttons (the cancel button first).
// A tap on a button tells the delegate and the handler, then the alert goes.
class AlertView : public ChoiceView<AlertView, AlertViewDelegate> {
  public:
    enum class Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

    AlertView(std::string title, std::string message, std::shared_ptr<AlertViewDelegate> delegate,
              std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    std::string className() const override { return "AlertView"; }

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    int firstOtherButtonIndex() const;
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style s);
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    void show();

    // Alerts on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;

  protected:
    void willHide() override;
    void didHide() override;

  private:
    std::string title_;
    std::string message_;
    Style style_ = Style::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::shared_ptr<View> box_;
    std::vector<std::shared_ptr<Button>> buttonViews_;
};

}  // namespace ui

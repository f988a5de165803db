#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class AlertView;
class Button;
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
class AlertView : public View {
  public:
    static constexpr double kDismissDuration = 0.2;
    enum class Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };
    using Handler = std::function<void(AlertView&, int index)>;

    AlertView(std::string title, std::string message, std::shared_ptr<AlertViewDelegate> delegate,
              std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    std::string className() const override { return "AlertView"; }

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style s);
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;
    void setHandler(Handler h) { handler_ = std::move(h); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<AlertViewDelegate>& d) { delegate_ = d; }

    bool isVisible() const { return visible_; }
    void show();
    // What a tap on a button does.
    void clickButtonAtIndex(int index);
    // Goes away as if that button had been tapped, without the clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Alerts on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;

  private:
    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    Style style_ = Style::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::shared_ptr<View> box_;
    std::vector<std::shared_ptr<Button>> buttonViews_;
    Handler handler_;
    bool visible_ = false;
    bool dismissing_ = false;
};

}  // namespace ui

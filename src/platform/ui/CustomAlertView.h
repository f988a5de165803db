#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Button;

// An alert over the key window whose middle is a content view of the caller's, with buttons
// that run blocks. Unlike `AlertView`, a tap on a button does not close the alert: its block does
// (`dismiss`), except for the cancel button given at creation, which only closes it.
class CustomAlertView : public View {
  public:
    enum class ButtonStyle { Default = 0, Destructive = 1, Cancel = 2 };
    using Handler = std::function<void(CustomAlertView&)>;

    static constexpr double kContainerWidth = 270;

    // Any of the three may be empty; a cancel title adds a cancel-styled button that closes.
    static std::shared_ptr<CustomAlertView> create(std::string title,
                                                   std::shared_ptr<View> contentView,
                                                   std::string cancelButtonTitle);
    static std::shared_ptr<CustomAlertView> createWithMessage(std::string title,
                                                              std::string message,
                                                              std::string cancelButtonTitle);
    CustomAlertView();
    std::string className() const override { return "CustomAlertView"; }

    void addButtonWithTitle(const std::string& title, ButtonStyle style, Handler handler);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    // The first button of the cancel style; none without one.
    std::shared_ptr<Button> cancelButton() const;

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<View> view);

    // The width the content may use.
    double containerWidth() const { return kContainerWidth; }
    bool isBlurredBackgroundEnabled() const { return blurred_; }
    void setBlurredBackgroundEnabled(bool on) { blurred_ = on; }
    double titleAreaMinimumHeight() const { return titleMinHeight_; }
    void setTitleAreaMinimumHeight(double h) { titleMinHeight_ = h; }
    double verticalSpacing() const { return spacing_; }
    void setVerticalSpacing(double s) { spacing_ = s; }
    double scrollAreaMargin() const { return margin_; }
    void setScrollAreaMargin(double m) { margin_ = m; }
    // The content area is never taller than this (0: no limit).
    double maximumContentHeight() const { return maxContentHeight_; }
    void setMaximumContentHeight(double h) { maxContentHeight_ = h; }

    // Onto the key window; nothing when already shown.
    void show();
    void dismiss();
    bool isVisible() const { return visible_; }

    // Custom alerts on screen, oldest first.
    static std::vector<std::shared_ptr<CustomAlertView>> visibleAlerts();

    void layoutSubviews() override;

  private:
    void tapped(std::size_t index);

    struct Entry {
        std::string title;
        ButtonStyle style;
        Handler handler;
    };
    std::string title_;
    std::string message_;
    std::shared_ptr<View> contentView_;
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<View> box_;
    bool blurred_ = false;
    double titleMinHeight_ = 0;
    double spacing_ = 8;
    double margin_ = 12;
    double maxContentHeight_ = 0;
    bool visible_ = false;
};

}  // namespace ui

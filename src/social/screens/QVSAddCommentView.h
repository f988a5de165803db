#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class TextView;
}  // namespace ui

// The bar where a comment is typed: a text view and the customization's send button at its
// right. The screens own sending, the limits and the keyboard.
class QVSAddCommentView : public ui::View {
  public:
    static constexpr double kBackgroundWhite = 241 / 255.0;
    static constexpr double kBorderWhite = 229 / 255.0;
    static constexpr const char* kTextFont = "HelveticaNeue-Light";
    static constexpr double kTextSize = 14;
    static constexpr double kSendWidth = 55;

    // The bar, built (its subviews need the bar shared first).
    static std::shared_ptr<QVSAddCommentView> create(gfx::Rect frame);
    explicit QVSAddCommentView(gfx::Rect frame) : ui::View(frame) {}
    std::string className() const override { return "QVSAddCommentView"; }

    // The text with blanks and line breaks trimmed from both ends.
    std::string comment() const;
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }

  private:
    void build();

    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Button> sendButton_;
};

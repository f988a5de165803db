/*
 * Declares a scrolling text view and the delegate that can veto or follow its editing. The view
 * refers to its delegate weakly and locks it for each use, so whoever sets one must keep it alive.
 * Setters for the text, font and inset are defined out of line because they also re-measure the
 * content; the other setters only store their value.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInputTraits.h"

namespace ui {

class TextView;

// The defaults allow everything and do nothing, so a delegate overrides just what it needs. The
// two "Should" calls come before the focus changes and the two "Did" calls after it.
class TextViewDelegate {
  public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Asked before text is inserted, with the place in UTF-16 units and the text already
    // sanitized. Returning false drops the insertion, and textViewDidChange() is then not called.
    virtual bool shouldChangeTextInRange(TextView&, gfx::TextRange, const std::string&) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

// Scrolling multi-line text, editable or not.
class TextView : public ScrollView {
  public:
    TextView();
    explicit TextView(gfx::Rect frame);
    std::string className() const override { return "TextView"; }

    const std::string& text() const { return text_; }
    void setText(std::string t);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    // Space between the view's edges and the text; the content grows with the text.
    const gfx::EdgeInsets& textContainerInset() const { return inset_; }
    void setTextContainerInset(const gfx::EdgeInsets& inset);
    // The caret at the end of the text (where typing goes), in content coordinates.
    gfx::Rect caretRect() const;
    gfx::Color textColor() const { return textColor_; }
    // Colour and alignment do not alter the measured height, so no new content size is needed.
    void setTextColor(gfx::Color c) { textColor_ = c; }
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment a) { alignment_ = a; }
    bool isEditable() const { return editable_; }
    // Checked when focus is requested and on a tap.
    void setEditable(bool e) { editable_ = e; }
    // What the keyboard does to typed text, as for a text field.
    TextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(TextAutocapitalizationType t) { autocapitalization_ = t; }
    TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(TextAutocorrectionType t) { autocorrection_ = t; }

    // Null when no delegate was set or it has since been destroyed.
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextViewDelegate>& d) { delegate_ = d; }

    bool isFirstResponder() const;
    bool becomeFirstResponder();
    bool resignFirstResponder();
    // Returns false, leaving the text as it was, when focus cannot be taken or the delegate
    // refuses.
    bool insertText(const std::string& text);

    bool handleTap(gfx::Point p) override;
    void layoutSubviews() override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;
    static const PropertyTable& propertyTable();
    // Virtual, so that a call through a View reference finds this class's table, which extends the
    // scroll view's.
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    gfx::AttributedString attributedText() const;
    void updateContentSize();

    std::string text_;
    gfx::EdgeInsets inset_{8, 8, 8, 8};
    gfx::Font font_ = gfx::Font::systemFont(12);
    gfx::Color textColor_ = gfx::Color::black();
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
    bool editable_ = true;
    // Both are only stored here; insertText() adds its text without applying them.
    TextAutocapitalizationType autocapitalization_ = TextAutocapitalizationType::None;
    TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
    std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace ui

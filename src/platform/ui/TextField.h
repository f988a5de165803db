#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextInputTraits.h"

namespace ui {

class TextField;

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Done };
// When a side view of a text field shows.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // `range` counts UTF-16 units of the current text.
    virtual bool shouldChangeCharactersInRange(TextField&, gfx::TextRange /*range*/,
                                               const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// A one-line editable text with a placeholder. Typing goes through the delegate.
class TextField : public Control {
  public:
    static constexpr const char* kTextDidChangeNotification =
        "UITextFieldTextDidChangeNotification";
    enum class BorderStyle { None, Line, Bezel, RoundedRect };

    TextField();
    explicit TextField(gfx::Rect frame);
    std::string className() const override { return "TextField"; }

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    const std::string& placeholder() const { return placeholder_; }
    // A plain placeholder drops an attributed one.
    void setPlaceholder(std::string p) {
        placeholder_ = std::move(p);
        attributedPlaceholder_.reset();
    }
    // Drawn in its own attributes; its text is also the plain placeholder.
    const std::optional<gfx::AttributedString>& attributedPlaceholder() const {
        return attributedPlaceholder_;
    }
    void setAttributedPlaceholder(std::optional<gfx::AttributedString> placeholder);
    // Views at the field's left and right ends (an icon, a clear button), each shown as its mode
    // says; the text sits between the shown ones. They keep their size and are centred
    // vertically.
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(TextFieldViewMode mode);
    // Where the text is drawn: the bounds less the border's inset and the shown side views.
    gfx::Rect textRect() const;
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f) { font_ = f; }
    // A text wider than the text area is drawn smaller, down to the minimum font size (half
    // the font's size when none is set).
    bool adjustsFontSizeToFitWidth() const { return adjustsToFit_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsToFit_ = on; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) { minimumFontSize_ = size; }
    // The font the text is drawn in.
    gfx::Font effectiveFont() const;
    gfx::Color textColor() const { return textColor_; }
    void setTextColor(gfx::Color c) { textColor_ = c; }
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment a) { alignment_ = a; }
    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle s) { borderStyle_ = s; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s) { secure_ = s; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
    // What the keyboard does to typed text (the driver's and the terminal's typing).
    TextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(TextAutocapitalizationType t) { autocapitalization_ = t; }
    TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(TextAutocorrectionType t) { autocorrection_ = t; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& d) { delegate_ = d; }

    bool isEditing() const { return editing_; }
    bool isFirstResponder() const;
    bool becomeFirstResponder();
    bool resignFirstResponder();

    // Typing at the end of the text, or over the whole text while it is selected (the delegate
    // may refuse); true when the text changed.
    bool insertText(const std::string& text);
    bool deleteBackward();
    // Selects the whole text until the next key or the end of editing.
    void selectAll() { allSelected_ = !text_.empty(); }
    bool isAllSelected() const { return allSelected_; }
    // The return key: asks the delegate, sends EditingDidEndOnExit.
    void pressReturn();
    bool clear();

    void layoutSubviews() override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    void tapped(gfx::Point p) override;

  private:
    bool replace(gfx::TextRange range, const std::string& with);
    // Where typing goes stays in sight: the list the field lies in scrolls to it.
    void scrollToVisible();
    bool showsSideView(const std::shared_ptr<View>& view, TextFieldViewMode mode) const;
    void placeSideView(const std::shared_ptr<View>& view, TextFieldViewMode mode, bool left);
    void setSideView(std::shared_ptr<View>& slot, std::shared_ptr<View> view);
    void updateSideViews();

    std::string text_;
    std::string placeholder_;
    std::optional<gfx::AttributedString> attributedPlaceholder_;
    std::shared_ptr<View> leftView_;
    std::shared_ptr<View> rightView_;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Never;
    TextFieldViewMode rightMode_ = TextFieldViewMode::Never;
    gfx::Font font_ = gfx::Font::systemFont(17);
    bool adjustsToFit_ = false;
    double minimumFontSize_ = 0;
    gfx::Color textColor_ = gfx::Color::black();
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
    BorderStyle borderStyle_ = BorderStyle::None;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    bool clearsOnBegin_ = false;
    TextAutocapitalizationType autocapitalization_ = TextAutocapitalizationType::None;
    TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
    bool editing_ = false;
    bool allSelected_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui

/*
 * Shows one caption and one value field in a table row and passes the edited text to a delegate.
 * The row is the delegate and the target of its own field, wired in setCellStyle, so that method
 * must run once the row is held by a shared_ptr. While the user types, each change swaps plain
 * spaces for no-break ones. When editing ends, the text is turned back, stored through setValue
 * and reported by valueDidChange.
 */
#include "social/screens/QVSRegisterViewCell.h"

#include <cmath>

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "qv/UIViewAdditions.h"
#include "social/frame/QVSStyleRenderer.h"

namespace {

constexpr const char* kSpace = " ";
constexpr const char* kNoBreakSpace = "\u00A0";

}  // namespace

QVSRegisterViewCell::QVSRegisterViewCell(Style style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    nameLabel_ = QVSStyleRenderer::buildLabelWithClass(kNameLabelClass);
    contentView()->addSubview(nameLabel_);
    editField_ = std::make_shared<ui::TextField>();
    editField_->setStyleClass(kValueFieldClass);
    ui::Stylesheet::shared().apply(*editField_, kValueFieldClass);
    editField_->setTextAlignment(gfx::TextAlignment::Right);
    editField_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    editField_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    editField_->setOutletName("editField");
    contentView()->addSubview(editField_);
}

void QVSRegisterViewCell::setCaption(const std::string& caption) {
    caption_ = caption;
    nameLabel_->setText(caption);
    setNeedsLayout();
}

void QVSRegisterViewCell::setValue(const std::string& value) {
    value_ = value;
    editField_->setText(value);
    setNeedsLayout();
}

void QVSRegisterViewCell::setCellStyle(int style) {
    // Runs the wiring once per row. A reused row gets setCellStyle again, and a second addTarget
    // could register the handler twice.
    if (!fieldWired_) {
        // The row owns the field, so it can be its delegate only once it is shared.
        fieldWired_ = true;
        editField_->setDelegate(base::sharedFrom(this));
        editField_->addTarget(
            shared_from_this(),
            base::bindWeak(this,
                           [](QVSRegisterViewCell& self, const std::shared_ptr<ui::Control>&) {
                               self.replaceNormalSpacesWithNonBreakingSpaces();
                           }),
            ui::ControlEvent::EditingChanged);
    }
    cellStyle_ = style;
    editField_->setEnabled(style != kStyleReadOnly);
    editField_->setSecureTextEntry(style == kStyleSecure);
    switch (style) {
        case kStyleEmail:
            editField_->setKeyboardType(ui::KeyboardType::EmailAddress);
            break;
        case kStyleNumbers:
            editField_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
            break;
        default:
            editField_->setKeyboardType(ui::KeyboardType::Default);
            break;
    }
}

void QVSRegisterViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    nameLabel_->setFrame(bounds);
    UIViewAdditions::adjustFrameSize(*nameLabel_);
    // Just the width of the adjusted frame is kept; the next line gives the label the full row
    // height, 15 points in from the left.
    double labelWidth = nameLabel_->frame().size.width;
    nameLabel_->setFrame({{15, 0}, {labelWidth, bounds.size.height}});
    double scale = ui::Device::current().scale();
    // Moves the field down by the difference between the two ascenders, rounded up to a whole
    // pixel. A difference of 1.3 points at scale 2 is 2.6 pixels, which becomes 3 and so 1.5
    // points.
    double offset =
        std::ceil(float((nameLabel_->font().ascender() - editField_->font().ascender()) * scale)) /
        scale;
    double right = nameLabel_->frame().maxX();
    // Starts 5 points after the caption and stops 15 before the right edge, matching the left
    // margin. With a width of 320 and a caption ending at 95, the field runs from 100 to 305.
    editField_->setFrame({{right + 5, offset + 1},
                          {bounds.size.width - right - 20, bounds.size.height - 1 - offset}});
    editField_->setBorderStyle(ui::TextField::BorderStyle::None);
}

void QVSRegisterViewCell::replaceNormalSpacesWithNonBreakingSpaces() {
    editField_->setText(base::text::replaceAll(editField_->text(), kSpace, kNoBreakSpace));
}

void QVSRegisterViewCell::textFieldDidBeginEditing(ui::TextField&) {
    // The whole text is selected, so the first key replaces it.
    editField_->selectAll();
}

void QVSRegisterViewCell::textFieldDidEndEditing(ui::TextField& field) {
    // The value must be stored before the delegate is called, because the delegate reads it from
    // the row with value().
    setValue(base::text::replaceAll(field.text(), kNoBreakSpace, kSpace));
    if (auto d = delegate_.lock()) d->valueDidChange(*this);
}

bool QVSRegisterViewCell::textFieldShouldReturn(ui::TextField&) {
    // Ends the editing, which reports the value.
    (void)editField_->resignFirstResponder();
    return false;
}

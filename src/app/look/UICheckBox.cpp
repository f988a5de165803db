/*
 * Keeps a checked flag and shows the matching image of two in the button's normal state. A tap
 * reaches didClicked through an action registered at construction, which flips the flag with
 * setBChecked and then reports the new and old values to the delegate. Setting the flag directly
 * skips that final report. The delegate is held weakly, so each use locks it first and goes
 * without when it is gone.
 */
#include "app/look/UICheckBox.h"

#include "platform/ui/PropertyTable.h"
#include "platform/ui/ViewRegistry.h"

UICheckBox::UICheckBox() {
    commonSetUp();
}

UICheckBox::UICheckBox(gfx::Rect frame) : ui::Button(frame) {
    commonSetUp();
}

UICheckBox::UICheckBox(gfx::Rect frame, std::shared_ptr<gfx::Image> normalImage,
                       std::shared_ptr<gfx::Image> selectedImage)
    : ui::Button(frame) {
    // The box still starts unchecked here, so the normal image is shown at once and the selected
    // one is only stored.
    setNormalImage(std::move(normalImage));
    setSelectedImage(std::move(selectedImage));
    setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    listenForTaps();
}

void UICheckBox::registerClass() {
    ui::ViewRegistry::registerClass<UICheckBox>("UICheckBox");
}

void UICheckBox::commonSetUp() {
    setAdjustsImageWhenHighlighted(false);
    setShowsTouchWhenHighlighted(false);
    setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    listenForTaps();
}

void UICheckBox::listenForTaps() {
    // The sender is the box itself, so the action never outlives it.
    addAction(
        [](const std::shared_ptr<ui::Control>& sender) {
            if (auto box = std::dynamic_pointer_cast<UICheckBox>(sender)) box->didClicked();
        },
        ui::ControlEvent::TouchUpInside);
}

void UICheckBox::setNormalImage(std::shared_ptr<gfx::Image> image) {
    normalImage_ = std::move(image);
    if (normalImage_ && !bChecked_) setImage(normalImage_, ui::ControlState::Normal);
}

// An image that arrives after the value is still shown: if bChecked is set to true first, the
// selected image appears as soon as it is set.
void UICheckBox::setSelectedImage(std::shared_ptr<gfx::Image> image) {
    selectedImage_ = std::move(image);
    if (selectedImage_ && bChecked_) setImage(selectedImage_, ui::ControlState::Normal);
}

void UICheckBox::setBChecked(bool value) {
    if (!isEnabled()) return;
    auto d = delegate();
    // Sent before the assignment, so a delegate that reads bChecked() here still sees the old
    // value.
    if (d && d->hasSetImageValue()) d->checkBox(*this, value);
    bChecked_ = value;
    setImage(bChecked_ ? selectedImage_ : normalImage_, ui::ControlState::Normal);
}

void UICheckBox::didClicked() {
    const bool old = bChecked_;
    setBChecked(!old);
    report(old);
}

void UICheckBox::didClickedWhitValue(bool value) {
    const bool old = bChecked_;
    setBChecked(value);
    report(old);
}

void UICheckBox::report(bool oldValue) {
    // The new value is read back from the field, so a change refused by a disabled box is reported
    // with both values equal.
    if (auto d = delegate()) d->checkBox(*this, bChecked_, oldValue);
}

void UICheckBox::describeState(std::vector<std::string>& parts) const {
    ui::Button::describeState(parts);
    parts.push_back(bChecked_ ? "checked" : "unchecked");
}

const ui::PropertyTable& UICheckBox::propertyTable() {
    static const ui::PropertyTable table =
        ui::PropertyTableBuilder<UICheckBox>(ui::Button::propertyTable())
            .image("normalImage", &UICheckBox::setNormalImage)
            .image("selectedImage", &UICheckBox::setSelectedImage)
            .boolean("bChecked", &UICheckBox::setBChecked)
            .build();
    return table;
}

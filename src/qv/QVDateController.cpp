/*
 * Shows a date picker between a Cancel and a Done button and reports the outcome to a delegate.
 * The buttons arrive through the base class's left and right tapped hooks; the screen does not
 * close itself here, so that is left to the delegate. The phone variant adds a fixed orientation
 * and a stretched background.
 */
#include "qv/QVDateController.h"

#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SystemTexts.h"

QVDateController::QVDateController() {
    picker_ = std::make_shared<ui::DatePicker>();
    picker_->setFrame({0, 0, 320, 216});
    contentView()->addSubview(picker_);
    // A tablet shows it in a popover of the picker's size.
    if (ui::Device::current().isPad()) setPreferredContentSize(picker_->frame().size);
}

void QVDateController::loadView() {
    QVViewController::loadView();
    addRightStandardNavigationButtonWithText(ui::systemText("Done"));
    addLeftStandardNavigationButtonWithText(ui::systemText("Cancel"));
}

void QVDateController::leftNavigationButtonTapped() {
    // Cancelling passes no date, and without a delegate the tap has no effect.
    if (auto d = delegate()) d->willDismissDateController(*this);
}

void QVDateController::rightNavigationButtonTapped() {
    if (auto d = delegate()) d->dateControllerDidSelectDate(*this, picker_->date());
}

void QVDateController::showStartDate(base::Time date) {
    picker_->setDate(date, false);
}

void QVDateController::useTimeMode() {
    picker_->setDatePickerMode(ui::DatePicker::Mode::Time);
}

bool QVDateController_iPhone::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
    // An exact comparison, so upside-down portrait is refused as well as landscape.
    return orientation == ui::InterfaceOrientation::Portrait;
}

void QVDateController_iPhone::viewDidLoad() {
    QVDateController::viewDidLoad();
    // The background's gradient fills the room under the bar on every phone's height.
    if (const auto& backdrop = backgroundImageView())
        backdrop->setContentMode(ui::ContentMode::ScaleToFill);
}

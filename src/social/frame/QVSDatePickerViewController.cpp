/*
 * Relays the Cancel and Done taps of a date screen to its delegate, with the picked date on Done.
 */
#include "social/frame/QVSDatePickerViewController.h"

#include "platform/base/TimeZone.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/View.h"

QVSDatePickerViewController::QVSDatePickerViewController()
    : picker_(std::make_shared<ui::DatePicker>()) {
    // A picker put in by setPicker brings its own time zone, and must arrive before viewDidLoad,
    // which adds the one then held to the screen.
    picker_->setTimeZone(base::TimeZone::utc());
}

void QVSDatePickerViewController::viewDidLoad() {
    QVSViewController::viewDidLoad();
    contentView()->addSubview(picker_);
    addLeftBarButtonWithTitle(localizedStringWithKey(kCancelTitleKey));
    addRightBarButtonWithTitle(localizedStringWithKey(kDoneTitleKey));
}

void QVSDatePickerViewController::leftBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    // The delegate is held weakly; once it is gone the tap does nothing.
    if (auto delegate = delegate_.lock())
        delegate->willDismissDatePickerViewController(base::sharedFrom(this));
}

void QVSDatePickerViewController::rightBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    if (auto delegate = delegate_.lock())
        delegate->datePickerViewController(base::sharedFrom(this), picker_->date());
}

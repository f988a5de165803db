/*
 * Shows a date picker with a cancel and a done button and passes the outcome to a delegate. The
 * picker exists from construction, so it can be set up before the view loads; loading adds it and
 * the buttons. The buttons and the delegate are held weakly, so a tap after the delegate has gone
 * does nothing, and closing the screen is left to the delegate.
 */
#include "social/core/QVSDatePickerViewController.h"

#include "platform/base/TimeZone.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"
#include "social/core/QVSLocalizer.h"

QVSDatePickerViewController::QVSDatePickerViewController()
    : picker_(std::make_shared<ui::DatePicker>()) {
    // The chosen day is a day in UTC. Code that formats the date must use UTC too, or midnight on
    // 1 January reads as 31 December west of Greenwich.
    picker_->setTimeZone(base::TimeZone::utc());
}

void QVSDatePickerViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->addSubview(picker_);
    auto localizer = QVSLocalizer::localizer();
    using Item = ui::BarButtonItem;
    navigationItem()->setLeftBarButtonItem(std::make_shared<Item>(
        localizer->localizedStringWithKey(kCancelTitleKey), Item::Style::Plain,
        base::bindWeak(this, &QVSDatePickerViewController::leftBarButtonTouched)));
    navigationItem()->setRightBarButtonItem(std::make_shared<Item>(
        localizer->localizedStringWithKey(kDoneTitleKey), Item::Style::Done,
        base::bindWeak(this, &QVSDatePickerViewController::rightBarButtonTouched)));
}

void QVSDatePickerViewController::leftBarButtonTouched() {
    if (auto delegate = delegate_.lock())
        delegate->willDismissDatePickerViewController(base::sharedFrom(this));
}

void QVSDatePickerViewController::rightBarButtonTouched() {
    if (auto delegate = delegate_.lock())
        delegate->datePickerViewController(base::sharedFrom(this), picker_->date());
}

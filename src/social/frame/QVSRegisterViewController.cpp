/*
 * Runs an account form whose table has at most one row, the birthday. Tapping the row opens a date
 * picker, as a popover on a tablet or a modal stack on a phone. The picker's Done, or a tap
 * outside the popover, stores the date in birthday_ and reloads the table, which reads it back
 * through birthdayString(); Cancel closes the picker and leaves the birthday alone. The mode given
 * at construction decides the title and whether the row exists.
 */
#include "social/frame/QVSRegisterViewController.h"

#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Locale.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/TimeZone.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableViewCell.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialCustomization.h"

namespace {

constexpr const char* kRowIdentifier = "QVSRegisterRow";
// Below the screen's heading.
constexpr double kTableTop = 80;

// Registration and any unknown mode share the default title; completing a Facebook sign-up uses
// the login title.
const char* titleKeyForMode(int mode) {
    switch (mode) {
        case QVSRegisterViewController::kModeFacebook:
            return "_loc:ProfileLoginTitle";
        case QVSRegisterViewController::kModeEditProfile:
            return "_loc:ProfileEditTitle";
        case QVSRegisterViewController::kModeChangePassword:
            return "_loc:ProfileChangePassword";
        case QVSRegisterViewController::kModeChangeEmail:
            return "_loc:ProfileChangeEmail";
        default:
            return "_loc:ProfileRegisterTitle";
    }
}

}  // namespace

// The gender starts at the customization's default and keeps it until setGender() is called.
QVSRegisterViewController::QVSRegisterViewController(int mode)
    : editMode_(mode), gender_(QVSocialCustomization::customization()->defaultGender()) {}

std::string QVSRegisterViewController::screenTitle() const {
    return localizedStringWithKey(titleKeyForMode(editMode_));
}

bool QVSRegisterViewController::showsBirthday() const {
    return editMode_ == kModeRegister || editMode_ == kModeFacebook ||
           editMode_ == kModeEditProfile;
}

void QVSRegisterViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSLoginViewController::viewDidLoad();
    auto bounds = contentView()->bounds();
    // The table takes what is left below the heading: in a content view 480 high it starts at 80
    // and is 400 high.
    tableView_ = std::make_shared<ui::TableView>(
        gfx::Rect{{0, kTableTop}, {bounds.size.width, bounds.size.height - kTableTop}});
    tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleHeight);
    tableView_->setBackgroundColor(gfx::Color::clear());
    // Must come before the first reload, because cellForRowAtIndexPath() dequeues by this
    // identifier. The Value1 style supplies the detail label that shows the date.
    tableView_->registerClass(kRowIdentifier, [] {
        return std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Value1,
                                                   kRowIdentifier);
    });
    auto self = base::sharedFrom(this);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    contentView()->addSubview(tableView_);
    tableView_->reloadData();
}

// Reaches the container through the navigation controller's parent. Without a navigation
// controller, or under a different kind of parent, nothing happens.
void QVSRegisterViewController::setContainerKeyboardToBottom(bool on) {
    auto nav = navigationController();
    if (!nav) return;
    if (auto container =
            std::dynamic_pointer_cast<QVSContainerController>(nav->parentViewController()))
        container->setKeyboardToBottom(on);
}

void QVSRegisterViewController::viewWillAppear(bool animated) {
    QVSLoginViewController::viewWillAppear(animated);
    // The form's fields stay above the keyboard.
    setContainerKeyboardToBottom(false);
}

void QVSRegisterViewController::viewWillDisappear(bool animated) {
    QVSLoginViewController::viewWillDisappear(animated);
    // Undoes the setting made in viewWillAppear(), so the container's other screens don't inherit
    // it.
    setContainerKeyboardToBottom(true);
}

std::string QVSRegisterViewController::birthdayString() const {
    if (!birthday_) return {};
    auto locale = base::Locale::current();
    // The zone has to be UTC to match the picker's dates: midnight UTC on 1 May, formatted five
    // hours west, would read 30 April.
    base::DateFormatter formatter(base::DateFormatter::mediumDatePattern(locale), locale,
                                  base::TimeZone::utc());
    return formatter.format(*birthday_);
}

// Ignores the field id and reloads the whole table. Before viewDidLoad() there is no table and
// nothing to do, since the first load reads the current birthday. setBirthday() only stores the
// value, so call this after it if the table is already showing.
void QVSRegisterViewController::updateTableField(int) {
    if (tableView_) tableView_->reloadData();
}

void QVSRegisterViewController::showDatePickerFromRect(const gfx::Rect& rect) {
    BASE_DCHECK_MAIN_THREAD();
    currentPopoverType_ = kPopoverDatePicker;
    auto picker = std::make_shared<QVSDatePickerViewController>();
    picker->setTitle(localizedStringWithKey(kBirthdayTitleKey));
    picker->picker()->setDatePickerMode(ui::DatePicker::Mode::Date);
    // Without a birthday the picker opens at the current time.
    picker->picker()->setDate(birthday_.value_or(base::Clock::current()->now()));
    picker->setDelegate(base::sharedFrom(this));
    if (ui::Device::current().isPad()) {
        // The picker itself is the popover's content, which is how
        // popoverControllerShouldDismissPopover() recognises it; on a phone it is wrapped in a
        // navigation controller instead.
        auto popover = defaultPopoverWithContentController(picker);
        popover->setPopoverContentSize(picker->picker()->frame().size);
        popover->presentPopoverFromRect(rect, contentView(), true);
        return;
    }
    presentViewController(QVSNavigationController::create(picker), true);
}

// Done and Cancel close whichever way the picker came up: the phone's modal stack, or the
// tablet's popover (dismissing with nothing presented would close the form itself).
void QVSRegisterViewController::dismissDatePicker() {
    // A presented controller means the phone's modal stack, so this has to be tested before
    // falling back to the popover.
    if (presentedViewController()) {
        dismissViewControllerAnimated(true);
        return;
    }
    hideDefaultPopoverAnimated(true);
}

void QVSRegisterViewController::datePickerViewController(
    const std::shared_ptr<QVSDatePickerViewController>&, base::Time didSelectDate) {
    birthday_ = didSelectDate;
    updateTableField(kFieldBirthday);
    dismissDatePicker();
}

void QVSRegisterViewController::willDismissDatePickerViewController(
    const std::shared_ptr<QVSDatePickerViewController>&) {
    dismissDatePicker();
}

// Reads the date straight from the picker, as its Done callback isn't involved here. Popovers with
// other content leave the birthday unchanged, and dismissal is allowed in every case.
bool QVSRegisterViewController::popoverControllerShouldDismissPopover(
    const std::shared_ptr<ui::PopoverController>& popover) {
    auto picker =
        std::dynamic_pointer_cast<QVSDatePickerViewController>(popover->contentViewController());
    if (picker) {
        birthday_ = picker->picker()->date();
        updateTableField(kFieldBirthday);
    }
    return true;
}

// The password and e-mail modes get an empty table.
int QVSRegisterViewController::numberOfRowsInSection(ui::TableView&, int) {
    return showsBirthday() ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell> QVSRegisterViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& ip) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kRowIdentifier, ip);
    // didSelectRowAtIndexPath() identifies the row by this tag, not by its index.
    cell->setTag(kFieldBirthday);
    cell->textLabel()->setText(localizedStringWithKey(kBirthdayTitleKey));
    cell->detailTextLabel()->setText(birthdayString());
    return cell;
}

void QVSRegisterViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                        const ui::IndexPath& ip) {
    tableView.deselectRowAtIndexPath(ip, true);
    auto cell = tableView.cellForRowAtIndexPath(ip);
    if (!cell || cell->tag() != kFieldBirthday) return;
    // The cell's frame is in table coordinates, while the popover is placed in the content view.
    // In an unscrolled table a row at y 0 becomes y 80.
    showDatePickerFromRect(tableView.convertRectToView(cell->frame(), contentView().get()));
}

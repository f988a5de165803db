#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Time.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/TableView.h"
#include "social/frame/QVSDatePickerViewController.h"
#include "social/frame/QVSLoginViewController.h"

// The account form: registration (mode 0), completing a Facebook sign-up (1), editing the
// profile (2), changing the password (3) or the e-mail address (4). Its opener gives it a
// delegate and pushes it. Thin for now: the birthday row, which opens a date picker in UTC.
class QVSRegisterViewController : public QVSLoginViewController,
                                  public QVSDatePickerViewControllerDelegate,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  public:
    static constexpr int kModeRegister = 0;
    static constexpr int kModeFacebook = 1;
    static constexpr int kModeEditProfile = 2;
    static constexpr int kModeChangePassword = 3;
    static constexpr int kModeChangeEmail = 4;
    // Field ids; a row's tag is its field.
    static constexpr int kFieldBirthday = 6;
    // What the form's popover shows (currentPopoverType).
    static constexpr int kPopoverAddPhoto = 0;
    static constexpr int kPopoverPhotoSource = 1;
    static constexpr int kPopoverDatePicker = 2;
    static constexpr const char* kBirthdayTitleKey = "_loc:ProfileBirthday";

    explicit QVSRegisterViewController(int mode = kModeRegister);
    std::string className() const override { return "QVSRegisterViewController"; }

    int editMode() const { return editMode_; }
    int gender() const { return gender_; }
    void setGender(int gender) { gender_ = gender; }
    const std::optional<base::Time>& birthday() const { return birthday_; }
    void setBirthday(std::optional<base::Time> birthday) { birthday_ = birthday; }
    int currentPopoverType() const { return currentPopoverType_; }
    // The form's rows (the birthday row in modes 0 to 2).
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The birthday in the current locale's medium date style, in UTC; empty without one.
    std::string birthdayString() const;
    // Shows a field's value again.
    void updateTableField(int field);
    // The birthday picker: a popover from `rect` (in the content view) on a tablet, a modal
    // navigation stack on a phone.
    void showDatePickerFromRect(const gfx::Rect& rect);

    // The date picker's Done and Cancel.
    void datePickerViewController(const std::shared_ptr<QVSDatePickerViewController>& picker,
                                  base::Time didSelectDate) override;
    void willDismissDatePickerViewController(
        const std::shared_ptr<QVSDatePickerViewController>& picker) override;
    // A tap outside the tablet's date popover keeps the date it shows.
    bool popoverControllerShouldDismissPopover(
        const std::shared_ptr<ui::PopoverController>& popover) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& ip) override;

  protected:
    std::string screenTitle() const override;

  private:
    bool showsBirthday() const;
    void dismissDatePicker();
    void setContainerKeyboardToBottom(bool on);

    int editMode_;
    int gender_;
    std::optional<base::Time> birthday_;
    int currentPopoverType_ = kPopoverAddPhoto;
    std::shared_ptr<ui::TableView> tableView_;
};

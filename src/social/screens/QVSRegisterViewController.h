/*
 * Declares one account form that serves five modes, from registering to changing the e-mail
 * address. The mode picks a list of field ids, the table shows them as rows, and the values wait
 * in optional members until a save. Cells, the date picker and the photo popover report back
 * through the delegate interfaces the class implements, while location and keyboard changes have
 * subscriptions of their own. A host that wants other fields has to replace a mode's list before
 * the view loads. The inline setters only store a value, so a row already on screen needs a
 * separate refresh.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/base/Time.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/TableView.h"
#include "social/frame/QVSAddPhotoPopover.h"
#include "social/frame/QVSDatePickerViewController.h"
#include "social/frame/QVSLoginViewController.h"
#include "social/screens/QVSRegisterViewCell.h"

namespace base {
// Forward declarations are enough here because these types appear only behind references and smart
// pointers. A source file that looks inside one of them must include its full header.
struct Notification;
}
namespace gfx {
class Image;
}
namespace svc {
struct Location;
}
namespace ui {
class ActionSheet;
class Button;
class Control;
class View;
}  // namespace ui

// The account form: registering (mode 0), completing a Facebook sign-up (1), editing the profile
// (2), changing the password (3) or the e-mail address (4). Each mode shows its fields as rows of
// one table under an optional avatar button, with one save button. Obtained from the
// customization's registerViewControllerWithMode; its opener gives it a delegate and pushes it.
class QVSRegisterViewController : public QVSLoginViewController,
                                  public QVSDatePickerViewControllerDelegate,
                                  public QVSRegisterViewCellDelegate,
                                  public QVSAddPhotoPopoverControllerDelegate,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  public:
    static constexpr int kModeRegister = 0;
    static constexpr int kModeFacebook = 1;
    static constexpr int kModeEditProfile = 2;
    static constexpr int kModeChangePassword = 3;
    static constexpr int kModeChangeEmail = 4;
    // One more than the highest mode, since the modes run from 0 to 4 without a gap. A sixth mode
    // would take 5 and move this to 6.
    static constexpr int kModeCount = 5;
    // Field ids; a row's tag is its field.
    static constexpr int kFieldEmail = 1;
    static constexpr int kFieldPassword = 2;
    static constexpr int kFieldConfirmPassword = 3;
    static constexpr int kFieldOldPassword = 4;
    static constexpr int kFieldName = 5;
    static constexpr int kFieldBirthday = 6;
    static constexpr int kFieldGender = 7;
    static constexpr int kFieldLocation = 8;
    // Ids 9 and 10 are separate from 1 and 2, so a list can hold an e-mail row and a change-email
    // row together and the two tags still differ.
    static constexpr int kFieldChangeEmail = 9;
    static constexpr int kFieldChangePassword = 10;
    // What the form's popover shows (currentPopoverType).
    static constexpr int kPopoverAddPhoto = 0;
    static constexpr int kPopoverPhotoSource = 1;
    static constexpr int kPopoverDatePicker = 2;
    static constexpr const char* kRowIdentifier = "RegisterCell_Identifier";
    static constexpr const char* kSaveButtonClass = "editProfile_saveButton";
    static constexpr const char* kAvatarButtonClass = "register-addavatar-button";
    static constexpr const char* kBarButtonClass = "login_barButton";
    static constexpr const char* kNoPhotoImage = "socialImages/userProfile-noPhoto";
    static constexpr const char* kAddAvatarKey = "_loc:ProfileAddAvatar";
    static constexpr const char* kChangeAvatarKey = "_loc:ProfileChangeAvatar";
    static constexpr const char* kAuthRegister = "register";
    static constexpr const char* kRegistrationType = "email";
    static constexpr const char* kChangePasswordEvent = "Change Password";
    static constexpr const char* kChangeEmailEvent = "Change Email";
    // Header of the avatar on phones, the avatar side on the button, and the picture's quality.
    static constexpr double kPhoneHeaderHeight = 135;
    static constexpr double kAvatarSide = 75;
    // Twice kAvatarSide: a 150 x 150 picture on the 75-point button gives two pixels per point.
    // Change the two together to keep that ratio.
    static constexpr double kAvatarCaptureSide = 150;
    static constexpr double kJpegQuality = 0.61;
    static constexpr double kRowHeight = 50;

    // The mode is chosen here and has no public setter, so another mode means another controller.
    // Being explicit, the constructor stops a plain int from turning into a form by accident.
    explicit QVSRegisterViewController(int mode = kModeRegister);
    ~QVSRegisterViewController() override;
    std::string className() const override { return "QVSRegisterViewController"; }

    // Replaces a mode's field list; takes effect when the view loads.
    void setRegistrationFields(std::vector<int> fields, int forMode);

    // Properties.
    int editMode() const { return editMode_; }
    const std::shared_ptr<gfx::Image>& avatarImage() const { return avatarImage_; }
    // Leaves imageUpdated_ as it was. Code that sets a picture the user has newly chosen must also
    // call setImageUpdated(true), or the flag will still describe the earlier picture.
    void setAvatarImage(std::shared_ptr<gfx::Image> image) { avatarImage_ = std::move(image); }
    bool imageUpdated() const { return imageUpdated_; }
    void setImageUpdated(bool on) { imageUpdated_ = on; }
    const std::optional<std::string>& email() const { return email_; }
    // The value is taken by copy and moved into place, so a temporary costs no string copy. An
    // empty optional and an empty string are different states, and readers of the member must
    // allow for both.
    void setEmail(std::optional<std::string> v) { email_ = std::move(v); }
    const std::optional<std::string>& password() const { return password_; }
    void setPassword(std::optional<std::string> v) { password_ = std::move(v); }
    const std::optional<std::string>& confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(std::optional<std::string> v) { confirmPassword_ = std::move(v); }
    const std::optional<std::string>& oldPassword() const { return oldPassword_; }
    void setOldPassword(std::optional<std::string> v) { oldPassword_ = std::move(v); }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<base::Time>& birthday() const { return birthday_; }
    // Passing an empty optional clears the birthday, after which birthdayString gives an empty
    // string.
    void setBirthday(std::optional<base::Time> birthday) { birthday_ = birthday; }
    int gender() const { return gender_; }
    void setGender(int gender) { gender_ = gender; }
    const std::optional<std::string>& location() const { return location_; }
    // Does not raise locationEdited_, so a location set through here does not count as typed by
    // the user.
    void setLocation(std::optional<std::string> v) { location_ = std::move(v); }
    int currentPopoverType() const { return currentPopoverType_; }
    // Returns a reference to the live list, not a copy. Don't hold iterators into it across code
    // that may rebuild the list.
    const std::vector<int>& tableFields() const { return tableFields_; }
    const std::vector<int>& extraTableFields() const { return extraTableFields_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<ui::Button>& saveButton() const { return saveButton_; }
    const std::shared_ptr<ui::Button>& addAvatarButton() const { return addAvatarButton_; }

    // Life cycle and layout.
    void viewDidLoad() override;
    void layoutPortrait() override;
    void layoutLandscape() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(unsigned fromOrientation) override;
    std::string trackPageTitle() const override;

    // Where a tablet's popover points, in the form's view.
    gfx::Rect popoverRect();
    void reloadTable();
    // Takes a field id, not a row number: updateTableField(6) means the birthday wherever its row
    // stands in the current mode.
    void updateTableField(int field);
    // The header flag: a signed-in user, or any mode but 2.
    bool hasHeaderSection() const;

    // Saving.
    void rightBarButtonTouched(const std::shared_ptr<ui::Control>& sender = nullptr) override;
    // The tap that ends editing takes every touch but those on the save button or the right bar
    // button's view.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer) override;
    void leftBarButtonTouched(const std::shared_ptr<ui::Control>& sender = nullptr) override;
    // The birthday and the picture are not parameters, so anything sent of them has to come from
    // the members. The strings are references and may alias members such as email_; copy them
    // before work that outlasts the call.
    void createProfileWithEmail(const std::optional<std::string>& email,
                                const std::optional<std::string>& password,
                                const std::optional<std::string>& name,
                                const std::optional<std::string>& location, int gender);
    void updateProfile();
    // All three arguments have the same type, so the compiler will not notice a swap. The new
    // password comes first, then the old one, then the repeat of the new one: ("new", "old",
    // "new").
    void changePassword(const std::optional<std::string>& password,
                        const std::optional<std::string>& withOldPassword,
                        const std::optional<std::string>& andConfirmation);
    // The new address comes first and the password second; both are optional strings, so swapped
    // arguments would still compile.
    void changeEmail(const std::optional<std::string>& email,
                     const std::optional<std::string>& withPassword);
    void startRegistration();
    void trackAuthWithType(const std::string& type,
                           const std::optional<base::Error>& error) override;

    // Inputs.
    void requestLocationNameWithLocation(const svc::Location& location);
    void locationDidUpdate();
    void showDatePickerFromRect(const gfx::Rect& rect);
    // The birthday in the current locale's medium date style, in UTC; empty without one.
    std::string birthdayString() const;
    std::string genderString() const;
    void switchGender();
    void showAvatar(const std::string& path);
    void fixAvatarButtonForced(bool forced);
    void onAvatarButton(const std::shared_ptr<ui::Control>& sender);
    void addPhotoPopoverControllerDidSelectItem(int type) override;
    void addAlbumPhoto();
    void addCameraPhoto();
    // The capture's completion: a picked picture, already 150 x 150.
    void imageLoaded(const std::shared_ptr<gfx::Image>& image);

    // Table.
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    // The count must agree with numberOfSectionsInTableView and with the rows
    // cellForRowAtIndexPath can supply, so all three have to read the same lists. If a list
    // changes, reload the table before it asks for rows again.
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& ip) override;
    // An empty optional gives no height at all, which is not the same answer as a height of 0.
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView,
                                                     int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView& tableView,
                                                     int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& ip) override;
    void valueDidChange(QVSRegisterViewCell& cell) override;

    // The date picker's Done and Cancel, and a tap outside the tablet's date popover.
    void datePickerViewController(const std::shared_ptr<QVSDatePickerViewController>& picker,
                                  base::Time didSelectDate) override;
    void willDismissDatePickerViewController(
        const std::shared_ptr<QVSDatePickerViewController>& picker) override;
    bool popoverControllerShouldDismissPopover(
        const std::shared_ptr<ui::PopoverController>& popover) override;

    // Hooks for a host's subclass; empty here.
    virtual void showLifestyleController() {}
    virtual void showRestrictionsController() {}
    virtual void showMeasurementSystemViewController() {}
    virtual void loadProfileValues() {}
    virtual void fillProfileValueForCell(const std::shared_ptr<QVSRegisterViewCell>& /*cell*/) {}
    virtual void saveUserProfile() {}

  private:
    // The fields follow the header section when there is one: mode 0 always gives 1, while mode 2
    // gives 0 with nobody signed in and 1 with a user. It is worked out on each call, so signing
    // in or out in mode 2 shifts the index and a stored section number goes stale.
    int fieldsSection() const { return hasHeaderSection() ? 1 : 0; }
    // The result is a bare pointer that can be null, so test it before reading, and don't keep it
    // past a change to the field lists.
    const std::vector<int>* fieldsOfSection(int section) const;
    void buildAvatarButton(const char* titleKey);
    void fillFromCurrentUser();
    void showUserAvatar();
    void layoutForOrientation(bool portrait);
    void qvsRegisterlayout();
    gfx::Rect qvsRegisterFrameForTable();
    void keyboardWillShow(const base::Notification& note);
    void keyboardWillHide(const base::Notification& note);
    // The frames the keyboard's coming and going give, animated over its duration by the two above.
    void moveAboveKeyboard(double keyboardHeight);
    void moveBelowKeyboard();
    void setSaving(bool on);
    void finishRegistration();
    void finishProfileSave();
    void pushForm(int mode);
    void dismissDatePicker();
    void startCapture(int sourceType);
    void setContainerKeyboardToBottom(bool on);

    // Neither this nor gender_ has a default value here, so a constructor must set both before
    // anything reads them.
    int editMode_;
    std::shared_ptr<gfx::Image> avatarImage_;
    std::shared_ptr<ui::Button> saveButton_;
    std::optional<std::string> email_, password_, confirmPassword_, oldPassword_, name_;
    std::optional<base::Time> birthday_;
    int gender_;
    std::optional<std::string> location_;
    int currentlySelectedCellTag_ = 0;
    std::vector<int> tableFields_;
    std::vector<int> extraTableFields_;
    bool imageUpdated_ = false;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<ui::Button> addAvatarButton_;
    // Empty until a start time is recorded, so test it before working out how long a registration
    // took.
    std::optional<base::Time> startRegistrationDate_;
    // Starts at 0, which is also kPopoverAddPhoto, so the value alone does not show that a popover
    // is open.
    int currentPopoverType_ = kPopoverAddPhoto;
    // A weak reference does not keep the sheet alive. Lock it and check the result for null before
    // each use.
    std::weak_ptr<ui::ActionSheet> actionSheet_;
    std::vector<std::vector<int>> registrationFields_;
    // The location row holds what the user typed: a late lookup leaves it alone.
    bool locationEdited_ = false;
    // The three subscriptions are declared last, and members are destroyed in reverse order, so
    // they go before the views and values above them. Keep them at the end, so that members a
    // handler may use outlive its subscription.
    base::Subscription locationObserver_;
    base::Subscription keyboardShowObserver_;
    base::Subscription keyboardHideObserver_;
};

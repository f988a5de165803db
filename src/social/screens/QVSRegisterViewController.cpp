/*
 * Runs an account form in five modes: registering, completing a Facebook login, editing the
 * profile, changing the password and changing the e-mail address. The mode selects a list of field
 * numbers, from which the table builds its rows, and the same number is the row's tag. Text rows
 * write to the form's optional members when their editing ends, while birthday and gender change
 * through taps on their rows. The save button sends those members to QVSUser or QVSAppManager, and
 * the completions either enable the button again or leave the form. The table, container and save
 * button are made in viewDidLoad, and layout and keyboard handling work on them afterwards.
 */
#include "social/screens/QVSRegisterViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Locale.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/TimeZone.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/svc/LocationServices.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Window.h"
#include "qv/QVNSDateAdditions.h"
#include "qv/QVUIImageAdditions.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSGeocoder.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSCaptureController.h"

namespace {

bool registerOnPad() {
    return ui::Device::current().isPad();
}

// Decides the layout as well as the picture. In these modes the phone's table gets a tall first
// header for the avatar button, and the tablet's table moves 140 points to the right to make room
// for it.
bool hasAvatar(int mode) {
    return mode == QVSRegisterViewController::kModeRegister ||
           mode == QVSRegisterViewController::kModeFacebook ||
           mode == QVSRegisterViewController::kModeEditProfile;
}

// Whole seconds from 1970 to the date, truncated to a 32-bit signed integer.
std::int32_t secondsSince1970(base::Time t) {
    // Truncation goes towards zero on both sides of 1970: 1.9 becomes 1 and -1.5 becomes -1. Dates
    // before 1970 are negative.
    return static_cast<std::int32_t>(std::trunc(t.seconds()));
}

void showMessage(const QVSViewController& form, const char* titleKey, const char* messageKey) {
    std::make_shared<ui::AlertView>(
        form.localizedStringWithKey(titleKey), form.localizedStringWithKey(messageKey), nullptr,
        form.localizedStringWithKey("_loc:ButtonOK"), std::vector<std::string>{})
        ->show();
}

// A missing password counts as too short, so callers may dereference the optional once this has
// returned false. The length is in UTF-16 units: "abcde" is refused, "abcdef" passes, and a
// character outside the basic plane counts as two.
bool passwordTooShort(const std::optional<std::string>& password) {
    return !password || base::text::utf16Length(*password) <= 5;
}

struct FieldLook {
    const char* captionKey;
    int style;
    bool disclosure;
    const char* outlet;  // the value field's name, for the terminal and tests
};

// Gives nothing for numbers outside 1 to 10. cellForRowAtIndexPath then skips the caption, outlet
// name and style from here and handles 11 to 15 in its own switch.
std::optional<FieldLook> lookOfField(int field) {
    using C = QVSRegisterViewCell;
    switch (field) {
        case 1:
            return FieldLook{"_loc:ProfileEmail", C::kStyleEmail, false, "emailField"};
        case 2:
            return FieldLook{"_loc:ProfilePassword", C::kStyleSecure, false, "passwordField"};
        case 3:
            return FieldLook{"_loc:ProfileConfirmPassword", C::kStyleSecure, false,
                             "confirmPasswordField"};
        case 4:
            return FieldLook{"_loc:ProfileOldPassword", C::kStyleSecure, false, "oldPasswordField"};
        case 5:
            return FieldLook{"_loc:ProfileName", C::kStyleText, false, "nameField"};
        case 6:
            return FieldLook{"_loc:ProfileBirthday", C::kStyleReadOnly, false, "birthdayField"};
        case 7:
            return FieldLook{"_loc:ProfileGender", C::kStyleReadOnly, false, "genderField"};
        case 8:
            return FieldLook{"_loc:ProfileLocation", C::kStyleText, false, "locationField"};
        case 9:
            return FieldLook{"_loc:ProfileChangeEmail", C::kStyleReadOnly, true,
                             "changeEmailField"};
        case 10:
            return FieldLook{"_loc:ProfileChangePassword", C::kStyleReadOnly, true,
                             "changePasswordField"};
        default:
            return std::nullopt;
    }
}

// Room between the save button and the keyboard in a sheet.
constexpr double kKeyboardGap = 10;

// Taking the duration from the notification keeps the form's movement in step with the keyboard's.
double registerKeyboardDuration(const base::Notification& note) {
    return note.userInfo[ui::Keyboard::kAnimationDurationUserInfoKey].doubleValue();
}

// The tablet frames suit the full screen; in a page sheet a frame that would overflow is
// centred across the sheet and cut to its size.
gfx::Rect fittedInto(gfx::Rect frame, gfx::Size area) {
    // A frame at x 139 with width 490 ends at 629. On a screen 768 wide it stays as it is; in a
    // sheet 540 wide it keeps its width and moves to x 25, half of the 50 points left over.
    if (frame.origin.x + frame.size.width > area.width) {
        frame.size.width = std::min(frame.size.width, area.width);
        frame.origin.x = std::floor((area.width - frame.size.width) / 2);
    }
    // The height is cut even when the width fits. The y origin is not taken into account, which
    // suits the frames of layoutForOrientation, as they start at 0.
    frame.size.height = std::min(frame.size.height, area.height);
    return frame;
}

}  // namespace

// Holds one field list per mode, indexed by the mode's number and kept in the order of the rows.
// The numbers are those of lookOfField: {4, 2, 3} shows the old password, the new one and its
// confirmation.
QVSRegisterViewController::QVSRegisterViewController(int mode)
    : editMode_(mode),
      gender_(QVSocialCustomization::customization()->defaultGender()),
      registrationFields_{{1, 2, 5, 6, 7, 8}, {5, 6, 7, 8}, {5, 6, 7, 8}, {4, 2, 3}, {1, 2}} {}

QVSRegisterViewController::~QVSRegisterViewController() = default;

// Ignores a mode out of range. The lists are read in viewDidLoad, both for the rows and for
// deciding whether to look up the location, so a change made later has no effect on the rows until
// reloadTable runs again.
void QVSRegisterViewController::setRegistrationFields(std::vector<int> fields, int forMode) {
    if (forMode < 0 || forMode >= kModeCount) return;
    registrationFields_[forMode] = std::move(fields);
}

// MARK: building

void QVSRegisterViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSLoginViewController::viewDidLoad();
    // shared_from_this needs a shared_ptr that already owns the form, which a constructor cannot
    // count on. The wiring is therefore done here.
    auto self = std::static_pointer_cast<QVSRegisterViewController>(shared_from_this());
    containerView_ = std::make_shared<ui::View>(contentView()->bounds());
    tableView_ =
        std::make_shared<ui::TableView>(containerView_->bounds(), ui::TableView::Style::Plain);
    tableView_->setDelegate(self);
    tableView_->setDataSource(self);
    tableView_->setRowHeight(kRowHeight);
    // The table keeps the row factory and the form owns the table, so the factory refers to the
    // form weakly. A strong capture would close a cycle and keep the form alive.
    auto delegateTo = base::bindWeak(self, [](QVSRegisterViewController& form,
                                              const std::shared_ptr<QVSRegisterViewCell>& cell) {
        cell->setDelegate(base::sharedFrom(&form));
    });
    tableView_->registerClass(kRowIdentifier, [delegateTo] {
        auto cell = std::make_shared<QVSRegisterViewCell>(ui::TableViewCell::Style::Default,
                                                          kRowIdentifier);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->textLabel()->setTextColor(gfx::Color::black());
        delegateTo(cell);
        return cell;
    });
    containerView_->addSubview(tableView_);
    contentView()->addSubview(containerView_);
    contentView()->setBackgroundColor(gfx::Color::white());

    const auto& registerFields = registrationFields_[kModeRegister];
    // The location is looked up just for a registration that shows the location field. Other
    // modes, and lists set without that field, ask for nothing.
    if (editMode_ == kModeRegister && std::find(registerFields.begin(), registerFields.end(),
                                                kFieldLocation) != registerFields.end()) {
        auto manager = QVSAppManager::manager();
        if (manager->location()) {
            requestLocationNameWithLocation(*manager->location());
        } else {
            // The observer is added before updateLocation is called, so that an update posted
            // straight away is not missed.
            locationObserver_ = base::NotificationCenter::defaultCenter().addObserver(
                kQVSLocationDidUpdate,
                base::bindWeak(this, [](QVSRegisterViewController& form,
                                        const base::Notification&) { form.locationDidUpdate(); }));
            manager->updateLocation();
        }
    }

    // Must exist before the mode switch below, whose cases give it other titles. The "Save" title
    // set here stays for kModeEditProfile, whose case sets none.
    saveButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kSaveButtonClass);
    saveButton_->setTitle(localizedStringWithKey("_loc:ButtonSave"), ui::ControlState::Normal);
    saveButton_->addTarget(
        self,
        base::bindWeak(this,
                       [](QVSRegisterViewController& form, const std::shared_ptr<ui::Control>& s) {
                           form.rightBarButtonTouched(s);
                       }),
        ui::ControlEvent::TouchUpInside);
    containerView_->addSubview(saveButton_);

    auto user = QVSUser::currentUser();
    switch (editMode_) {
        case kModeRegister:
            loadProfileValues();
            buildAvatarButton(kAddAvatarKey);
            // Setting the placeholder image does not cause an upload: saving also requires
            // imageUpdated_, which imageLoaded sets when the user supplies a picture.
            avatarImage_ = gfx::Image::named(kNoPhotoImage);
            containerView_->addSubview(addAvatarButton_);
            saveButton_->setTitle(localizedStringWithKey("_loc:ButtonCreateAccount"),
                                  ui::ControlState::Normal);
            setTitle(localizedStringWithKey("_loc:ProfileRegisterTitle"));
            break;
        case kModeFacebook:
            loadProfileValues();
            // The button has to be built before showUserAvatar, which writes to it directly when a
            // newly chosen picture is present.
            buildAvatarButton(kChangeAvatarKey);
            // On the phone viewForHeaderInSection puts the button into the table's first header,
            // so it joins the container on the tablet only.
            if (registerOnPad()) containerView_->addSubview(addAvatarButton_);
            saveButton_->setTitle(localizedStringWithKey("_loc:ButtonOK"),
                                  ui::ControlState::Normal);
            setTitle(localizedStringWithKey("_loc:ProfileLoginTitle"));
            addLeftBarButtonWithTitle(localizedStringWithKey("_loc:ButtonClose"), kBarButtonClass);
            fillFromCurrentUser();
            showUserAvatar();
            break;
        case kModeEditProfile:
            loadProfileValues();
            // Without a user there is no avatar button. hasHeaderSection returns false in the same
            // case, so the table has no header section for it either.
            if (user) {
                buildAvatarButton(kChangeAvatarKey);
                if (registerOnPad()) containerView_->addSubview(addAvatarButton_);
                fillFromCurrentUser();
                showUserAvatar();
            }
            setTitle(localizedStringWithKey("_loc:ProfileEditTitle"));
            break;
        case kModeChangePassword:
            saveButton_->setTitle(localizedStringWithKey("_loc:ButtonDone"),
                                  ui::ControlState::Normal);
            setTitle(localizedStringWithKey("_loc:ProfileChangePassword"));
            break;
        case kModeChangeEmail:
            saveButton_->setTitle(localizedStringWithKey("_loc:ButtonDone"),
                                  ui::ControlState::Normal);
            setTitle(localizedStringWithKey("_loc:ProfileChangeEmail"));
            break;
        default:
            break;
    }
    // Fills the field lists from which the table's data source methods answer. The first
    // reloadData in viewWillAppear then finds them ready.
    reloadTable();
}

// Builds the button without adding it to a view, as its place depends on the device. The title key
// tells whether a picture is to be added or changed.
void QVSRegisterViewController::buildAvatarButton(const char* titleKey) {
    addAvatarButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kAvatarButtonClass);
    addAvatarButton_->setTitle(localizedStringWithKey(titleKey), ui::ControlState::Normal);
    addAvatarButton_->setOutletName("addAvatarButton");
    addAvatarButton_->addTarget(shared_from_this(),
                                base::bindWeak(this, &QVSRegisterViewController::onAvatarButton),
                                ui::ControlEvent::TouchUpInside);
}

// Copies the stored user into the form's members, replacing what they held. Without a user the
// name is empty, the location is empty outside kModeEditProfile, and the gender is 0.
void QVSRegisterViewController::fillFromCurrentUser() {
    auto user = QVSUser::currentUser();
    name_ = user ? std::optional<std::string>(user.name()) : std::nullopt;
    location_ = user ? user.location() : std::nullopt;
    if (editMode_ == kModeEditProfile && !location_) location_ = std::string();
    // birthday_ is set in either case: a missing birthday counts as 0 seconds, which is 1 January
    // 1970 in UTC.
    double seconds = user ? std::trunc(user.birthday().value_or(0)) : 0;
    birthday_ = base::Time::fromSeconds(seconds);
    auto gender = user ? user.gender() : std::nullopt;
    // A missing or other letter gives 0, meaning no gender; genderString shows it as an empty
    // value.
    gender_ = gender == "M"   ? QVSocialCustomization::kGenderMale
              : gender == "F" ? QVSocialCustomization::kGenderFemale
                              : 0;
}

// Rebuilds just the lists; rows on screen follow when the table is reloaded. at() throws for a
// mode that has no list, so editMode_ must be a valid index.
void QVSRegisterViewController::reloadTable() {
    extraTableFields_.clear();
    tableFields_ = registrationFields_.at(editMode_);
    if (editMode_ != kModeEditProfile) return;
    // With a list of {5, 6, 7, 8}, the tablet keeps four rows and puts the two change rows in a
    // section of their own, while the phone appends them and shows six rows in one section.
    if (registerOnPad()) {
        extraTableFields_ = {kFieldChangeEmail, kFieldChangePassword};
    } else {
        tableFields_.push_back(kFieldChangeEmail);
        tableFields_.push_back(kFieldChangePassword);
    }
}

// When true, section 0 is a header without rows and the fields move to section 1. The methods that
// count, fill and size sections all ask here, so they agree on the numbering.
bool QVSRegisterViewController::hasHeaderSection() const {
    return editMode_ != kModeEditProfile || static_cast<bool>(QVSUser::currentUser());
}

// MARK: layout

void QVSRegisterViewController::layoutPortrait() {
    QVSLoginViewController::layoutPortrait();
    layoutForOrientation(true);
}

void QVSRegisterViewController::layoutLandscape() {
    QVSLoginViewController::layoutLandscape();
    layoutForOrientation(false);
}

void QVSRegisterViewController::layoutForOrientation(bool portrait) {
    // The container is made in viewDidLoad after the base class's own viewDidLoad, so a layout
    // call before that point has nothing to place.
    if (!containerView_) return;
    bool wideForm = editMode_ == kModeRegister || editMode_ == kModeFacebook;
    double V = view()->bounds().size.height;
    double S = saveButton_->frame().size.height;
    if (registerOnPad()) {
        gfx::Rect frame;
        if (portrait)
            frame = wideForm ? gfx::Rect{{139, 0}, {490, 700}} : gfx::Rect{{83, 0}, {446, V}};
        else
            frame = wideForm ? gfx::Rect{{289, 0}, {446, 540}} : gfx::Rect{{229, 0}, {446, V}};
        containerView_->setFrame(fittedInto(frame, contentView()->bounds().size));
        auto size = containerView_->frame().size;
        auto save = saveButton_->frame();
        // Leaves 100 points below the button in portrait and 40 in landscape. With a container
        // height of 700 and a button of 60, y is 540 in portrait. moveBelowKeyboard uses the same
        // margins to return the button here, so change both together.
        save.origin.y = size.height - S - (portrait ? 100 : 40);
        save.size.width = size.width;
        saveButton_->setFrame(save);
    } else {
        containerView_->setFrame(contentView()->bounds());
        auto size = containerView_->frame().size;
        // In portrait the button takes the bottom 60 points, and qvsRegisterFrameForTable
        // subtracts that same height from the room for the table.
        if (portrait) saveButton_->setFrame({{0, size.height - 60}, {size.width, 60}});
    }
    // Comes last because the table's frame is derived from the container and the save button
    // placed above.
    qvsRegisterlayout();
}

void QVSRegisterViewController::qvsRegisterlayout() {
    contentView()->addSubview(containerView_);
    tableView_->setFrame(qvsRegisterFrameForTable());
    auto size = saveButton_->frame().size;
    saveButton_->titleLabel()->setFrame({{0, 0}, size});
    saveButton_->titleLabel()->setHidden(false);
}

// Computes the table's frame in the container's coordinates from the current frames of the
// container and save button, so those must be set first. On the tablet it also moves the avatar
// button to the left column, keeping its size.
gfx::Rect QVSRegisterViewController::qvsRegisterFrameForTable() {
    auto size = containerView_->frame().size;
    double S = saveButton_->frame().size.height;
    if (!registerOnPad()) {
        // A form taller than its room ends on a whole row above the save button; the rest
        // scrolls into view.
        return {{0, 0}, {size.width, tableView_->heightEndingOnWholeRow(size.height - S)}};
    }
    if (hasAvatar(editMode_)) {
        if (addAvatarButton_) {
            auto f = addAvatarButton_->frame();
            addAvatarButton_->setFrame({{0, 40}, f.size});
        }
        // Within a sheet the table stops at the sheet's bottom edge.
        const double room = contentView()->bounds().size.height - containerView_->frame().origin.y;
        // The 140 points at the left belong to the avatar button. The height leaves room for the
        // 11 points above the table: with 620 points of room and a container of 620, it becomes
        // 609 and ends at the edge.
        return {{140, 11}, {size.width - 140, std::min(size.height, room - 11)}};
    }
    return {{0, 19}, {size.width, size.height - S}};
}

// The container is the parent of the navigation controller, or of the form itself when there is
// none. If the parent is of another type, or missing, nothing happens. viewWillAppear passes false
// and viewWillDisappear true, so the setting spans the time the form is shown.
void QVSRegisterViewController::setContainerKeyboardToBottom(bool on) {
    std::shared_ptr<ui::ViewController> host = navigationController();
    if (!host) host = shared_from_this();
    if (auto container =
            std::dynamic_pointer_cast<QVSContainerController>(host->parentViewController()))
        container->setKeyboardToBottom(on);
}

void QVSRegisterViewController::viewWillAppear(bool animated) {
    QVSLoginViewController::viewWillAppear(animated);
    setContainerKeyboardToBottom(false);
    // Reads the rows again from the members at each appearance, for example on return from a form
    // opened by pushForm.
    tableView_->reloadData();
    auto& center = base::NotificationCenter::defaultCenter();
    // The two keyboard observers last from here to viewWillDisappear, so that a keyboard raised
    // for another screen does not move this form's views.
    keyboardShowObserver_ =
        center.addObserver(ui::Keyboard::kWillShowNotification,
                           base::bindWeak(this, &QVSRegisterViewController::keyboardWillShow));
    keyboardHideObserver_ =
        center.addObserver(ui::Keyboard::kWillHideNotification,
                           base::bindWeak(this, &QVSRegisterViewController::keyboardWillHide));
}

void QVSRegisterViewController::viewDidAppear(bool animated) {
    QVSLoginViewController::viewDidAppear(animated);
    // Happens at each appearance in this mode, so the time reported at the end counts from the
    // latest one.
    if (editMode_ == kModeRegister) startRegistration();
}

void QVSRegisterViewController::viewWillDisappear(bool animated) {
    QVSLoginViewController::viewWillDisappear(animated);
    setContainerKeyboardToBottom(true);
    keyboardShowObserver_ = {};
    keyboardHideObserver_ = {};
}

// Refuses touches on the save button and on the right bar button's view, or on anything inside
// them, so the recognizer does not take a tap meant for a button. Other touches, and those that
// hit no view, are accepted.
bool QVSRegisterViewController::gestureRecognizerShouldReceiveTouch(
    ui::GestureRecognizer& recognizer) {
    auto attached = recognizer.view();
    auto touched =
        attached ? attached->hitTest(recognizer.locationInView(attached.get())) : nullptr;
    if (!touched) return true;
    auto right = navigationItem()->rightBarButtonItem();
    auto barView = right ? right->customView() : nullptr;
    // Either entry may be null, for instance when the bar item has no custom view; the loop skips
    // such entries.
    const std::shared_ptr<ui::View> spared[] = {saveButton_, barView};
    for (const auto& view : spared)
        if (view && touched->isDescendantOfView(view.get())) return false;
    return true;
}

void QVSRegisterViewController::keyboardWillShow(const base::Notification& note) {
    const auto& info = note.userInfo;
    // Just the height of this frame is used. It is converted from the window's coordinates because
    // the form measures in those of its own view.
    auto begin = ui::Keyboard::rectFromUserInfo(info[ui::Keyboard::kFrameBeginUserInfoKey]);
    if (auto window = view()->window()) begin = view()->convertRectFromView(begin, window.get());
    const double keyboardHeight = begin.size.height;
    ui::View::animate(registerKeyboardDuration(note),
                      [this, keyboardHeight] { moveAboveKeyboard(keyboardHeight); });
}

// On the phone just the table shrinks: a container of 504 and a keyboard of 216 leave it 288
// points. On the tablet the save button moves up first, and the table is then cut to end above it.
void QVSRegisterViewController::moveAboveKeyboard(double keyboardHeight) {
    auto table = tableView_->frame();
    if (!registerOnPad()) {
        table.size.height = containerView_->frame().size.height - keyboardHeight;
        tableView_->setFrame(table);
        return;
    }
    // The screen's bounds turn with the device: its height is the base in both orientations.
    auto screen = ui::Device::current().screenBounds().size;
    bool portrait =
        QVSContainerController::isPortrait(QVSContainerController::currentOrientation());
    // Landscape profile editing uses the smaller margin of 20 points; the other cases use 100.
    double margin = !portrait && editMode_ == kModeEditProfile ? 20 : 100;
    auto save = saveButton_->frame();
    // With a screen height of 1024, a keyboard of 264, a button of 60 and a margin of 100, y is
    // 600.
    save.origin.y = screen.height - keyboardHeight - save.size.height - margin;
    // In a sheet the form does not reach the screen's bottom: keep above the keyboard's top.
    if (auto window = containerView_->window()) {
        const double keyboardTop =
            containerView_->convertPointFromView({0, screen.height - keyboardHeight}, window.get())
                .y;
        // Takes the higher of the two positions. If the keyboard's top lies at 640 in the
        // container, 640 - 60 - 10 gives 570, which wins over 600.
        save.origin.y = std::min(save.origin.y, keyboardTop - save.size.height - kKeyboardGap);
    }
    saveButton_->setFrame(save);
    // Ends the table 5 points above the button. A button at 600 and a table starting at 11 give a
    // height of 584.
    table.size.height = (save.origin.y - 5) - table.origin.y;
    tableView_->setFrame(table);
}

void QVSRegisterViewController::keyboardWillHide(const base::Notification& note) {
    ui::View::animate(registerKeyboardDuration(note), [this] { moveBelowKeyboard(); });
}

// Undoes moveAboveKeyboard by computing the resting places again rather than remembering them, so
// a rotation while the keyboard was up does no harm. On the phone the button never moved and just
// the table is restored.
void QVSRegisterViewController::moveBelowKeyboard() {
    if (registerOnPad()) {
        bool portrait =
            QVSContainerController::isPortrait(QVSContainerController::currentOrientation());
        auto save = saveButton_->frame();
        save.origin.y =
            containerView_->frame().size.height - save.size.height - (portrait ? 100 : 40);
        saveButton_->setFrame(save);
    }
    tableView_->setFrame(qvsRegisterFrameForTable());
}

void QVSRegisterViewController::didRotateFromInterfaceOrientation(unsigned) {
    // Presents an open popover again at its new anchor, since the views it points to have moved
    // with the rotation. On the phone, or with no popover, there is nothing to do.
    if (!registerOnPad() || !defaultPopover() || !hasAvatar(editMode_)) return;
    defaultPopover()->presentPopoverFromRect(popoverRect(), view(), true);
}

// Chooses the anchor by currentPopoverType_, so that member must be set before this is called. Any
// type other than the date picker points to the avatar button, and without such a button the
// result is an empty rectangle.
gfx::Rect QVSRegisterViewController::popoverRect() {
    if (currentPopoverType_ != kPopoverDatePicker) {
        if (!addAvatarButton_) return {};
        auto rect = addAvatarButton_->convertRectToView(addAvatarButton_->bounds(), view().get());
        // Moving the top up by 200 and adding 170 to the height puts the bottom edge 30 points
        // above the button's. A button from 240 to 390 gives an anchor from 40 to 360.
        rect.origin.y -= 200;
        rect.size.height += 170;
        return rect;
    }
    gfx::Rect rect;
    auto it = std::find(tableFields_.begin(), tableFields_.end(), kFieldBirthday);
    if (it != tableFields_.end()) {
        auto cell = tableView_->cellForRowAtIndexPath(
            ui::IndexPath::forRow(int(it - tableFields_.begin()), fieldsSection()));
        if (cell) rect = cell->frame();
    }
    rect.origin.x += tableView_->frame().origin.x + containerView_->frame().origin.x;
    return rect;
}

// MARK: table

const std::vector<int>* QVSRegisterViewController::fieldsOfSection(int section) const {
    bool header = hasHeaderSection();
    if (header && section == 0) return nullptr;
    return section == (header ? 1 : 0) ? &tableFields_ : &extraTableFields_;
}

int QVSRegisterViewController::numberOfSectionsInTableView(ui::TableView&) {
    bool header = hasHeaderSection();
    if (!extraTableFields_.empty()) return header ? 3 : 2;
    return header ? 2 : 1;
}

int QVSRegisterViewController::numberOfRowsInSection(ui::TableView&, int section) {
    const auto* fields = fieldsOfSection(section);
    return fields ? int(fields->size()) : 0;
}

// Fills a row from the form's members by its field number. A section without fields or a row out
// of range gives null.
std::shared_ptr<ui::TableViewCell> QVSRegisterViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& ip) {
    const auto* fields = fieldsOfSection(ip.section);
    if (!fields || ip.row < 0 || ip.row >= int(fields->size())) return nullptr;
    auto cell = std::dynamic_pointer_cast<QVSRegisterViewCell>(
        tableView.dequeueReusableCellWithIdentifier(kRowIdentifier, ip));
    if (!cell) return nullptr;
    int field = (*fields)[ip.row];
    // Rows are reused, so the value and accessory left by an earlier field are cleared before the
    // new field's are set.
    cell->setValue("");
    cell->setAccessoryType(ui::TableViewCell::Accessory::None);
    // The tag links the row to its field: valueDidChange uses it to choose the member to write,
    // and didSelectRowAtIndexPath to choose the action.
    cell->setTag(field);
    if (auto look = lookOfField(field)) {
        cell->setCaption(localizedStringWithKey(look->captionKey));
        cell->editField()->setOutletName(look->outlet);
        cell->setCellStyle(look->style);
        if (look->disclosure)
            cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
    }
    switch (field) {
        case kFieldEmail:
            cell->setValue(email_.value_or(""));
            break;
        case kFieldPassword:
            cell->setValue(password_.value_or(""));
            break;
        case kFieldConfirmPassword:
            cell->setValue(confirmPassword_.value_or(""));
            break;
        case kFieldOldPassword:
            cell->setValue(oldPassword_.value_or(""));
            break;
        case kFieldName:
            cell->setValue(name_.value_or(""));
            break;
        case kFieldBirthday:
            cell->setValue(birthdayString());
            break;
        case kFieldGender:
            cell->setValue(genderString());
            break;
        case kFieldLocation:
            cell->setValue(location_.value_or(""));
            break;
        case 11:
        case 12:
            // The style is set first here, so fillProfileValueForCell can still change it.
            cell->setCellStyle(QVSRegisterViewCell::kStyleNumbers);
            fillProfileValueForCell(cell);
            break;
        case 13:
        case 14:
        case 15:
            // In this group the value is filled in first, so the read-only style and the arrow
            // hold whatever fillProfileValueForCell has set.
            fillProfileValueForCell(cell);
            cell->setCellStyle(QVSRegisterViewCell::kStyleReadOnly);
            cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
            break;
        default:
            break;
    }
    return cell;
}

std::optional<double> QVSRegisterViewController::heightForHeaderInSection(ui::TableView& tableView,
                                                                          int section) {
    bool header = hasHeaderSection();
    // The condition matches the one in viewForHeaderInSection, so the tall header and the button
    // that fills it appear together.
    if (header && section == 0 && hasAvatar(editMode_) && !registerOnPad())
        return kPhoneHeaderHeight;
    // The extra fields' section exists on the tablet while a profile is edited. Its header is one
    // row high and separates those rows from the profile fields.
    if (section == (header ? 2 : 1) && editMode_ == kModeEditProfile && registerOnPad())
        return tableView.rowHeight();
    return 0.0;
}

std::optional<double> QVSRegisterViewController::heightForFooterInSection(ui::TableView&, int) {
    // One device pixel: 0.5 points at scale 2. On the phone viewForFooterInSection colours it
    // grey, which draws a thin line under the section; on the tablet it is clear.
    return 1 / ui::Device::current().scale();
}

std::shared_ptr<ui::View> QVSRegisterViewController::viewForHeaderInSection(ui::TableView&,
                                                                            int section) {
    auto header = std::make_shared<ui::View>();
    if (!(hasHeaderSection() && section == 0 && hasAvatar(editMode_) && !registerOnPad()) ||
        !addAvatarButton_)
        return header;
    header->setFrame({{0, 0}, {200, kPhoneHeaderHeight}});
    // Each call makes a new header while there is a single avatar button, so the button is taken
    // out of its former parent first.
    addAvatarButton_->removeFromSuperview();
    auto size = addAvatarButton_->frame().size;
    // Centres the button in the provisional width of 200: a button 120.5 wide counts as 120 and
    // lands at x 40. The flexible left and right margins keep it centred when the table widens the
    // header.
    addAvatarButton_->setFrame({{(200 - std::trunc(size.width)) * 0.5, 30}, size});
    addAvatarButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                          ui::Autoresizing::FlexibleRightMargin |
                                          ui::Autoresizing::FlexibleBottomMargin);
    header->addSubview(addAvatarButton_);
    return header;
}

std::shared_ptr<ui::View> QVSRegisterViewController::viewForFooterInSection(ui::TableView&, int) {
    auto footer = std::make_shared<ui::View>();
    footer->setBackgroundColor(registerOnPad() ? gfx::Color::clear()
                                               : gfx::Color::whiteLevel(0.8, 1));
    return footer;
}

// Text fields have no case here, as they are edited in the row itself. The rows that act on a tap
// have a read-only style, which disables their value field.
void QVSRegisterViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                        const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<QVSRegisterViewCell>(tableView.cellForRowAtIndexPath(ip));
    if (!cell) return;
    currentlySelectedCellTag_ = cell->tag();
    auto rect = tableView.rectForRowAtIndexPath(ip);
    switch (cell->tag()) {
        case kFieldBirthday:
            onTap();
            // The rectangle is converted to the content view's coordinates because the tablet's
            // popover is presented from that view.
            showDatePickerFromRect(tableView.convertRectToView(rect, contentView().get()));
            break;
        case kFieldGender:
            onTap();
            switchGender();
            break;
        case kFieldChangeEmail:
            onTap();
            pushForm(kModeChangeEmail);
            break;
        case kFieldChangePassword:
            onTap();
            pushForm(kModeChangePassword);
            break;
        case 13:
            onTap();
            showLifestyleController();
            break;
        case 14:
            onTap();
            showMeasurementSystemViewController();
            break;
        case 15:
            onTap();
            showRestrictionsController();
            break;
        default:
            break;
    }
    tableView.deselectRowAtIndexPath(ip, false);
}

// The customization object supplies the form and may return none, in which case nothing opens. The
// new form gets this form's delegate, so both report to the same one.
void QVSRegisterViewController::pushForm(int mode) {
    auto form = QVSocialCustomization::customization()->registerViewControllerWithMode(mode);
    if (!form) return;
    form->setDelegate(delegate());
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

// Receives a text row's value when its editing ends, so a member does not yet hold text that is
// still being typed. A field that was edited and left blank gives an empty string, not an empty
// optional.
void QVSRegisterViewController::valueDidChange(QVSRegisterViewCell& cell) {
    const std::string& value = cell.value();
    switch (cell.tag()) {
        case kFieldEmail:
            email_ = value;
            break;
        case kFieldPassword:
            password_ = value;
            break;
        case kFieldConfirmPassword:
            confirmPassword_ = value;
            break;
        case kFieldOldPassword:
            oldPassword_ = value;
            break;
        case kFieldName:
            name_ = value;
            break;
        case kFieldLocation:
            location_ = value;
            // Set even if the text is unchanged: once the user has been in the field, a later
            // location lookup no longer overwrites it.
            locationEdited_ = true;
            break;
        default:
            break;
    }
}

// Redraws the row of one field from its member, so the member must be changed first. Before
// viewDidLoad there is no table and the call does nothing.
void QVSRegisterViewController::updateTableField(int field) {
    if (!tableView_) return;
    int section = fieldsSection();
    // The table may not have loaded its rows yet, for example when a location lookup answers
    // early. Limiting the loop to the rows it has avoids reloading one it does not know.
    int shown = tableView_->numberOfRowsInSection(section);
    for (int i = 0; i < int(tableFields_.size()) && i < shown; ++i) {
        if (tableFields_[i] == field)
            tableView_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(i, section)},
                                               ui::TableViewRowAnimation::None);
    }
}

std::string QVSRegisterViewController::genderString() const {
    if (gender_ == QVSocialCustomization::kGenderMale)
        return localizedStringWithKey("_loc:ProfileGenderMale");
    if (gender_ == QVSocialCustomization::kGenderFemale)
        return localizedStringWithKey("_loc:ProfileGenderFemale");
    return {};
}

// Taps alternate between female and male. A gender of 0 goes to the customization's default first,
// and the alternation starts from there.
void QVSRegisterViewController::switchGender() {
    if (gender_ == QVSocialCustomization::kGenderFemale)
        gender_ = QVSocialCustomization::kGenderMale;
    else if (gender_ == QVSocialCustomization::kGenderMale)
        gender_ = QVSocialCustomization::kGenderFemale;
    else
        gender_ = QVSocialCustomization::customization()->defaultGender();
    updateTableField(kFieldGender);
}

// MARK: birthday

std::string QVSRegisterViewController::birthdayString() const {
    // Formats in UTC, so 0 seconds reads as 1 January 1970 on each device. In local time west of
    // Greenwich it would read as 31 December 1969.
    if (!birthday_) return {};
    auto locale = base::Locale::current();
    base::DateFormatter formatter(base::DateFormatter::mediumDatePattern(locale), locale,
                                  base::TimeZone::utc());
    return formatter.format(*birthday_);
}

void QVSRegisterViewController::showDatePickerFromRect(const gfx::Rect& rect) {
    BASE_DCHECK_MAIN_THREAD();
    // Must be set before any call to popoverRect, so that a rotation anchors the popover to the
    // birthday row and not to the avatar button.
    currentPopoverType_ = kPopoverDatePicker;
    auto picker = std::make_shared<QVSDatePickerViewController>();
    picker->setTitle(localizedStringWithKey("_loc:ProfileBirthday"));
    picker->picker()->setDatePickerMode(ui::DatePicker::Mode::Date);
    // Without a birthday the picker opens at the current date. The member stays empty until a date
    // is taken from the picker.
    picker->picker()->setDate(birthday_.value_or(base::Clock::current()->now()));
    picker->setDelegate(std::static_pointer_cast<QVSRegisterViewController>(shared_from_this()));
    // The rectangle matters just to the tablet's popover; the phone ignores it and presents the
    // picker modally in its own navigation controller.
    if (registerOnPad()) {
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
    if (presentedViewController()) {
        dismissViewControllerAnimated(true);
        return;
    }
    hideDefaultPopoverAnimated(true);
}

void QVSRegisterViewController::datePickerViewController(
    const std::shared_ptr<QVSDatePickerViewController>&, base::Time didSelectDate) {
    // The member is set before the row is reloaded, since the reload builds the text from it.
    birthday_ = didSelectDate;
    updateTableField(kFieldBirthday);
    dismissDatePicker();
}

void QVSRegisterViewController::willDismissDatePickerViewController(
    const std::shared_ptr<QVSDatePickerViewController>&) {
    dismissDatePicker();
}

// Closing the date popover by touching outside it takes the date shown, just as Done does. The
// photo popover fails the cast and closes without a change.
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

// MARK: location

void QVSRegisterViewController::locationDidUpdate() {
    if (auto location = QVSAppManager::manager()->location())
        requestLocationNameWithLocation(*location);
}

void QVSRegisterViewController::requestLocationNameWithLocation(const svc::Location& location) {
    // The answer may come after the form has been closed, so the callback refers to it weakly.
    QVSGeocoder::geocoder()->requestGeocodeWithLocation(
        location,
        base::bindWeak(this,
                       [](QVSRegisterViewController& form, const std::optional<std::string>&,
                          const std::optional<std::string>& name, const std::optional<std::string>&,
                          const std::optional<std::string>&, const std::optional<base::Error>&) {
                           // What the user typed wins over a lookup that ends later.
                           if (form.locationEdited_) return;
                           form.location_ = name;
                           form.updateTableField(kFieldLocation);
                       }));
}

// MARK: avatar

void QVSRegisterViewController::showUserAvatar() {
    if (avatarImage_ && imageUpdated_) {
        addAvatarButton_->setImage(
            QVUIImageAdditions::resizeToSize(*avatarImage_, {kAvatarSide, kAvatarSide}),
            ui::ControlState::Normal);
        fixAvatarButtonForced(true);
        return;
    }
    auto user = QVSUser::currentUser();
    if (!user) return;
    if (auto path = user.localPicturePath()) {
        showAvatar(*path);
        return;
    }
    user.loadPictureWithCompletion(base::bindWeak(
        this, [](QVSRegisterViewController& form, const std::optional<base::Error>& e) {
            if (e) return;
            auto path = QVSUser::currentUser().localPicturePath();
            if (path && !path->empty()) form.showAvatar(*path);
        }));
}

void QVSRegisterViewController::showAvatar(const std::string& path) {
    // The cache names files by hash: the placeholder is known by the picture's address.
    auto user = QVSUser::currentUser();
    bool placeholder =
        QVSUser::isPlaceholderPictureUrl(path) || (user && user.hasPlaceholderPicture());
    if (placeholder) {
        avatarImage_ = gfx::Image::named(kNoPhotoImage);
        if (addAvatarButton_)
            addAvatarButton_->setTitle(localizedStringWithKey(kAddAvatarKey),
                                       ui::ControlState::Normal);
        return;
    }
    // imageUpdated_ is not set here, so a stored picture that is merely displayed is not uploaded
    // again on saving.
    avatarImage_ = gfx::Image::fromFile(path);
    fixAvatarButtonForced(false);
}

// Fits the avatar into the button above its title. Without a picture on the button, and unless
// forced, the image is shown as it is and shrunk just when too large; otherwise it is resized and
// rounded. Does nothing without a button or an image.
void QVSRegisterViewController::fixAvatarButtonForced(bool forced) {
    if (!addAvatarButton_ || !avatarImage_) return;
    auto current = addAvatarButton_->imageForState(ui::ControlState::Normal);
    // The picture and the title under it share the button's height, 6 points apart.
    const auto title = addAvatarButton_->currentTitle();
    const gfx::Size titleSize =
        title.empty() ? gfx::Size{} : gfx::measure(title, addAvatarButton_->titleLabel()->font());
    const auto button = addAvatarButton_->bounds().size;
    // The largest square over the title. For a button of 120 by 150 and a title 17.2 high, 18 + 6
    // points go to the title, leaving 126, so the width of 120 decides. Without a title the full
    // height counts.
    const double side = std::min(
        button.width, button.height - (title.empty() ? 0 : std::ceil(titleSize.height) + 6));
    if (!current && !forced) {
        const auto size = avatarImage_->size();
        auto fitted = size.width > side || size.height > side
                          ? QVUIImageAdditions::resizeToSize(*avatarImage_, {side, side})
                          : nullptr;
        // Falls back to the original image both when it is small enough and when resizing gives
        // nothing.
        addAvatarButton_->setImage(fitted ? fitted : avatarImage_, ui::ControlState::Normal);
    } else {
        // Keeps the size of the picture already on the button, or kAvatarSide when there is none,
        // with each side capped by the room just computed.
        gfx::Size size = current ? current->size() : gfx::Size{kAvatarSide, kAvatarSide};
        size = {std::min(size.width, side), std::min(size.height, side)};
        auto fitted = QVUIImageAdditions::resizeToSize(*avatarImage_, size);
        if (fitted)
            addAvatarButton_->setImage(QVUIImageAdditions::roundedImage(*fitted),
                                       ui::ControlState::Normal);
    }
    // The title under the picture, both in the middle.
    auto imageSize = addAvatarButton_->imageRect().size;
    const double titleWidth = std::min(titleSize.width, button.width);
    // A button places the picture and the title side by side. These insets pull the title left by
    // the picture's width and down by its height plus 6, and the next ones push the picture up and
    // right by the title's size.
    addAvatarButton_->setTitleEdgeInsets(
        gfx::EdgeInsets{0, -imageSize.width, -(imageSize.height + 6), 0});
    addAvatarButton_->setImageEdgeInsets(
        gfx::EdgeInsets{-(titleSize.height + 6), 0, 0, -titleWidth});
}

void QVSRegisterViewController::onAvatarButton(const std::shared_ptr<ui::Control>&) {
    if (registerOnPad()) {
        auto content = QVSocialCustomization::customization()->addPhotoPopover();
        if (!content) return;
        content->setDelegate(
            std::static_pointer_cast<QVSRegisterViewController>(shared_from_this()));
        auto popover = defaultPopoverWithContentController(content);
        // Set before popoverRect is called, as a type left over from the date picker would anchor
        // this popover to the birthday row.
        currentPopoverType_ = kPopoverAddPhoto;
        popover->presentPopoverFromRect(popoverRect(), view(), true);
        return;
    }
    currentPopoverType_ = kPopoverPhotoSource;
    startCapture(-1);
}

void QVSRegisterViewController::addPhotoPopoverControllerDidSelectItem(int type) {
    if (type == QVSAddPhotoPopoverControllerDelegate::kItemAlbums) addAlbumPhoto();
    if (type == QVSAddPhotoPopoverControllerDelegate::kItemCamera) addCameraPhoto();
}

void QVSRegisterViewController::addAlbumPhoto() {
    // The popover with the choice is closed before the capture starts, since on the tablet the
    // capture gets a popover rectangle of its own.
    hideDefaultPopoverAnimated(true);
    currentPopoverType_ = kPopoverPhotoSource;
    startCapture(0);
}

void QVSRegisterViewController::addCameraPhoto() {
    hideDefaultPopoverAnimated(true);
    startCapture(1);
}

// Source -1: let the user choose (the phone's sheet); 0 the photo library; 1 the camera.
void QVSRegisterViewController::startCapture(int sourceType) {
    auto completion =
        base::bindWeak(this, [](QVSRegisterViewController& form,
                                std::shared_ptr<gfx::Image> image) { form.imageLoaded(image); });
    const gfx::Size size{kAvatarCaptureSide, kAvatarCaptureSide};
    if (sourceType < 0) {
        // The phone passes an empty rectangle here, whereas a capture from a given source below
        // gets its anchor from popoverRect.
        actionSheet_ = QVSCaptureController::captureImageFromController(
            shared_from_this(), size, false, gfx::Rect{}, std::move(completion));
        return;
    }
    auto capture = QVSCaptureController::captureControllerWithPresentingController(
        shared_from_this(), size, std::move(completion));
    // The anchor has to be known before the capture is started on the next line.
    capture->setPopoverRect(popoverRect());
    capture->captureImageWithSourceType(sourceType == 1
                                            ? QVSCaptureController::SourceType::Camera
                                            : QVSCaptureController::SourceType::PhotoLibrary);
}

void QVSRegisterViewController::imageLoaded(const std::shared_ptr<gfx::Image>& image) {
    // No image means there is nothing to take over: the former picture stays, and so does the mark
    // that says whether to upload it.
    if (!image) return;
    imageUpdated_ = true;
    avatarImage_ = image;
    if (addAvatarButton_) {
        if (addAvatarButton_->imageForState(ui::ControlState::Normal)) {
            // The image set here gives fixAvatarButtonForced the size to start from: with 600 by
            // 600 and room for 120, the result is 120 by 120. The title is changed before that
            // call too, because the room depends on the title's height.
            addAvatarButton_->setImage(QVUIImageAdditions::resizeToSize(*image, image->size()),
                                       ui::ControlState::Normal);
            addAvatarButton_->setTitle(localizedStringWithKey(kChangeAvatarKey),
                                       ui::ControlState::Normal);
        } else {
            addAvatarButton_->setImage(image, ui::ControlState::Normal);
        }
    }
    fixAvatarButtonForced(true);
}

// MARK: saving

std::string QVSRegisterViewController::trackPageTitle() const {
    switch (editMode_) {
        case kModeRegister:
            return "Account register";
        case kModeFacebook:
            return "Account register fb";
        case kModeEditProfile:
            return "Edit Profile";
        case kModeChangePassword:
            return "Change Password";
        case kModeChangeEmail:
            return "Change Email";
        default:
            return {};
    }
}

void QVSRegisterViewController::setSaving(bool on) {
    if (!loader()) return;
    if (on)
        loader()->startAnimating();
    else
        loader()->stopAnimating();
}

void QVSRegisterViewController::rightBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    BASE_DCHECK_MAIN_THREAD();
    onTap();
    // Disabled until the request has ended, so a second tap cannot send it twice. Each failure
    // path below enables it again; a new early return after an error must do so too.
    saveButton_->setEnabled(false);
    switch (editMode_) {
        case kModeRegister:
            createProfileWithEmail(email_, password_, name_, location_, gender_);
            break;
        case kModeFacebook:
        case kModeEditProfile:
            updateProfile();
            break;
        case kModeChangePassword:
            changePassword(password_, oldPassword_, confirmPassword_);
            break;
        case kModeChangeEmail:
            changeEmail(email_, password_);
            break;
        default:
            break;
    }
}

void QVSRegisterViewController::createProfileWithEmail(const std::optional<std::string>& email,
                                                       const std::optional<std::string>& password,
                                                       const std::optional<std::string>& name,
                                                       const std::optional<std::string>& location,
                                                       int gender) {
    // Checks the password first and the name second, and shows one message at a time. The e-mail
    // address is not checked on the form; a missing one goes out as an empty string.
    if (passwordTooShort(password)) {
        showMessage(*this, "_loc:AlertTitleError", "_loc:AlertMessagePasswordTooShort");
        saveButton_->setEnabled(true);
        return;
    }
    if (!name || name->empty()) {
        showMessage(*this, "_loc:AlertTitleError", "_loc:AlertMessageNameEmpty");
        saveButton_->setEnabled(true);
        return;
    }
    setSaving(true);
    // Stays empty when no birthday was picked, so that no date is sent as if it were one.
    std::optional<double> birthday;
    if (birthday_) birthday = double(secondsSince1970(*birthday_));
    // Unlike the weak callbacks elsewhere, this one holds the form strongly, so the form lives
    // until the answer arrives and can still finish the login.
    auto self = std::static_pointer_cast<QVSRegisterViewController>(shared_from_this());
    QVSAppManager::manager()->registerUserWithEmail(
        email.value_or(""), *password, *name, gender, location.value_or(""), birthday,
        [self](const std::optional<base::Error>& error) {
            if (error) {
                self->setSaving(false);
                self->saveButton_->setEnabled(true);
                QVSAppManager::manager()->proccessNetworkError(*error, true);
            } else if (self->avatarImage_ && self->imageUpdated_) {
                auto jpeg = self->avatarImage_->jpegData(kJpegQuality);
                QVSUser::uploadAvatarWithData(
                    jpeg.value_or(base::Data{}),
                    [self](const std::optional<base::Error>&) { self->finishRegistration(); });
            } else {
                self->finishRegistration();
            }
            // Called for success and failure alike, and without waiting for the picture's upload.
            self->trackAuthWithType(kAuthRegister, error);
        });
}

// Common end of a successful registration, with or without a picture. Login is completed last,
// after the profile is saved and the form is back in its idle state.
void QVSRegisterViewController::finishRegistration() {
    saveUserProfile();
    setSaving(false);
    saveButton_->setEnabled(true);
    finishLogin();
}

// Writes the form's values to the stored user first and sends that user afterwards. If the service
// refuses, the earlier values are written back from the copy made here.
void QVSRegisterViewController::updateProfile() {
    saveUserProfile();
    auto user = QVSUser::currentUser();
    if (!user) {
        if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
        return;
    }
    // Put back on failure: the stored user keeps what the service holds.
    struct Saved {
        std::string name;
        std::optional<std::string> location, gender;
        std::optional<double> birthday;
        std::optional<std::int64_t> age;
    } before{user.name(), user.location(), user.gender(), user.birthday(), user.age()};
    user.setName(name_.value_or(""));
    user.setLocation(location_.value_or(""));
    // An unset birthday is stored as 0 seconds, and the age below becomes 0 with it.
    user.setBirthday(birthday_ ? double(secondsSince1970(*birthday_)) : 0.0);
    if (birthday_)
        user.setAge(QVNSDateAdditions::yearsBeforeNow(*birthday_));
    else
        user.setAge(0);
    // Gender 0 is no gender: nothing is stored or sent for it.
    user.setGender(gender_ == QVSocialCustomization::kGenderMale ? std::optional<std::string>("M")
                   : gender_ == QVSocialCustomization::kGenderFemale
                       ? std::optional<std::string>("F")
                       : std::nullopt);
    setSaving(true);
    auto self = std::static_pointer_cast<QVSRegisterViewController>(shared_from_this());
    // The lambda is mutable because the setters change its captured user. The old values are
    // captured by copy, as the local ones are gone when the answer comes.
    user.postUserInfoWithCompletion(
        [self, user, before](const std::optional<base::Error>& error) mutable {
            // Puts all five values back. The form's own members keep what the user entered, and a
            // chosen picture stays marked for upload, so saving again sends the same input.
            if (error) {
                user.setName(before.name);
                user.setLocation(before.location);
                user.setGender(before.gender);
                user.setBirthday(before.birthday);
                user.setAge(before.age);
                self->setSaving(false);
                self->saveButton_->setEnabled(true);
                QVSAppManager::manager()->proccessNetworkError(*error, true);
                return;
            }
            // The picture goes up after the profile has been accepted. A failed upload does not
            // undo the profile or keep the form open.
            if (self->avatarImage_ && self->imageUpdated_) {
                auto jpeg = self->avatarImage_->jpegData(kJpegQuality);
                QVSUser::uploadAvatarWithData(
                    jpeg.value_or(base::Data{}),
                    [self](const std::optional<base::Error>&) { self->finishProfileSave(); });
                return;
            }
            self->finishProfileSave();
        });
}

void QVSRegisterViewController::finishProfileSave() {
    // Starts a fresh read of the user and does not wait for it: the notification and the
    // navigation below go ahead at once.
    QVSUser::getCurrentUserInfoWithCompletion(nullptr);
    setSaving(false);
    auto user = QVSUser::currentUser();
    base::Dictionary info{{kQVSUpdatedObjectTypeKey, "user"}};
    // Observers of the notification must allow for a missing "userId", as it is added just when
    // the user has one.
    if (auto id = user.userId()) info["userId"] = *id;
    base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, nullptr,
                                                   base::Value(std::move(info)));
    auto nav = navigationController();
    // In this mode saving is the last step of the login. The form is removed without animation
    // because finishLogin follows immediately.
    if (editMode_ == kModeFacebook) {
        if (nav) nav->popViewControllerAnimated(false);
        finishLogin();
        return;
    }
    if (nav) nav->popViewControllerAnimated(true);
}

void QVSRegisterViewController::changePassword(const std::optional<std::string>& password,
                                               const std::optional<std::string>& withOldPassword,
                                               const std::optional<std::string>& andConfirmation) {
    // The length check comes before the comparison and also rejects a missing password, so
    // *password may be read below. A missing confirmation counts as not equal.
    if (passwordTooShort(password)) {
        showMessage(*this, "_loc:AlertTitleError", "_loc:AlertMessagePasswordTooShort");
        saveButton_->setEnabled(true);
        return;
    }
    if (!andConfirmation || *password != *andConfirmation) {
        showMessage(*this, "_loc:AlertTitleError", "_loc:AlertMessagePasswordNotEqual");
        saveButton_->setEnabled(true);
        return;
    }
    setSaving(true);
    auto self = std::static_pointer_cast<QVSRegisterViewController>(shared_from_this());
    // A missing old password is sent as an empty string; whether it is right is for the service to
    // decide.
    QVSUser::changeUserPasswordWithPassword(
        *password, withOldPassword.value_or(""), [self](const std::optional<base::Error>& error) {
            self->setSaving(false);
            if (error) {
                self->saveButton_->setEnabled(true);
                QVSAppManager::manager()->proccessNetworkError(*error, true);
            } else {
                // On success the button stays disabled, as the form is popped right after the
                // message.
                showMessage(*self, "_loc:AlertTitleSuccess", "_loc:AlertMessagePasswordChanged");
                if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
            }
            // Tracks both outcomes. The error pointer refers to the callback's argument, so it is
            // valid just for the duration of this call.
            if (auto tracker = QVSAppManager::manager()->tracker())
                tracker->track(kChangePasswordEvent, base::Value(), error ? &*error : nullptr);
        });
}

// Makes no checks of its own: missing values go out as empty strings, and a refusal comes back as
// an error in the completion. From there it runs like changePassword.
void QVSRegisterViewController::changeEmail(const std::optional<std::string>& email,
                                            const std::optional<std::string>& withPassword) {
    setSaving(true);
    auto self = std::static_pointer_cast<QVSRegisterViewController>(shared_from_this());
    QVSUser::changeUserEmailWithEmail(
        email.value_or(""), withPassword.value_or(""),
        [self](const std::optional<base::Error>& error) {
            self->setSaving(false);
            if (error) {
                self->saveButton_->setEnabled(true);
                QVSAppManager::manager()->proccessNetworkError(*error, true);
            } else {
                showMessage(*self, "_loc:AlertTitleSuccess", "_loc:AlertMessageEmailChanged");
                if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
            }
            if (auto tracker = QVSAppManager::manager()->tracker())
                tracker->track(kChangeEmailEvent, base::Value(), error ? &*error : nullptr);
        });
}

void QVSRegisterViewController::leftBarButtonTouched(const std::shared_ptr<ui::Control>& sender) {
    // Closing this form without saving abandons the Facebook login, so the session's id is cleared
    // and the user deauthorized before the base class handles the button.
    if (editMode_ == kModeFacebook) {
        auto manager = QVSAppManager::manager();
        if (manager->session()) manager->session()->facebookId.clear();
        manager->deauthorizeUser();
    }
    QVSLoginViewController::leftBarButtonTouched(sender);
}

void QVSRegisterViewController::startRegistration() {
    // Recorded even without a tracker. trackAuthWithType subtracts it from the time of completion.
    startRegistrationDate_ = base::Clock::current()->now();
    if (auto tracker = QVSAppManager::manager()->tracker())
        tracker->trackStartRegistrationWithType(kRegistrationType, trackPageTitle());
}

void QVSRegisterViewController::trackAuthWithType(const std::string& type,
                                                  const std::optional<base::Error>& error) {
    QVSLoginViewController::trackAuthWithType(type, error);
    // The base class tracks each call; the completion event below is for a registration that
    // succeeded.
    if (type != kAuthRegister || error) return;
    auto tracker = QVSAppManager::manager()->tracker();
    if (!tracker) return;
    // Without a start time the duration is 0. Fractions are dropped, so 12.9 seconds are reported
    // as 12.
    double seconds =
        startRegistrationDate_ ? base::Clock::current()->now() - *startRegistrationDate_ : 0;
    tracker->trackCompleteRegistrationWithType(
        kRegistrationType, static_cast<std::int32_t>(std::trunc(seconds)), trackPageTitle());
}

// The customization's screen and view factories, the sign-in start screen's register button, the
// account form's birthday picker and the add-photo popover.
#include <gtest/gtest.h>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSDatePickerViewController.h"
#include "social/frame/QVSDefaultAddPhotoPopover.h"
#include "social/frame/QVSDefaultLoginViewController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSRegisterViewController.h"
#include "social/frame/QVSUploadProgressView.h"
#include "social/frame/QVSocialCustomization.h"
#include "support/PhotoSources.h"

namespace {

// Reads a time back as calendar fields in UTC by naming the zone itself, so the day checks give
// the same answer while a test has another default zone in force.
base::DateComponents utcDay(base::Time t) {
    return base::Calendar(base::Locale("en_US"), base::TimeZone::utc()).components(t);
}

base::Time utcTime(int year, int month, int day) {
    base::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    // Noon is what makes a zone mistake visible. May 3 at 12:00 UTC is May 4 at 02:00 in
    // Kiritimati, 14 hours ahead, so a form that read the local day would show 4 instead of 3.
    // Midnight UTC would be 14:00 on the same day there and would hide the mistake.
    c.hour = 12;
    return base::Calendar(base::Locale("en_US"), base::TimeZone::utc()).date(c);
}

// Moves the main loop on so that what a tap, push or dismissal has queued or animated is over
// before the next check. Checks that follow a tap without it may still see the old screen.
void settle() {
    base::RunLoop::main().advance(1);
}

TEST(SocialCustomizationFactories, EachCallMakesANewObjectOfTheLibrarysClass) {
    auto custom = QVSocialCustomization::customization();
    // Set before the forms below are made, because each of them has to come out with this gender
    // whatever its mode.
    custom->setDefaultGender(QVSocialCustomization::kGenderFemale);

    auto bar = custom->uploadProgressView();
    ASSERT_TRUE(bar);
    // Compares pointers while the first bar is still held, so the second one cannot reuse its
    // address and pass or fail by chance.
    EXPECT_NE(bar, custom->uploadProgressView());
    EXPECT_EQ(bar->className(), "QVSUploadProgressView");
    EXPECT_EQ(bar->progress(), 0);
    ASSERT_TRUE(bar->barView());
    EXPECT_EQ(bar->barView()->superview(), bar) << "the fill is the bar's own subview";
    EXPECT_EQ(bar->barView()->styleClass(), QVSUploadProgressView::kBarStyleClass);

    auto popover = custom->addPhotoPopover();
    // The cast gives null for an object of another class, so this checks the type as well as that
    // there is an object.
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSDefaultAddPhotoPopover>(popover));
    EXPECT_NE(popover, custom->addPhotoPopover());

    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        auto form = custom->registerViewControllerWithMode(mode);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->editMode(), mode);
        EXPECT_EQ(form->gender(), QVSocialCustomization::kGenderFemale);
        EXPECT_NE(form, custom->registerViewControllerWithMode(mode));
    }
}

// The host's own form, bar and popover take the library's place everywhere.
class HostForm : public QVSRegisterViewController {
  public:
    using QVSRegisterViewController::QVSRegisterViewController;
    // The tests tell a host's object from the library's by this name.
    std::string className() const override { return "HostForm"; }
};
class HostBar : public QVSUploadProgressView {
  public:
    std::string className() const override { return "HostBar"; }
};
class HostCustomization : public QVSocialCustomization {
  public:
    std::shared_ptr<QVSRegisterViewController> registerViewControllerWithMode(
        int mode) const override {
        // Counted so that a test can tell one form made per tap from a form made and thrown away.
        ++formsMade;
        return std::make_shared<HostForm>(mode);
    }
    std::shared_ptr<QVSUploadProgressView> uploadProgressView() const override {
        return std::make_shared<HostBar>();
    }
    // Mutable because the factory method that counts is const.
    mutable int formsMade = 0;
};

// Does nothing when told. The tests compare its pointer with the delegate the pushed form holds.
struct LoginDelegate : QVSLoginViewControllerDelegate {
    void loginViewControllerDidFinish(const std::shared_ptr<QVSLoginViewController>&) override {}
};

// The sign-in start screen at the root of its stack, in the key window.
class RegisterButton : public ::testing::Test {
  protected:
    // The device comes first, since the window copies its size from the screen bounds when it is
    // made. The closing settle() lets the start screen appear before a test looks for its button.
    void SetUp() override {
        ui::Device::current().setPhone(568);
        login->setDelegate(delegate);
        stack = QVSNavigationController::create(login);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
    }
    // Null when the top screen is not a registration form, for instance when the tap pushed
    // nothing and the start screen is still on top. Asserting the result therefore also checks the
    // push.
    std::shared_ptr<QVSRegisterViewController> pushedForm() const {
        return std::dynamic_pointer_cast<QVSRegisterViewController>(stack->topViewController());
    }
    // The fixture holds the delegate for the whole test, so the comparison with the form's
    // delegate holds whether or not the screens keep it alive themselves.
    std::shared_ptr<LoginDelegate> delegate = std::make_shared<LoginDelegate>();
    std::shared_ptr<QVSDefaultLoginViewController> login =
        std::make_shared<QVSDefaultLoginViewController>();
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(RegisterButton, PushesARegistrationFormThatTellsTheSameDelegate) {
    auto button = login->registerButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->styleClass(), QVSDefaultLoginViewController::kRegisterButtonClass);
    // Bottom left on a phone, above the bottom margin.
    auto area = login->contentView()->bounds().size;
    EXPECT_EQ(button->frame().origin.x, QVSDefaultLoginViewController::kSideMargin);
    EXPECT_EQ(button->frame().maxY(), area.height - QVSDefaultLoginViewController::kBottomMargin);

    ASSERT_TRUE(driver.tap("Register"));
    settle();
    auto form = pushedForm();
    ASSERT_TRUE(form);
    // Two screens mean that the start screen stays underneath to go back to, and that one tap
    // pushed one form.
    EXPECT_EQ(stack->viewControllers().size(), 2u);
    EXPECT_EQ(form->className(), "QVSRegisterViewController");
    EXPECT_EQ(form->editMode(), QVSRegisterViewController::kModeRegister);
    EXPECT_EQ(form->delegate(), delegate);
    EXPECT_TRUE(driver.findByText("Registration")) << "the registration title";
}

TEST_F(RegisterButton, AHostCustomizationsFormIsTheOnePushed) {
    auto host = std::make_shared<HostCustomization>();
    // The start screen is already up by now, so this passes only if the button asks for the
    // current customization when it is tapped, not when the screen is made.
    QVSocialCustomization::setCustomization(host);
    ASSERT_TRUE(driver.tap("Register"));
    settle();
    auto form = pushedForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->className(), "HostForm");
    EXPECT_EQ(host->formsMade, 1);
    EXPECT_EQ(form->delegate(), delegate);
    // Asked through the shared customization, so the host's override is reached by the same route
    // that library code takes.
    EXPECT_EQ(QVSocialCustomization::customization()->uploadProgressView()->className(), "HostBar");
}

// The account form pushed on a sign-in stack, as the register button leaves it.
class BirthdayRow : public ::testing::Test {
  protected:
    // Pushes whichever form the member holds at the time, so a test that wants another mode or a
    // birthday replaces or changes the form first. Login screen, stack and window are made anew on
    // each call, which lets a loop call this once per case.
    void open(bool pad) {
        if (pad) {
            ui::Device::current().setPad();
        } else {
            ui::Device::current().setPhone(568);
        }
        login = std::make_shared<QVSDefaultLoginViewController>();
        stack = QVSNavigationController::create(login);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
        // Pushed directly, not through the Register button, so that the test keeps hold of the
        // form and chooses its mode and birthday.
        stack->pushViewController(form, false);
        settle();
    }
    // Asks the table again on each call, so a check made after the birthday changed reads the cell
    // that is in the table now.
    std::shared_ptr<ui::TableViewCell> row() const {
        return form->tableView()->cellForRowAtIndexPath({0, 0});
    }
    // The picker the form shows: in its modal stack on a phone, in its popover on a tablet.
    std::shared_ptr<QVSDatePickerViewController> shownPicker() const {
        // On a tablet nothing is presented, so the cast gives null and the popover is tried next.
        // Null from both ways means that no picker is up, which the tests use to check that it was
        // dismissed.
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
                form->presentedViewController()))
            return std::dynamic_pointer_cast<QVSDatePickerViewController>(nav->topViewController());
        // Holding a popover is not enough: one that has been closed but is still referenced does
        // not count as shown.
        if (auto popover = form->defaultPopover(); popover && popover->isPopoverVisible())
            return std::dynamic_pointer_cast<QVSDatePickerViewController>(
                popover->contentViewController());
        return nullptr;
    }
    // Serves the tests that do not choose a form of their own. It is made before open() picks the
    // device.
    std::shared_ptr<QVSRegisterViewController> form =
        QVSocialCustomization::customization()->registerViewControllerWithMode(0);
    std::shared_ptr<QVSDefaultLoginViewController> login;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(BirthdayRow, OnAPhoneThePickerComesUpModallyInItsOwnStack) {
    open(false);
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->tag(), QVSRegisterViewController::kFieldBirthday);
    EXPECT_EQ(row()->detailTextLabel()->text(), "") << "no birthday yet";

    // Read before the tap and before settle() moves the loop on, because the picker has to hold
    // the moment of the tap to the exact second value.
    auto tappedAt = base::Clock::current()->now();
    ASSERT_TRUE(driver.tap("Birthday"));
    settle();
    auto nav = std::dynamic_pointer_cast<QVSNavigationController>(form->presentedViewController());
    ASSERT_TRUE(nav) << "a social navigation stack, presented modally";
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    auto picker = std::dynamic_pointer_cast<QVSDatePickerViewController>(nav->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "Birthday");
    EXPECT_EQ(picker->picker()->datePickerMode(), ui::DatePicker::Mode::Date);
    EXPECT_EQ(picker->picker()->date().seconds(), tappedAt.seconds()) << "today without a birthday";
    // The form is converted to its delegate base first, so that both sides of the comparison point
    // to the same type.
    EXPECT_EQ(picker->delegate(),
              std::static_pointer_cast<QVSDatePickerViewControllerDelegate>(form));
    EXPECT_EQ(form->currentPopoverType(), QVSRegisterViewController::kPopoverDatePicker);
    EXPECT_FALSE(form->defaultPopover());
}

TEST_F(BirthdayRow, DoneTakesThePickedUTCDayAndCancelKeepsTheOldOne) {
    struct Case {
        const char* name;
        bool pad;
        const char* button;
        // Empty for a form without a birthday. That case goes with Done alone, since the checks
        // below need a birthday once the picker has closed.
        std::optional<base::Time> before;
        int expectedDay;  // of May 1990, in UTC
    };
    const Case cases[] = {
        {"phone, Done, no birthday", false, "Done", std::nullopt, 17},
        {"phone, Done over a birthday", false, "Done", utcTime(1990, 5, 3), 17},
        {"phone, Cancel", false, "Cancel", utcTime(1990, 5, 3), 3},
        {"tablet, Done", true, "Done", utcTime(1990, 5, 3), 17},
        {"tablet, Cancel", true, "Cancel", utcTime(1990, 5, 3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form per case, or the birthday kept by the case before would carry over into this
        // one.
        form = QVSocialCustomization::customization()->registerViewControllerWithMode(0);
        form->setBirthday(c.before);
        open(c.pad);
        // A zone far from UTC: the day shown and kept is still the UTC day.
        base::TimeZone::setDefault(base::TimeZone::named("Pacific/Kiritimati"));
        ASSERT_TRUE(driver.tap("Birthday"));
        settle();
        auto picker = shownPicker();
        ASSERT_TRUE(picker);
        // A stored birthday has to be the picker's starting date, to the second.
        if (c.before) {
            EXPECT_EQ(picker->picker()->date().seconds(), c.before->seconds());
        }
        // The same day is picked in each case, so the button alone decides the outcome: from May
        // 3, Done gives 17, while Cancel drops the pick and leaves 3.
        picker->picker()->pickDay(1990, 5, 17);
        // The tablet's popover holds the bare picker screen: its buttons are reached directly.
        if (std::string(c.button) == "Done") {
            // The right button is Done and the left one Cancel. Calling the handlers directly
            // works the same way for the phone's modal stack and the tablet's popover.
            picker->rightBarButtonTouched(nullptr);
        } else {
            picker->leftBarButtonTouched(nullptr);
        }
        settle();
        EXPECT_FALSE(shownPicker()) << "dismissed";
        EXPECT_EQ(stack->topViewController(), form) << "the form itself stays";
        EXPECT_TRUE(form->view()->window());
        ASSERT_TRUE(form->birthday());
        auto day = utcDay(*form->birthday());
        EXPECT_EQ(day.year, 1990);
        EXPECT_EQ(day.month, 5);
        EXPECT_EQ(day.day, c.expectedDay);
        EXPECT_EQ(row()->detailTextLabel()->text(), form->birthdayString());
        // Looks for the day's digits without fixing the date format. Neither 17 nor 3 occurs in
        // 1990, so the year cannot satisfy the check by accident.
        EXPECT_NE(form->birthdayString().find(std::to_string(c.expectedDay)), std::string::npos)
            << form->birthdayString();
        // The default zone is shared by the whole process, so it is put back before the next case
        // builds its form.
        base::TimeZone::setDefault(base::TimeZone::utc());
    }
}

// A tap outside counts as Done, not as Cancel: the date on show when the popover closes becomes
// the birthday.
TEST_F(BirthdayRow, OnATabletThePopoverClosedByATapOutsideKeepsTheShownDate) {
    open(true);
    ASSERT_TRUE(driver.tap("Birthday"));
    settle();
    EXPECT_FALSE(form->presentedViewController());
    auto popover = form->defaultPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(popover->popoverContentSize(), picker->picker()->frame().size);
    // Under the tapped row.
    auto rowFrame = row()->convertRectToView(row()->bounds(), window.get());
    // One point of tolerance: the popover's content may begin at most a point above the row's
    // lower edge.
    EXPECT_GE(popover->contentFrame().origin.y, rowFrame.maxY() - 1);

    picker->picker()->pickDay(2001, 2, 3);
    // The local pointer keeps the popover alive, so its visibility can still be asked after the
    // form has let go of it.
    popover->dismissByUser();
    settle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(form->defaultPopover());
    ASSERT_TRUE(form->birthday());
    auto day = utcDay(*form->birthday());
    EXPECT_EQ(day.year, 2001);
    EXPECT_EQ(day.month, 2);
    EXPECT_EQ(day.day, 3);
    EXPECT_EQ(row()->detailTextLabel()->text(), form->birthdayString());
}

TEST_F(BirthdayRow, OnlyTheFormsWithABirthdayShowTheRow) {
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        form = QVSocialCustomization::customization()->registerViewControllerWithMode(mode);
        open(false);
        // Modes 0, 1 and 2 have one row in this section; modes 3 and 4 have none.
        EXPECT_EQ(form->tableView()->numberOfRowsInSection(0), mode <= 2 ? 1 : 0);
    }
}

TEST_F(BirthdayRow, InsideATabletContainerTheFormKeepsItsFieldsAboveTheKeyboard) {
    // Builds its window by hand instead of calling open(), because here the form has to come up as
    // a sheet over a container, not on the sign-in stack.
    ui::Device::current().setPad();
    window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    auto rootScreen = std::make_shared<QVSViewController>();
    auto container = QVSContainerController::create(QVSNavigationController::create(rootScreen));
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    settle();
    auto sheet = QVSNavigationController::create(form);
    // The style has to be set before presenting, since it decides whether the container takes the
    // stack as its panel.
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    rootScreen->presentViewController(sheet, false);
    settle();
    // Having the form in the panel clears the flag, and taking the panel away sets it again.
    EXPECT_FALSE(container->keyboardToBottom());
    form->dismissViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(container->keyboardToBottom());
}

TEST(UploadProgressBar, FillsItsShareOfTheWidthWhateverTheSize) {
    struct Case {
        float progress;
        double width;
        double fill;
    };
    // The fill is progress times width: 0.25 of 768 is 192. Progress above 1 is not cut off, so
    // 1.5 of 100 gives a fill of 150, wider than the bar.
    for (const auto& c : {Case{0, 320, 0}, Case{1, 320, 320}, Case{0.25f, 320, 80},
                          Case{0.25f, 768, 192}, Case{1.5f, 100, 150}}) {
        SCOPED_TRACE(testing::Message() << c.progress << " of " << c.width);
        // Made 320 wide and given its progress before the real width. With 0.25 the fill would be
        // 80 at first and has to become 192 at 768, so it must be worked out again at layout.
        auto bar = QVSUploadProgressView::create({0, 0, 320, 3});
        bar->setProgress(c.progress);
        bar->setFrame({0, 0, c.width, 3});
        // Called by hand because the bar is in no window and the loop is not run here.
        bar->layoutSubviews();
        EXPECT_DOUBLE_EQ(bar->barView()->frame().size.width, c.fill);
        EXPECT_EQ(bar->barView()->frame().size.height, 3);
    }
}

// The popover's list in a window, its delegate recording the types it hears.
class AddPhotoPopover : public ::testing::Test {
  protected:
    // Keeps the types in the order heard, repeats included, so a test can check the number of taps
    // as well as their targets.
    struct Recorder : QVSAddPhotoPopoverControllerDelegate {
        void addPhotoPopoverControllerDidSelectItem(int type) override { types.push_back(type); }
        std::vector<int> types;
    };
    void SetUp() override {
        ui::Device::current().setPad();
        // Both sources are in place before the window loads the popover's view. The popover object
        // exists by now, so its two rows depend on the sources found after it was made.
        testsupport::addLibraryPicture("beach.png", 40, 30);
        testsupport::setCameraPicture(40, 30);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(popover);
        window->makeKeyAndVisible();
        popover->setDelegate(recorder);
        settle();
    }
    std::shared_ptr<QVSDefaultAddPhotoPopover> popover =
        std::make_shared<QVSDefaultAddPhotoPopover>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(AddPhotoPopover, EachTapReportsItsRowsTypeAndThePopoverStaysUp) {
    ASSERT_EQ(popover->items().size(), 2u);
    // The height is 60 a row less one point: 2 x 60 - 1 = 119.
    EXPECT_EQ(popover->preferredContentSize(), (gfx::Size{320, 119}));
    EXPECT_EQ(popover->tableView()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(driver.tap("Camera"));
    ASSERT_TRUE(driver.tap("Photo albums"));
    // The second tap on the same row has to be reported again, which is why the list expected is
    // 0, 1, 1.
    ASSERT_TRUE(driver.tap("Photo albums"));
    EXPECT_EQ(recorder->types, (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(popover->view()->window()) << "closing is the delegate's business";
    EXPECT_FALSE(popover->tableView()->indexPathForSelectedRow()) << "deselected";
    auto cell = popover->tableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size.height, QVSDefaultAddPhotoPopover::kRowHeight);
    // Icon at x 20, centred; the title 30 points after it, 200 x 22, centred.
    for (const auto& item : popover->items()) ASSERT_TRUE(item.image) << item.title;
    auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->subviews().at(0));
    auto title = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->subviews().at(1));
    ASSERT_TRUE(icon && title);
    auto side = popover->items()[1].image->size();
    EXPECT_EQ(icon->frame(), (gfx::Rect{{20, (60 - side.height) / 2}, side}));
    // The title starts 30 points after the icon's right edge, and (60 - 22) / 2 = 19 centres it in
    // the row.
    EXPECT_EQ(title->frame(), (gfx::Rect{{20 + side.width + 30, 19}, {200, 22}}));
    EXPECT_EQ(title->text(), "Photo albums");
}

// Only the sources with something to give are listed.
TEST(AddPhotoPopoverSources, ListsTheAvailableSourcesOnly) {
    struct Case {
        const char* name;
        bool camera, library;
        std::vector<int> types;
        // Follows the number of rows, at 60 each less one: 119 for two, 59 for one and -1 for an
        // empty list.
        double height;
    };
    const Case cases[] = {
        {"both", true, true, {0, 1}, 119},
        {"no camera", false, true, {1}, 59},
        {"camera only", true, false, {0}, 59},
        {"nothing", false, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)base::files::removeAll(svc::PhotoLibrary::defaultFolder());
        svc::Camera::setPicture("");
        // Library and camera pictures outlast a case, so both are cleared before the case adds its
        // own; otherwise the last case would inherit pictures from the ones before it.
        if (c.library) testsupport::addLibraryPicture("beach.png", 40, 30);
        if (c.camera) testsupport::setCameraPicture(40, 30);
        auto popover = std::make_shared<QVSDefaultAddPhotoPopover>();
        // Asking for the view loads it, with no window needed; the items and the preferred size
        // are read after that.
        popover->view();
        std::vector<int> types;
        for (const auto& item : popover->items()) types.push_back(item.type);
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(popover->preferredContentSize(), (gfx::Size{320, c.height}));
    }
}

TEST_F(AddPhotoPopover, AReusedRowShowsTheNewItemWithoutAddingViews) {
    auto table = popover->tableView();
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    auto views = cell->contentView()->subviews().size();
    int made = table->createdCellCount();
    // Puts albums first, the reverse of the original order. Tapping row 0 must then report 1,
    // which shows that the type comes from the item and not from the row's position.
    popover->setItems({{"Gallery", nullptr, QVSAddPhotoPopoverControllerDelegate::kItemAlbums},
                       {"Shoot", nullptr, QVSAddPhotoPopoverControllerDelegate::kItemCamera}});
    table->reloadData();
    settle();
    EXPECT_EQ(table->createdCellCount(), made) << "the rows' cells are reused";
    auto shown = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(shown);
    // The same number of subviews as before means that the reused cell had its icon and title
    // refilled, not a second pair added on top.
    EXPECT_EQ(shown->contentView()->subviews().size(), views);
    EXPECT_FALSE(driver.findByText("Camera"));
    ASSERT_TRUE(driver.tap("Gallery"));
    EXPECT_EQ(recorder->types, (std::vector<int>{1}));
}

}  // namespace

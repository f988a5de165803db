// The account form: its modes on each device, saving against the social peer, the row and the
// avatar and birthday inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/gfx/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/svc/LocationServices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "qv/QVLocalization.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSAddPhotoPopover.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSDatePickerViewController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSAddFriendsViewController.h"
#include "social/screens/QVSRegisterViewCell.h"
#include "social/screens/QVSRegisterViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/PhotoSources.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

using Form = QVSRegisterViewController;

// Drives the account form through its modes on phone and tablet screens against a social peer,
// whose recorded requests show what was really sent. The fixture starts a peer for each test,
// registers the screen makers and can show the form pushed, in a page sheet or in a container's
// panel. Tests fill the form by setters or typed keys, trigger the save, advance the run loop
// until a request, event or delegate call appears, and compare. Managers and device settings are
// shared between cases, so looping tests reset what the previous case left.
base::Time utcDate(int year, int month, int day) {
    base::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    // The components are read in UTC, so the same day gives the same instant whatever default zone
    // a test has set.
    return base::Calendar(base::Locale("en_US"), base::TimeZone::utc()).date(c);
}

// Counts the finishes and, at the moment of each, notes how many picture requests the peer has
// seen. Comparing the two numbers later could not show which came first.
struct Delegate : QVSLoginViewControllerDelegate {
    void loginViewControllerDidFinish(const std::shared_ptr<QVSLoginViewController>&) override {
        ++finished;
        picturesAtFinish = picturesSent ? picturesSent() : 0;
    }
    int finished = 0;
    int picturesAtFinish = 0;
    // Supplied by the fixture, which can see the peer. Left empty, the noted count is simply 0.
    std::function<int()> picturesSent;
};

// Writes each call as one short string, in call order: the event, then its type property if there
// is one, then "failed" if an error came along. A refused e-mail change thus reads "Change Email
// failed".
struct Tracker : QVSTracker {
    void track(const std::string& event, const base::Value& properties,
               const base::Error* error) override {
        log.push_back(event +
                      (properties["type"].isNull() ? "" : " " + properties["type"].stringValue()) +
                      (error ? " failed" : ""));
    }
    void trackCompleteRegistrationWithType(const std::string& type, int,
                                           const std::string&) override {
        // Completed registrations go into the same log, so their order against the events can be
        // checked as well.
        log.push_back("complete " + type);
    }
    std::vector<std::string> log;
};

class AccountForm : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the authority is created once in the process and shared by the peers of all
        // these tests.
        static auto ca = peers::TestCertificateAuthority::create("Account Form Test CA");
        peer = peers::SocialPeer::start(ca);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null peer.
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization()->setDefaultGender(2);
        QVSAppManager::manager()->setTracker(tracker);
        // The lambda holds the fixture's pointer, so the delegate must not be told of a finish
        // once the fixture is gone.
        delegate->picturesSent = [this] { return requestsTo("user/picture"); };
    }
    void settle() { ui::TestDriver::advance(1); }
    // Advances until the condition holds and then settles once more, so that what follows a reply,
    // such as a pop or an alert, has happened too. Giving up is recorded as a failure but does not
    // stop the test, so later checks may fail along with it.
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Counts by substring over everything the peer has recorded. Callers therefore take the number
    // before an action and compare afterwards instead of expecting an absolute count.
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.find(path) != std::string::npos) ++n;
        return n;
    }
    // Walks backwards so that the newest matching request wins. With no match, or a body that does
    // not parse, the result is a default Value; a check that a key is missing therefore proves
    // something only once the request is known to have arrived.
    base::Value lastBodyTo(const std::string& path) const {
        auto all = peer->requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->path.find(path) != std::string::npos) {
                auto parsed = base::parseJson(it->body);
                return parsed.ok() ? *parsed : base::Value();
            }
        return {};
    }
    // Authorizes the peer's seeded account, then fetches its user info, waiting for each in turn.
    // The errors handed to the callbacks are ignored and only the final state is returned, so
    // callers have to assert it.
    bool signIn() {
        bool done = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>&) { done = true; });
        // The callback writes to a local by reference, so the wait must see it run before this
        // method may return.
        waitUntil([&] { return done; });
        bool fetched = false;
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>&, const QVSUser&) { fetched = true; });
        waitUntil([&] { return fetched; });
        return QVSAppManager::manager()->isUserAuthorized();
    }
    // The form pushed over a root screen, as its openers leave it.
    std::shared_ptr<Form> open(int mode) {
        form = std::dynamic_pointer_cast<Form>(
            QVSocialCustomization::customization()->registerViewControllerWithMode(mode));
        form->setDelegate(delegate);
        rootScreen = std::make_shared<QVSViewController>();
        stack = QVSNavigationController::create(rootScreen);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        // The root screen is settled first, so the form arrives as a push over a screen already
        // showing. That screen is also where a later pop must land, which the save tests check.
        settle();
        stack->pushViewController(form, false);
        settle();
        return form;
    }
    // Pushed on a stack in a sheet, as the social flow presents the sign-in on a tablet.
    std::shared_ptr<Form> openInSheet(int mode) {
        form = std::dynamic_pointer_cast<Form>(
            QVSocialCustomization::customization()->registerViewControllerWithMode(mode));
        // A plain screen lies under the form in the stack, so popping the form leaves the sheet up
        // with something in it.
        auto start = std::make_shared<QVSViewController>();
        stack = QVSNavigationController::create(start);
        auto sheet = QVSContainerController::create(stack);
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
        rootScreen = std::make_shared<QVSViewController>();
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(rootScreen);
        window->makeKeyAndVisible();
        // The presenting screen is in the window and settled before it is asked to present the
        // sheet.
        settle();
        rootScreen->presentViewController(sheet, true);
        settle();
        stack->pushViewController(form, true);
        settle();
        return form;
    }
    // The panel of a tablet's container, as the profile editor shows over the feed.
    std::shared_ptr<Form> openInPanel(int mode) {
        form = std::dynamic_pointer_cast<Form>(
            QVSocialCustomization::customization()->registerViewControllerWithMode(mode));
        rootScreen = std::make_shared<QVSViewController>();
        stack = QVSNavigationController::create(rootScreen);
        auto container = QVSContainerController::create(stack);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        settle();
        // The form is the root of a stack of its own in the panel; the stack member stays the
        // container's main one and does not hold the form here.
        container->presentModalControllerAsChild(QVSNavigationController::create(form), true);
        settle();
        return form;
    }
    // A cell's tag is its field number, so the list gives both the fields and their order. The
    // cells are used without a null check: each row of the section must be able to supply one.
    std::vector<int> rowTags(int section) {
        std::vector<int> tags;
        auto table = form->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
            tags.push_back(
                table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, section))->tag());
        return tags;
    }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<Tracker> tracker = std::make_shared<Tracker>();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    // This and the next three members belong to the latest opening. Opening again replaces them,
    // so a looping test must not hold on to an earlier form.
    std::shared_ptr<Form> form;
    std::shared_ptr<QVSViewController> rootScreen;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(AccountForm, EachModeShowsItsSectionsRowsAndTitles) {
    // Signed in first, because without a user the edit form has one section instead of the two or
    // three expected below.
    ASSERT_TRUE(signIn());
    struct Case {
        int mode;
        bool pad;
        int sections;
        std::vector<int> fields;
        std::vector<int> extra;
        const char* title;
        const char* save;
    };
    // Mode 2 shows what the device decides: the phone lists 9 and 10 after 5 to 8 in section 1,
    // while the tablet gives them a section 2 of their own, which makes three.
    const Case cases[] = {
        {0, false, 2, {1, 2, 5, 6, 7, 8}, {}, "Registration", "Create account"},
        {1, false, 2, {5, 6, 7, 8}, {}, "Sign in", "OK"},
        {2, false, 2, {5, 6, 7, 8, 9, 10}, {}, "Edit profile", "Save"},
        {2, true, 3, {5, 6, 7, 8}, {9, 10}, "Edit profile", "Save"},
        {3, false, 2, {4, 2, 3}, {}, "Change password", "Done"},
        {4, true, 2, {1, 2}, {}, "Change e-mail", "Done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.pad ? " tablet" : " phone"));
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        open(c.mode);
        auto table = form->tableView();
        EXPECT_EQ(table->numberOfSections(), c.sections);
        EXPECT_EQ(rowTags(1), c.fields);
        if (!c.extra.empty()) {
            EXPECT_EQ(rowTags(2), c.extra);
            EXPECT_EQ(form->heightForHeaderInSection(*table, 2), 50.0);
        }
        // The avatar header needs both a mode up to 2 and a phone: mode 2 gives 135 on the phone
        // but 0 on the tablet, and mode 3 gives 0 even on a phone.
        bool avatarHeader = c.mode <= 2 && !c.pad;
        EXPECT_EQ(form->heightForHeaderInSection(*table, 0), avatarHeader ? 135.0 : 0.0);
        EXPECT_EQ(form->title(), c.title);
        EXPECT_EQ(form->saveButton()->titleForState(ui::ControlState::Normal), c.save);
    }
}

TEST_F(AccountForm, OnATabletTheFormKeepsInsideItsPageSheet) {
    ui::Device::current().setPad();
    struct Case {
        int mode;
        bool sheet;
        double x, width;
    };
    // Full screen the frames stand as they are; in the 540-point sheet the registration form's
    // container is centred, and the narrower edit form's fits where it is.
    const Case cases[] = {
        {0, false, 139, 490},
        {0, true, 25, 490},
        {2, true, 83, 446},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.sheet ? " in a sheet" : ""));
        if (c.sheet) {
            openInSheet(c.mode);
        } else {
            open(c.mode);
        }
        const auto area = form->contentView()->bounds().size;
        const auto container = form->tableView()->superview()->frame();
        // In the sheet the registration container is centred at (540 - 490) / 2 = 25. The edit
        // form's runs from 83 to 83 + 446 = 529, which is inside 540, so it is not moved.
        EXPECT_EQ(container.origin.x, c.x);
        EXPECT_EQ(container.size.width, c.width);
        EXPECT_LE(container.size.height, area.height);
        if (c.sheet) {
            EXPECT_EQ(area.width, 540);
        } else {
            // Full screen the container has its fixed height; in the sheet only the upper limit
            // above applies.
            EXPECT_EQ(container.size.height, 700);
        }
        const auto save = form->saveButton()->frame();
        EXPECT_LE(save.origin.y + save.size.height, container.size.height);
        EXPECT_EQ(save.size.width, container.size.width);
        const auto table = form->tableView()->frame();
        EXPECT_LE(table.origin.x + table.size.width, container.size.width);
        // The table's frame is relative to the container, so the container's own y is added before
        // comparing with the content area.
        EXPECT_LE(container.origin.y + table.origin.y + table.size.height, area.height);
    }
}

// On a tablet the birthday popover comes again from the form's popover rectangle (the birthday
// row) after each turn of the device, in the sheet that keeps to the middle of the window and in
// a container's panel.
TEST_F(AccountForm, OnATabletTheBirthdayPopoverFollowsItsRowAfterATurn) {
    ASSERT_TRUE(signIn());
    struct Case {
        int mode;
        bool panel;
    };
    for (const Case c : {Case{Form::kModeRegister, false}, Case{Form::kModeEditProfile, false},
                         Case{Form::kModeEditProfile, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.panel ? " in a panel" : ""));
        ui::Device::current().setPad();
        c.panel ? openInPanel(c.mode) : openInSheet(c.mode);
        ui::TestDriver driver;
        ASSERT_TRUE(driver.tap("Birthday"));
        settle();
        // Turned twice with no dismissal in between, so the popover has to find its row again from
        // a position it was itself moved to.
        for (int turn = 1; turn <= 2; ++turn) {
            SCOPED_TRACE(turn);
            window->rotate();
            settle();
            // Asked for again after each turn, since the form may by then show a different popover
            // object.
            auto popover = form->defaultPopover();
            ASSERT_TRUE(popover);
            ASSERT_TRUE(popover->isPopoverVisible());
            // The row is converted to window coordinates so that it can be compared directly with
            // the popover's content frame, wherever the sheet or panel lies.
            const gfx::Rect row =
                form->view()->convertRectToView(form->popoverRect(), window.get());
            const gfx::Rect shown = popover->contentFrame();
            EXPECT_EQ(shown.y(), row.maxY()) << "right under the row";
            // The centres may differ by up to half the popover's width: a popover shifted to stay
            // on screen still has to reach under the middle of the row.
            EXPECT_NEAR(shown.center().x, row.center().x, shown.width() / 2);
            const gfx::Rect sheet =
                form->view()->convertRectToView(form->view()->bounds(), window.get());
            EXPECT_TRUE(window->bounds().contains(sheet)) << "the form lies in the window";
            EXPECT_TRUE(sheet.contains(shown.origin));
        }
        // Closed by hand, so that no popover is left up when the next case opens its own form.
        form->defaultPopover()->dismissPopoverAnimated(false);
    }
}

TEST_F(AccountForm, WithoutASignedInUserTheEditFormHasOnlyItsFields) {
    open(Form::kModeEditProfile);
    // The fields now sit in section 0. With a user signed in they are in section 1, after the
    // avatar's section.
    EXPECT_EQ(form->tableView()->numberOfSections(), 1);
    EXPECT_EQ(rowTags(0), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(form->addAvatarButton());
    // SetUp made 2 the default, and with no user to supply a gender the form falls back on it.
    EXPECT_EQ(form->gender(), 2) << "the customization's default";
}

TEST_F(AccountForm, RegistrationSendsTheFormsValuesAndChecksPasswordsFirst) {
    // A null alert means the case must be sent. An empty sentGender means the request must carry
    // no gender at all, as opposed to an empty one.
    struct Case {
        const char* name;
        const char* password;
        const char* nameField;
        int gender;
        std::optional<base::Time> birthday;
        const char* alert;  // none: sent
        std::optional<std::string> sentGender;
    };
    // The first case breaks two rules at once and expects the password alert, which fixes the
    // order of the checks. With 6 characters the password passes and the missing name is reported.
    const Case cases[] = {
        {"5 characters and no name", "12345", "", 1, {}, "The password is too short.", {}},
        {"no name", "123456", "", 1, {}, "Please enter your name.", {}},
        {"male, 1965", "123456", "Dee", 1, utcDate(1965, 3, 1), nullptr, "M"},
        {"female", "123456", "Dee", 2, {}, nullptr, "F"},
        {"no gender", "123456", "Dee", 0, {}, nullptr, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that registered leaves a signed-in user behind, and one that was stopped leaves
        // its alert. Both are cleared, since the checks below expect exactly one alert or a log
        // holding only this case's events.
        QVSAppManager::manager()->deauthorizeUser();
        for (const auto& a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        tracker->log.clear();
        open(Form::kModeRegister);
        // The counter gives every case an address the peer has not registered yet: dee1, dee2 and
        // so on.
        form->setEmail("dee" + std::to_string(++n) + "@halvio.test");
        form->setPassword(std::string(c.password));
        form->setName(std::string(c.nameField));
        form->setGender(c.gender);
        form->setBirthday(c.birthday);
        int before = requestsTo("user/register");
        form->rightBarButtonTouched();
        if (c.alert) {
            // The alert is expected right after the call, with no advance of the run loop, because
            // these checks need no answer from the peer.
            ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
            EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), c.alert);
            EXPECT_EQ(requestsTo("user/register"), before);
            EXPECT_TRUE(form->saveButton()->isEnabled());
            continue;
        }
        // Waits for the second entry, the completed registration; the request alone would be too
        // early to check the delegate.
        waitUntil([&] { return tracker->log.size() >= 2; });
        auto sent = lastBodyTo("user/register");
        EXPECT_EQ(sent["gender"].isNull(), !c.sentGender);
        if (c.sentGender) {
            EXPECT_EQ(sent["gender"], base::Value(*c.sentGender));
        }
        EXPECT_EQ(sent["birthday"].isNull(), !c.birthday);
        if (c.birthday) {
            EXPECT_LT(sent["birthday"].doubleValue(), 0) << "before 1970";
        }
        EXPECT_TRUE(sent["location"].isNull());
        EXPECT_EQ(tracker->log, (std::vector<std::string>{"Auth register", "complete email"}));
        // The first two cases end at an alert and never reach the delegate, so the third case
        // expects 3 - 2 = 1 call and the fifth 5 - 2 = 3.
        EXPECT_EQ(delegate->finished, n - 2);
    }
}

TEST_F(AccountForm, APickedAvatarIsUploadedBeforeTheDelegateHears) {
    open(Form::kModeRegister);
    // Hands the form a picture directly, in place of a choice made in the picker. This marks the
    // image as updated, and the save then uploads it.
    form->imageLoaded(gfx::Image::filled(gfx::Color::white(), {150, 150}));
    EXPECT_TRUE(form->imageUpdated());
    form->setEmail("ava@halvio.test");
    form->setPassword("123456");
    form->setName("Ava");
    form->rightBarButtonTouched();
    // Waits for the delegate and not for the upload: a form that called the delegate first would
    // end the wait with no picture counted.
    waitUntil([&] { return delegate->finished > 0; });
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(delegate->picturesAtFinish, 1) << "after the picture went";
}

TEST_F(AccountForm, PasswordChangeChecksBeforeAnyRequest) {
    ASSERT_TRUE(signIn());
    struct Case {
        std::optional<std::string> password, confirmation;
        const char* alert;
    };
    // The first pair matches but is short, so length is what fails. At 6 characters the comparison
    // decides, and a confirmation that was never set counts as different.
    const Case cases[] = {{"12345", "12345", "The password is too short."},
                          {"123456", "1234567", "The passwords do not match."},
                          {"123456", std::nullopt, "The passwords do not match."}};
    for (const auto& c : cases) {
        for (const auto& a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        open(Form::kModeChangePassword);
        form->setPassword(c.password);
        form->setConfirmPassword(c.confirmation);
        // Requests to every path are counted, so the unchanged total rules out any request and not
        // just the password one.
        int before = int(peer->requests().size());
        form->rightBarButtonTouched();
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), c.alert);
        EXPECT_EQ(int(peer->requests().size()), before);
    }
}

// Mode 4 sends what the form holds (nothing becomes empty), says so and goes back on success;
// a refusal keeps the form with its save button; the event comes either way.
TEST_F(AccountForm, EmailChangeSendsTheFormsValuesAndReportsTheOutcome) {
    ASSERT_TRUE(signIn());
    struct Case {
        const char* name;
        std::optional<std::string> email, password;
        bool accepted;
    };
    // The two refusals come before the accepted change, so all three cases start from the seeded
    // account's own address and password.
    const Case cases[] = {
        {"refused password", "new@halvio.test", "wrong-one", false},
        {"nothing typed", std::nullopt, std::nullopt, false},
        {"accepted", "new@halvio.test", peers::SocialPeer::kSeedPassword, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        tracker->log.clear();
        open(Form::kModeChangeEmail);
        form->setEmail(c.email);
        form->setPassword(c.password);
        int sent = requestsTo("user/email");
        form->rightBarButtonTouched();
        // Checked before the loop advances: the button must go off with the press itself, not with
        // the reply.
        EXPECT_FALSE(form->saveButton()->isEnabled());
        waitUntil([&] { return !tracker->log.empty(); });
        // Exactly one request goes out even with nothing typed. Unlike registration, this form
        // raises no alert of its own and leaves the verdict to the peer.
        EXPECT_EQ(requestsTo("user/email"), sent + 1);
        auto body = lastBodyTo("user/email");
        EXPECT_EQ(body["email"], base::Value(c.email.value_or("")));
        EXPECT_EQ(body["password"], base::Value(c.password.value_or("")));
        EXPECT_EQ(tracker->log,
                  std::vector<std::string>{c.accepted ? "Change Email" : "Change Email failed"});
        if (!c.accepted) {
            EXPECT_EQ(stack->topViewController(), form);
            EXPECT_TRUE(form->saveButton()->isEnabled());
            continue;
        }
        EXPECT_EQ(stack->topViewController(), rootScreen);
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back()->message(), "Your e-mail address has been changed.");
    }
}

// Closing the form the Facebook sign-in opened undoes that sign-in before the login goes away.
TEST_F(AccountForm, ClosingTheFacebookFormSignsOutFirst) {
    ASSERT_TRUE(signIn());
    auto manager = QVSAppManager::manager();
    // The user signed in by e-mail, so the session is given a Facebook id by hand to stand as one
    // the Facebook sign-in opened.
    manager->session()->facebookId = "fb-77";
    // Starts as true, so a completion that never runs fails the check as well.
    bool authorizedAtCompletion = true;
    int completions = 0;
    QVSocialFlow::defaultFlow()->setLoginCompletion([&] {
        ++completions;
        // Read inside the completion: afterwards the user is signed out in either order, and only
        // the value at this moment tells which came first.
        authorizedAtCompletion = QVSAppManager::manager()->isUserAuthorized();
    });
    openInSheet(Form::kModeFacebook);
    ASSERT_TRUE(driver.tap("Close"));
    settle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(authorizedAtCompletion);
    EXPECT_FALSE(manager->isUserAuthorized());
    // The session object outlives the sign-out; it is the Facebook id in it that must be emptied.
    ASSERT_TRUE(manager->session());
    EXPECT_EQ(manager->session()->facebookId, "");
}

TEST_F(AccountForm, ProfileSavePopsByModeAndARefusalPutsTheUserBack) {
    ASSERT_TRUE(signIn());
    auto id = QVSUser::currentUser().userId();
    std::vector<base::Value> posted;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUpdatedObjectNotification,
        [&](const base::Notification& note) { posted.push_back(note.userInfo); });
    struct Case {
        int mode;
        bool refused;
        int delegateCalls;
    };
    // Modes 1 and 2 both go back to the root screen after a successful save, but only mode 1 tells
    // the delegate.
    for (const Case& c : {Case{1, false, 1}, Case{2, false, 0}, Case{2, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.refused ? " refused" : ""));
        // A save that went through asks for the user's info again ("user/info" too): that
        // request must be answered before a refusal is scripted for the next save.
        ASSERT_TRUE(base::RunLoop::main().runUntil(
            [] { return net::HttpClient::runningTaskCountOfAllClients() == 0; }, 20));
        delegate->finished = 0;
        posted.clear();
        auto before = QVSUser::currentUser();
        // Copied before the form touches the user, since a refused save must bring this name back.
        std::string oldName = before.name();
        open(c.mode);
        form->setName("Renamed");
        form->setGender(0);
        // Scripted only once the form is open, so that the 500 meets the save and not a request
        // sent on the way there.
        if (c.refused) peer->script("user/info", peers::PeerReply::text("down", 500), 1);
        int sent = requestsTo("user/info");
        form->rightBarButtonTouched();
        // The request alone does not show how the save ended. The wait also needs the sign of its
        // outcome: the save button enabled again after a refusal, the notification after a
        // success.
        waitUntil([&] {
            return requestsTo("user/info") > sent &&
                   (c.refused ? form->saveButton()->isEnabled() : !posted.empty());
        });
        if (c.refused) {
            EXPECT_EQ(QVSUser::currentUser().name(), oldName);
            EXPECT_EQ(stack->topViewController(), form);
            continue;
        }
        EXPECT_TRUE(lastBodyTo("user/info")["gender"].isNull()) << "no gender for 0";
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0]["type"], base::Value("user"));
        EXPECT_EQ(posted[0]["userId"], base::Value(*id));
        EXPECT_EQ(stack->topViewController(), rootScreen);
        EXPECT_EQ(delegate->finished, c.delegateCalls);
    }
}

// In a sheet, the account form and find friends keep the sheet in place over the keyboard while
// they show; once they go the sheet rests on the keyboard again.
TEST_F(AccountForm, InASheetTheFormAndFindFriendsHoldTheSheetOverTheKeyboard) {
    ui::Device::current().setPad();
    openInSheet(Form::kModeRegister);
    // The stack sits directly in the container that openInSheet made, so its parent is the object
    // whose keyboard setting changes.
    auto container =
        std::dynamic_pointer_cast<QVSContainerController>(stack->parentViewController());
    ASSERT_TRUE(container);
    const std::shared_ptr<ui::ViewController> screens[] = {
        form, std::make_shared<QVSAddFriendsViewController>()};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen->className());
        // The form is already on top from openInSheet; find friends still has to be pushed.
        if (stack->topViewController() != screen) {
            stack->pushViewController(screen, true);
            settle();
        }
        EXPECT_FALSE(container->keyboardToBottom()) << "while it shows";
        // Going back to the plain start screen is what should restore the setting, and it leaves
        // the stack ready for the next screen.
        stack->popViewControllerAnimated(true);
        settle();
        EXPECT_TRUE(container->keyboardToBottom()) << "once it went";
    }
}

// Registering, the place row takes the name of where the device is, known already or found
// later, unless the person typed a place first.
TEST_F(AccountForm, RegistrationFillsThePlaceFromTheLocationUntilOneIsTyped) {
    struct Case {
        const char* name;
        bool known;
        const char* typed;
        const char* place;
    };
    for (const Case& c : {Case{"found later", false, nullptr, "Lisbon"},
                          Case{"known already", true, nullptr, "Lisbon"},
                          Case{"typed first", false, "Porto", "Porto"}}) {
        SCOPED_TRACE(c.name);
        // A new manager forgets the location delivered in the case before. Without it "typed
        // first", which follows "known already", would start with a place already known.
        QVSAppManager::resetManager();
        svc::LocationServices::setLocationServicesEnabled(true);
        // The geocoder answers from this script, so the coordinates delivered below do not decide
        // the name. Of the parts given, the row must show Lisbon.
        svc::Geocoder::setScriptedAnswer({{"", "Lisbon", "Lisboa", "Portugal"}});
        auto manager = QVSAppManager::manager();
        ASSERT_TRUE(manager->locationManager());
        // Delivered before the form exists, so the form has to pick up a location the manager
        // already holds instead of waiting for news of one.
        if (c.known) {
            manager->updateLocation();
            manager->locationManager()->deliver({38.7, -9.1, 30}, 10);
            ASSERT_TRUE(manager->location());
        }
        open(Form::kModeRegister);
        std::shared_ptr<QVSRegisterViewCell> row;
        // The row is found by its tag and not by a fixed index, so the test holds if the fields
        // are put in another order.
        for (int i = 0; i < form->tableView()->numberOfRowsInSection(1) && !row; ++i) {
            auto cell = std::dynamic_pointer_cast<QVSRegisterViewCell>(
                form->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(i, 1)));
            if (cell && cell->tag() == Form::kFieldLocation) row = cell;
        }
        ASSERT_TRUE(row);
        if (c.typed) {
            // The typed place is confirmed with return before any location arrives. The late
            // answer then finds the field filled and must leave it alone.
            ASSERT_TRUE(driver.type(row->editField(), c.typed));
            row->editField()->pressReturn();
        }
        if (!c.known) manager->locationManager()->deliver({38.7, -9.1, 30}, 10);
        settle();
        EXPECT_EQ(form->location(), std::optional<std::string>(c.place));
        EXPECT_EQ(row->editField()->text(), c.place);
    }
}

// A row's caption sits at 15, as wide as its text; the field starts 5 after it, ends 15 before
// the right edge and lowers its text to the caption's line.
TEST(AccountFormRow, TheFieldFollowsItsCaption) {
    ui::Device::current().setPhone(568);
    // Carries the width from one pass to the next: "Name" only has to be wider than 0, "Date of
    // birth" wider than "Name".
    double shortWidth = 0;
    for (const char* caption : {"Name", "Date of birth"}) {
        SCOPED_TRACE(caption);
        auto row = std::make_shared<QVSRegisterViewCell>(ui::TableViewCell::Style::Default, "row");
        auto& cell = *row;
        cell.setFrame({0, 0, 320, 50});
        cell.setCaption(caption);
        cell.layoutIfNeeded();
        const gfx::Rect label = cell.nameLabel()->frame();
        const gfx::Rect field = cell.editField()->frame();
        const double W = cell.contentView()->bounds().width();
        EXPECT_EQ(label.origin, (gfx::Point{15, 0}));
        EXPECT_EQ(label.height(), 50);
        EXPECT_GT(label.width(), shortWidth) << "as wide as its text";
        shortWidth = label.width();
        const double scale = ui::Device::current().scale();
        // The difference between the two fonts' ascenders, rounded up to a whole pixel. At scale 2
        // a difference of 1.3 points gives ceil(2.6) / 2 = 1.5.
        const double offset = std::ceil(float((cell.nameLabel()->font().ascender() -
                                               cell.editField()->font().ascender()) *
                                              scale)) /
                              scale;
        // The 20 is the gap of 5 plus the right margin of 15. With W = 320 and a caption ending at
        // 60, the field starts at 65, is 320 - 60 - 20 = 240 wide and ends at 305. Its top is
        // offset + 1 and its height 49 - offset, so it always ends at the row's bottom, 50.
        EXPECT_EQ(field, (gfx::Rect{label.maxX() + 5, offset + 1, W - label.maxX() - 20,
                                    50 - 1 - offset}));
        EXPECT_EQ(field.maxX(), W - 15);
        EXPECT_EQ(cell.editField()->borderStyle(), ui::TextField::BorderStyle::None);
    }
}

// A host's form with fields 11 to 15: its hook fills them, 11 and 12 take numbers, 13 to 15
// are read-only with a disclosure and open the host's screens.
struct HostForm : QVSRegisterViewController {
    using QVSRegisterViewController::QVSRegisterViewController;
    // Both texts are built from the cell's tag, so they come out right only if the form has set
    // the field number before calling this hook.
    void fillProfileValueForCell(const std::shared_ptr<QVSRegisterViewCell>& cell) override {
        cell->setCaption("Field " + std::to_string(cell->tag()));
        cell->setValue("v" + std::to_string(cell->tag()));
    }
    // These three overrides present nothing and only note their name, so a test can see which
    // screen a row asked for.
    void showLifestyleController() override { opened.push_back("lifestyle"); }
    void showMeasurementSystemViewController() override { opened.push_back("measures"); }
    void showRestrictionsController() override { opened.push_back("restrictions"); }
    std::vector<std::string> opened;
};

TEST_F(AccountForm, AHostsFieldsAreFilledByItsHookAndOpenItsScreens) {
    auto host = std::make_shared<HostForm>(Form::kModeRegister);
    // The fields are set before the form is pushed and its table is read, and only for the mode
    // this form was made with.
    host->setRegistrationFields({11, 12, 13, 14, 15}, Form::kModeRegister);
    rootScreen = std::make_shared<QVSViewController>();
    stack = QVSNavigationController::create(rootScreen);
    window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    settle();
    stack->pushViewController(host, false);
    settle();
    auto table = host->tableView();
    struct Case {
        int field;
        bool readOnly;
        const char* opens;  // none: nothing
    };
    const Case cases[] = {{11, false, nullptr},
                          {12, false, nullptr},
                          {13, true, "lifestyle"},
                          {14, true, "measures"},
                          {15, true, "restrictions"}};
    for (int row = 0; row < 5; ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.field);
        const auto ip = ui::IndexPath::forRow(row, 1);
        auto cell =
            std::dynamic_pointer_cast<QVSRegisterViewCell>(table->cellForRowAtIndexPath(ip));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->tag(), c.field);
        EXPECT_EQ(cell->editField()->text(), "v" + std::to_string(c.field));
        EXPECT_EQ(cell->editField()->isEnabled(), !c.readOnly);
        if (!c.readOnly)
            EXPECT_EQ(cell->editField()->keyboardType(), ui::KeyboardType::NumbersAndPunctuation);
        EXPECT_EQ(cell->accessoryType(), c.readOnly
                                             ? ui::TableViewCell::Accessory::DisclosureIndicator
                                             : ui::TableViewCell::Accessory::None);
        // Emptied for each row, so the comparison below shows what this selection opened and
        // nothing earlier.
        host->opened.clear();
        // Called on the form itself, as the table would do for a tap. Rows 11 and 12 must leave
        // the list empty.
        host->didSelectRowAtIndexPath(*table, ip);
        EXPECT_EQ(host->opened,
                  c.opens ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
    }
}

// On a tablet the form's avatar button offers the add-photo menu under the avatar; choosing the
// albums closes the menu and goes on to the library.
TEST_F(AccountForm, OnATabletTheAvatarButtonOffersTheAddPhotoMenu) {
    // The menu lists only sources that have something to give, so the library needs a picture
    // before the albums can be offered.
    testsupport::addLibraryPicture("beach.png", 40, 30);
    ui::Device::current().setPad();
    openInSheet(Form::kModeRegister);
    ASSERT_TRUE(driver.tap(form->addAvatarButton()));
    settle();
    EXPECT_EQ(form->currentPopoverType(), Form::kPopoverAddPhoto);
    auto menu = form->defaultPopover();
    ASSERT_TRUE(menu && menu->isPopoverVisible());
    auto content = std::dynamic_pointer_cast<QVSAddPhotoPopover>(menu->contentViewController());
    ASSERT_TRUE(content);
    // The cast turns the form into a pointer of the delegate's type, so both sides compare as the
    // same kind of pointer.
    EXPECT_EQ(content->delegate(),
              std::dynamic_pointer_cast<QVSAddPhotoPopoverControllerDelegate>(form));
    const gfx::Rect anchor = form->view()->convertRectToView(form->popoverRect(), window.get());
    const gfx::Rect avatar =
        form->addAvatarButton()->convertRectToView(form->addAvatarButton()->bounds(), window.get());
    // With an avatar at y 300 and 100 high, the anchor starts at 100 and is 270 high. It ends at
    // 370, which is 30 above the avatar's lower edge at 400.
    EXPECT_EQ(anchor,
              (gfx::Rect{avatar.x(), avatar.y() - 200, avatar.width(), avatar.height() + 170}));
    // Reports the choice straight to the form, as the menu does to its delegate when the albums
    // row is tapped.
    form->addPhotoPopoverControllerDidSelectItem(QVSAddPhotoPopoverControllerDelegate::kItemAlbums);
    settle();
    EXPECT_FALSE(menu->isPopoverVisible()) << "the menu goes";
    EXPECT_EQ(form->currentPopoverType(), Form::kPopoverPhotoSource);
    // The same accessor now gives the library's popover, which is why the menu was kept in a
    // variable of its own to check that it closed.
    auto library = form->defaultPopover();
    ASSERT_TRUE(library && library->isPopoverVisible());
    auto picker =
        std::dynamic_pointer_cast<svc::ImagePickerController>(library->contentViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), svc::ImagePickerController::SourceType::PhotoLibrary);
    // A tap outside closes the library and lets the capture go.
    library->dismissByUser();
    settle();
    EXPECT_FALSE(library->isPopoverVisible());
}

// Sections end in a one-pixel footer: white 0.8 on phones, clear on tablets.
TEST_F(AccountForm, SectionFootersAreOnePixelAndGreyOnlyOnPhones) {
    // The phone comes first because SetUp has already chosen one; only the second pass changes the
    // device.
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) ui::Device::current().setPad();
        open(Form::kModeRegister);
        auto& table = *form->tableView();
        // One pixel expressed in points: at scale 2 this is 1 / 2 = 0.5.
        EXPECT_EQ(form->heightForFooterInSection(table, 1),
                  std::optional<double>(1 / ui::Device::current().scale()));
        auto footer = form->viewForFooterInSection(table, 1);
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->backgroundColor(),
                  pad ? gfx::Color::clear() : gfx::Color::whiteLevel(0.8, 1));
    }
}

// A row's field takes typing as it is: no capital, no correction.
TEST_F(AccountForm, RowsTakeTypingAsItIs) {
    open(Form::kModeRegister);
    // Row 2 of section 1 is the name: registration lists the fields 1, 2, 5 and so on, which makes
    // 5 the third row.
    auto cell = std::dynamic_pointer_cast<QVSRegisterViewCell>(
        form->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 1)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->editField()->autocorrectionType(), ui::TextAutocorrectionType::No);
    EXPECT_EQ(cell->editField()->autocapitalizationType(), ui::TextAutocapitalizationType::None);
    ASSERT_TRUE(driver.type(cell->editField(), "dee. lane"));
    cell->editField()->pressReturn();
    EXPECT_EQ(form->name(), "dee. lane");
}

TEST_F(AccountForm, RowsShowNoBreakSpacesWhileEditingAndResetTheirKeyboard) {
    open(Form::kModeRegister);
    auto cell = std::dynamic_pointer_cast<QVSRegisterViewCell>(
        form->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 1)));
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->tag(), Form::kFieldName);
    ASSERT_TRUE(driver.type(cell->editField(), "Dee Lane"));
    // While editing, the field shows U+00A0 between the words. Ending the edit must turn it back,
    // as the form's name is compared with an ordinary space below.
    EXPECT_EQ(cell->editField()->text(), "Dee\u00A0Lane");
    cell->editField()->pressReturn();
    EXPECT_FALSE(cell->editField()->isFirstResponder());
    EXPECT_EQ(form->name(), "Dee Lane");
    // Editing again selects the whole text: the first key replaces it.
    ASSERT_TRUE(driver.type(cell->editField(), "Z"));
    EXPECT_EQ(cell->editField()->text(), "Z");

    cell->setCellStyle(QVSRegisterViewCell::kStyleEmail);
    EXPECT_EQ(cell->editField()->keyboardType(), ui::KeyboardType::EmailAddress);
    // Every pass goes through the numbers style first, so the default keyboard afterwards proves a
    // reset and not a setting that was never changed. Style 1 hides its text and style 3 cannot be
    // edited.
    for (int style : {0, 1, 3}) {
        cell->setCellStyle(QVSRegisterViewCell::kStyleNumbers);
        cell->setCellStyle(style);
        EXPECT_EQ(cell->editField()->keyboardType(), ui::KeyboardType::Default) << style;
        EXPECT_EQ(cell->editField()->isEnabled(), style != 3);
        EXPECT_EQ(cell->editField()->isSecureTextEntry(), style == 1);
    }
}

TEST_F(AccountForm, TheKeyboardMovesTheTableOverItsDurationAndTheSaveButtonKeepsEditing) {
    open(Form::kModeRegister);
    auto table = form->tableView();
    const double fullHeight = table->frame().size.height;
    auto cell = std::dynamic_pointer_cast<QVSRegisterViewCell>(
        table->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 1)));
    ASSERT_TRUE(cell);
    // Nothing may be moving beforehand, or the count after typing would not show that the keyboard
    // started the animation.
    ASSERT_EQ(ui::View::runningAnimationCount(), 0);
    ASSERT_TRUE(driver.type(cell->editField(), "Dee"));
    // The frame already has its reduced height while the animation is still running, so both can
    // be checked without advancing.
    EXPECT_LT(table->frame().size.height, fullHeight);
    EXPECT_GT(ui::View::runningAnimationCount(), 0);
    ui::TestDriver::advance(ui::Keyboard::kAnimationDuration);
    EXPECT_EQ(ui::View::runningAnimationCount(), 0);

    // The form's tap that ends editing: not on the save button, anywhere else.
    std::shared_ptr<ui::TapGestureRecognizer> tap;
    // Looks only at the recognizers on the form's own view, and keeps the last tap recognizer if
    // there are several.
    for (const auto& g : form->view()->gestureRecognizers())
        if (auto t = std::dynamic_pointer_cast<ui::TapGestureRecognizer>(g)) tap = t;
    ASSERT_TRUE(tap);
    auto save = form->saveButton();
    // The recognizer is given points in the form view's coordinates, hence the conversions. False
    // means it turned the tap down, so the field must keep the focus.
    EXPECT_FALSE(tap->tap(save->convertPointToView(save->bounds().center(), form->view().get())));
    EXPECT_TRUE(cell->editField()->isFirstResponder());
    const auto blank = form->contentView()->convertPointToView({1, 1}, form->view().get());
    EXPECT_TRUE(tap->tap(blank));
    EXPECT_FALSE(cell->editField()->isFirstResponder());
    ui::TestDriver::advance(ui::Keyboard::kAnimationDuration);
    EXPECT_EQ(table->frame().size.height, fullHeight);
}

// In a tablet's sheet, typing keeps the save button above the keyboard and inside the sheet,
// upright and turned.
TEST_F(AccountForm, InATabletSheetTheSaveButtonStaysAboveTheKeyboard) {
    struct Case {
        const char* name;
        int mode;
        bool landscape;
    };
    for (const Case& c : {Case{"register, portrait", Form::kModeRegister, false},
                          Case{"register, landscape", Form::kModeRegister, true},
                          Case{"password, landscape", Form::kModeChangePassword, true}}) {
        SCOPED_TRACE(c.name);
        ui::Device::current().setPad();
        // Applied after setPad, so landscape changes the size of a tablet already chosen, and the
        // sheet opened next is laid out for it.
        if (c.landscape) ui::Device::current().setScreenSize({1024, 768});
        openInSheet(c.mode);
        // Takes the first visible field, whichever it is: the modes tested start with different
        // ones.
        auto cell = std::dynamic_pointer_cast<QVSRegisterViewCell>(
            form->tableView()->visibleCells().front());
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.type(cell->editField(), "Dee"));
        ui::TestDriver::advance(ui::Keyboard::kAnimationDuration);
        ASSERT_TRUE(ui::Keyboard::isVisible());
        auto save = form->saveButton();
        // Button and sheet are both brought into window coordinates, to be compared with each
        // other and with the keyboard's frame.
        const gfx::Rect button = save->convertRectToView(save->bounds(), window.get());
        const gfx::Rect sheet =
            form->view()->convertRectToView(form->view()->bounds(), window.get());
        EXPECT_LE(button.maxY(), ui::Keyboard::frame().minY());
        EXPECT_LE(button.maxY(), sheet.maxY());
        EXPECT_GE(button.minY(), sheet.minY());
        const auto table = form->tableView()->frame();
        // A table squeezed to nothing would satisfy the next check too, so it must keep some
        // height.
        EXPECT_GT(table.size.height, 0);
        EXPECT_LE(table.maxY(), save->frame().minY());
        // The keyboard is put away and the loop advanced, so the next case opens its sheet with no
        // keyboard showing.
        ui::Keyboard::resign(cell->editField().get());
        ui::TestDriver::advance(1);
    }
}

TEST_F(AccountForm, GenderRowTogglesFromTheDefault) {
    open(Form::kModeRegister);
    // From 0, no gender, the first switch goes to the customization's default, which SetUp made 2.
    // After that the values alternate: 2, 1, 2.
    form->setGender(0);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        form->switchGender();
        seen.push_back(form->gender());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(form->genderString(), "Female");
}

TEST_F(AccountForm, TheBirthdayIsTheSameDayInEveryZoneAndThePickerStartsToday) {
    open(Form::kModeRegister);
    EXPECT_EQ(form->birthdayString(), "");
    form->showDatePickerFromRect({});
    settle();
    // On a phone the picker comes in a presented navigation controller and not in a popover, so an
    // empty rectangle is enough to open it.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(form->presentedViewController());
    ASSERT_TRUE(nav);
    auto picker = std::dynamic_pointer_cast<QVSDatePickerViewController>(nav->topViewController());
    ASSERT_TRUE(picker);
    // With no birthday set the picker begins at the current time; the 5 allows for what passes
    // between opening and this check.
    EXPECT_NEAR(picker->picker()->date().seconds(), base::Clock::current()->now().seconds(), 5)
        << "today";
    form->setBirthday(utcDate(1965, 3, 1));
    std::string shown;
    // Formatting in the default zone could move the date: Pago Pago is behind UTC, so the start of
    // 1 March there is still 28 February. The text taken under UTC is the one the other zones must
    // repeat.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        base::TimeZone::setDefault(base::TimeZone::named(zone));
        if (shown.empty()) shown = form->birthdayString();
        EXPECT_EQ(form->birthdayString(), shown) << zone;
    }
    // The default zone is shared by the whole process, so it is set to UTC again before other
    // tests run.
    base::TimeZone::setDefault(base::TimeZone::utc());
    EXPECT_NE(shown.find("1965"), std::string::npos) << shown;
}

// The birthday speaks the language the application was switched to, in the region's order: its
// row and the picker's month wheel, beside the form's own texts.
TEST_F(AccountForm, TheBirthdaySpeaksTheApplicationsLanguage) {
    // LC_ALL and LC_TIME take precedence over LANG, so both have to go before LANG can set the
    // region.
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    setenv("LANG", "en_US.UTF-8", 1);
    struct Case {
        const char* language;
        const char* caption;  // the birthday row's
        const char* row;
        const char* wheels;  // month, day, year
    };
    // The wheels keep month, day, year, the order of the en_US region, in all three languages, and
    // only the month's name changes. English stands last, which leaves the application in the
    // language whose captions the other tests look for.
    const Case cases[] = {
        {"de", "Geburtstag", "12.05.1990", "Mai 12 1990"},
        {"ru", "Дата рождения", "12 мая 1990\u202fг.", "май 12 1990"},  // a narrow no-break space
        {"en", "Birthday", "May 12, 1990", "May 12 1990"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        QVLocalization::changeApplicationLanguage(c.language);
        open(Form::kModeRegister);
        EXPECT_TRUE(driver.find(c.caption));
        form->showDatePickerFromRect({});
        settle();
        auto nav =
            std::dynamic_pointer_cast<ui::NavigationController>(form->presentedViewController());
        ASSERT_TRUE(nav);
        auto picker =
            std::dynamic_pointer_cast<QVSDatePickerViewController>(nav->topViewController());
        ASSERT_TRUE(picker);
        picker->picker()->pickDay(1990, 5, 12);
        // The closing quote is part of the search, so the wheels must show exactly this text and
        // nothing after it.
        EXPECT_NE(driver.describe().find(std::string("shows=\"") + c.wheels + "\""),
                  std::string::npos)
            << driver.describe();
        // Calls the delegate method by hand with the picked date, in place of confirming it in the
        // picker; the form then has to refresh its row.
        form->datePickerViewController(picker, picker->picker()->date());
        settle();
        EXPECT_TRUE(driver.find(c.row)) << driver.describe();
    }
}

TEST_F(AccountForm, APlaceholderPictureAsksForAnAvatarAndUploadsNothing) {
    ASSERT_TRUE(signIn());
    // The two addresses fix the rule: the last part of the path decides and the query does not
    // count, so a folder called anonymous.jpg does not make ann.jpg a placeholder.
    EXPECT_TRUE(QVSUser::isPlaceholderPictureUrl("https://x.test/images/anonymous.jpg?v=2"));
    EXPECT_FALSE(QVSUser::isPlaceholderPictureUrl("https://x.test/anonymous.jpg/ann.jpg"));
    open(Form::kModeEditProfile);
    form->showAvatar("/tmp/cache/anonymous.jpg");
    EXPECT_EQ(form->addAvatarButton()->titleForState(ui::ControlState::Normal), "Add photo");
    EXPECT_FALSE(form->imageUpdated());
    int pictures = requestsTo("user/picture");
    form->rightBarButtonTouched();
    // The return to the root screen shows that the save is over. Only then does an unchanged
    // number of picture requests mean that none was sent.
    waitUntil([&] { return stack->topViewController() == rootScreen; });
    EXPECT_EQ(requestsTo("user/picture"), pictures);
}

TEST_F(AccountForm, APickedPictureBecomesACircleOfTheButtonsSize) {
    ASSERT_TRUE(signIn());
    open(Form::kModeEditProfile);
    // 150 x 150 pixels at the screen's scale.
    form->imageLoaded(gfx::Image::filled(gfx::Color::white(), {75, 75}, 2));
    auto image = form->addAvatarButton()->imageForState(ui::ControlState::Normal);
    ASSERT_TRUE(image);
    // The size is in points: 150 pixels at scale 2 are 75.
    EXPECT_EQ(image->size(), (gfx::Size{75, 75}));
    EXPECT_TRUE(form->imageUpdated());
    EXPECT_EQ(form->addAvatarButton()->titleForState(ui::ControlState::Normal), "Change photo");
}

}  // namespace

// On each phone the registration form, pushed on the sign-in's stack while that is still coming
// up (a quick tap on Register), fills the screen: the table above, the save button along the
// bottom, whole and tappable.
// On a phone a form taller than its room ends on a whole row above the save button, so the first
// picture cuts no row through its text; the rest scrolls into view.
TEST_F(AccountForm, OnAPhoneTheFormEndsOnAWholeRowAboveSave) {
    for (int mode : {Form::kModeRegister, Form::kModeEditProfile}) {
        for (double height : {568.0, 480.0}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(int(height)));
            ui::Device::current().setPhone(height);
            open(mode);
            auto table = form->tableView();
            const gfx::Rect frame = table->frame();
            // The button is converted into the coordinates of the table's superview, the ones the
            // table's frame is already in.
            const auto save = form->saveButton()->convertRectToView(form->saveButton()->bounds(),
                                                                    table->superview().get());
            EXPECT_LE(frame.maxY(), save.minY());
            for (int section = 0; section < table->numberOfSections(); ++section) {
                for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
                    const gfx::Rect r = table->rectForRowAtIndexPath({section, row});
                    // The space between table and button must be smaller than any row. With rows
                    // of 50 it stays under 50, so the table gives up no more than rounding down to
                    // a whole row needs.
                    EXPECT_GT(frame.maxY(), save.minY() - r.height()) << "a row's gap at most";
                    // Row rectangles are in the table's content, of which an unscrolled table
                    // shows 0 to its own height. At a height of 300 a row from 270 to 320 is cut
                    // and fails, while one from 250 to 300 just fits.
                    EXPECT_FALSE(r.minY() < frame.height() && r.maxY() > frame.height())
                        << section << " " << row;
                }
            }
        }
    }
}

TEST_F(AccountForm, OnAPhoneTheSaveButtonLiesAlongTheBottom) {
    for (double height : {568.0, 480.0}) {
        SCOPED_TRACE(height);
        ui::Device::current().setPhone(height);
        rootScreen = std::make_shared<QVSViewController>();
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(rootScreen);
        window->makeKeyAndVisible();
        settle();
        auto start = std::make_shared<QVSViewController>();
        stack = QVSNavigationController::create(start);
        rootScreen->presentViewController(stack, true);
        form = std::dynamic_pointer_cast<Form>(
            QVSocialCustomization::customization()->registerViewControllerWithMode(0));
        form->setDelegate(delegate);
        // Pushed with no settling after the presentation above, so the stack is still on its way
        // up. Settling in between would turn this into an ordinary push and miss the case being
        // tested.
        stack->pushViewController(form, true);
        settle();
        const auto area = form->contentView()->bounds().size;
        const auto save = form->saveButton()->convertRectToView(form->saveButton()->bounds(),
                                                                form->contentView().get());
        // The button is 60 high across the full width: in an area of 320 x 504 it runs from y 444
        // to 504.
        EXPECT_EQ(save, gfx::Rect(0, area.height - 60, area.width, 60)) << driver.describe();
        const auto table = form->tableView()->convertRectToView(form->tableView()->bounds(),
                                                                form->contentView().get());
        EXPECT_LE(table.maxY(), save.minY());
        // Tapped by its title as a last check that the button can really be reached where it was
        // laid out.
        EXPECT_TRUE(driver.tap("Create account")) << driver.describe();
    }
}

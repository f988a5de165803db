// The sign-in screens against the social servers peer: Facebook, e-mail, reset, last user and
// the left button of a sign-in stack.
#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/FacebookSession.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSDefaultLoginViewController.h"
#include "social/screens/QVSLastUserLoginViewController.h"
#include "social/screens/QVSLoginEmailViewController.h"
#include "social/screens/QVSRegisterViewController.h"
#include "social/screens/QVSResetPasswordViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

// What the host's tracker hears, in order.
struct SignInScreensTracker : QVSTracker {
    // One tracked event. The failed flag tells whether an error was passed along, not which one.
    struct Event {
        std::string name;
        std::string type;
        bool failed = false;
    };
    // Writes the event twice: in full to events, and as one line to log. A type is appended after
    // a blank, so "Auth" with type "email" becomes "Auth email", while an event without a type,
    // such as "Reset Password", stays as it is.
    void track(const std::string& event, const base::Value& properties,
               const base::Error* error) override {
        events.push_back({event, properties["type"].stringValue(), error != nullptr});
        log.push_back(event +
                      (properties["type"].isNull() ? "" : " " + properties["type"].stringValue()));
    }
    // Registration steps go to the same log as the events, so a test can check the order between
    // the two kinds.
    void trackStartRegistrationWithType(const std::string& type, const std::string&) override {
        log.push_back("start " + type);
    }
    void trackCompleteRegistrationWithType(const std::string& type, int duration,
                                           const std::string&) override {
        log.push_back("complete " + type);
        durations.push_back(duration);
    }
    // Counts whole entries, not parts of them: "Auth" alone would not find "Auth facebook".
    int count(const std::string& entry) const {
        return int(std::count(log.begin(), log.end(), entry));
    }
    std::vector<Event> events;
    std::vector<std::string> log;
    std::vector<int> durations;
};

// Records which screens reported a finished sign-in. It also writes "finish" to the tracker's log,
// which puts the delegate call and the tracked events into one sequence whose order can be
// compared.
struct SignInDelegate : QVSLoginViewControllerDelegate {
    explicit SignInDelegate(std::shared_ptr<SignInScreensTracker> tracker)
        : tracker(std::move(tracker)) {}
    void loginViewControllerDidFinish(const std::shared_ptr<QVSLoginViewController>& c) override {
        finished.push_back(c);
        tracker->log.push_back("finish");
    }
    std::shared_ptr<SignInScreensTracker> tracker;
    std::vector<std::shared_ptr<QVSLoginViewController>> finished;
};

// The texts of the alerts on screen, in the order visibleAlerts gives them. Tests that run several
// cases dismiss old alerts first, or these would be counted again.
std::vector<std::string> alertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : ui::AlertView::visibleAlerts()) out.push_back(alert->message());
    return out;
}

// A sign-in stack in a phone window, against the peer, with a recording tracker.
class SignIn : public ::testing::Test {
  protected:
    // Prepares the peer, the device, the makers and the recorders, but shows nothing: each test
    // picks its screen and calls show, or builds its own window. Device size and makers must be
    // set before that.
    void SetUp() override {
        base::RunLoop::main();
        static auto ca = peers::TestCertificateAuthority::create("Sign In Test CA");
        peer = peers::SocialPeer::start(ca);
        // Stops SetUp before the null peer is dereferenced; gtest then leaves the test body out.
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        QVSAppManager::manager()->setTracker(tracker);
        facebook = std::make_shared<svc::RecordingFacebookSession>();
        svc::FacebookSession::setActiveSession(facebook);
    }

    // Puts the screen at the root of a new stack in a new window and hands it back with its own
    // type, so a test can construct and show it in one expression. The old stack and window are
    // replaced, which gives each case of a loop a fresh start.
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> screen) {
        // The delegate is set before the screen appears. Screens reached from it are expected to
        // carry the same delegate on, which several tests check.
        screen->setDelegate(delegate);
        stack = QVSNavigationController::create(screen);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
        return screen;
    }
    void settle() { ui::TestDriver::advance(1); }
    // Running out of time is recorded as a failure without ending the test, so the checks that
    // follow still report the state.
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Waits until the peer has been quiet for a moment (nothing more is coming).
    void drain() {
        // Used before checking that nothing more came, such as a second event or request, since
        // that cannot be waited for directly.
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
    }
    // The peer's requests pile up over a test, so tests with several cases compare this count with
    // one taken before the tap.
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.find(path) != std::string::npos) ++n;
        return n;
    }
    std::string top() const { return stack->topViewController()->className(); }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<SignInScreensTracker> tracker = std::make_shared<SignInScreensTracker>();
    // Built from tracker, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    std::shared_ptr<SignInDelegate> delegate = std::make_shared<SignInDelegate>(tracker);
    std::shared_ptr<svc::RecordingFacebookSession> facebook;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    // Left as constructed and not bound to a view; the tests tap by visible title or by the
    // button's name, on whichever screen is showing.
    ui::TestDriver driver;
};

TEST_F(SignIn, FacebookEndsOnTheAccountFormOnlyWhenBothSidesAccept) {
    // The graph answer for the user behind the token, given to the session of every case.
    const base::Value me =
        base::Value::dictionary({{"id", "fb-2"}, {"name", "Bo Park"}, {"email", "bo@halvio.test"}});
    base::Error cancelled(svc::FacebookSession::kErrorDomain,
                          svc::FacebookSession::kErrorLoginFailedOrCancelled);
    base::Error disallowed = cancelled;
    // A copy of the cancelled error with a reason added. The domain and code stay equal, so the
    // reason alone decides whether the alert about device settings is shown.
    disallowed.userInfo() = base::Value::dictionary(
        {{svc::FacebookSession::kErrorLoginFailedReasonKey,
          svc::FacebookSession::kErrorLoginFailedReasonSystemDisallowedWithoutError}});
    // One way the Facebook sign-in can go. The script sets up a fresh session, and the other
    // fields tell what must be seen afterwards.
    struct Case {
        const char* name;
        std::function<void(svc::RecordingFacebookSession&)> script;
        bool alert;     // the disallowed-login alert
        int auth;       // "Auth" "facebook" events
        bool signedIn;  // ends on the mode-1 form, registration completed
        // Makes the peer refuse the user info after a good sign-in, which sets this case apart
        // from one where the sign-in itself is refused.
        bool userFetchFails = false;
    };
    const Case cases[] = {
        {"token", [&](auto& fb) { fb.setKeptToken(peers::SocialPeer::kFacebookToken, {"email"}); },
         false, 1, true},
        {"error with a token",
         [&](auto& fb) {
             // The login reports an error but the session is open with a token. The token wins,
             // and the sign-in goes on to the form.
             fb.setOpen(peers::SocialPeer::kFacebookToken, {"email"});
             fb.setLoginError(cancelled);
         },
         false, 1, true},
        {"cancelled, no token", [&](auto& fb) { fb.setLoginError(cancelled); }, false, 0, false},
        {"disallowed", [&](auto& fb) { fb.setLoginError(disallowed); }, true, 0, false},
        {"other reason",
         [&](auto& fb) {
             base::Error other = cancelled;
             // The same error with some other reason: it counts as a plain cancel, without an
             // alert and without asking the server.
             other.userInfo() = base::Value::dictionary(
                 {{svc::FacebookSession::kErrorLoginFailedReasonKey, "userCancelled"}});
             fb.setLoginError(other);
         },
         false, 0, false},
        {"server refuses",
         [&](auto& fb) { fb.setKeptToken(peers::SocialPeer::kRevokedFacebookToken, {"email"}); },
         false, 1, false},
        // The service took the sign-in but the user's info does not come: the screen stays.
        {"user info refused",
         [&](auto& fb) { fb.setKeptToken(peers::SocialPeer::kFacebookToken, {"email"}); }, false, 1,
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A user left signed in by the case before would change the outcome, so each case starts
        // signed out.
        QVSAppManager::manager()->deauthorizeUser();
        // The scripted failure is good for one request, so it does not reach into a later case.
        if (c.userFetchFails) peer->script("user/info", peers::PeerReply::text("down", 500), 1);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        facebook = std::make_shared<svc::RecordingFacebookSession>();
        facebook->setGraphAnswer("me", me);
        c.script(*facebook);
        svc::FacebookSession::setActiveSession(facebook);
        // Cleared after the sign-out and before the tap, so that the first entry is the one this
        // tap causes.
        tracker->log.clear();
        // Leaves a different account in the shared last login. Whether it is still there at the
        // end shows if the Facebook sign-in took it over.
        QVSSession shared;
        shared.email = "cy@halvio.test";
        shared.password = "kept-elsewhere";
        shared.saveUserLoginToSharedStore(base::Dictionary{{"name", "Cy"}});
        auto login = show(std::make_shared<QVSDefaultLoginViewController>());
        ASSERT_TRUE(driver.tap("Sign in with Facebook"));
        // Checked before any time passes: the start is reported in the tap itself, ahead of
        // whatever the session or server answers.
        EXPECT_EQ(tracker->log.front(), "start facebook") << "after the sequence started";
        // For the cases that never ask the server the expected count is 0 and this holds at once;
        // the drain after it then gives an unwanted event time to show. Where the sign-in
        // succeeds, the form must also have been pushed.
        waitUntil([&] {
            return tracker->count("Auth facebook") == c.auth &&
                   (!c.signedIn || top() != login->className());
        });
        drain();
        EXPECT_EQ(tracker->count("Auth facebook"), c.auth);
        // Registration counts as completed as soon as the service accepts the token, so the case
        // with the refused user info has it too, although it never reaches the form.
        EXPECT_EQ(tracker->count("complete facebook"), c.signedIn || c.userFetchFails ? 1 : 0);
        bool alerted = !alertMessages().empty() &&
                       alertMessages().front() ==
                           "Sign-in with Facebook is turned off for this app in the device "
                           "settings. Please allow it there and try again.";
        EXPECT_EQ(alerted, c.alert);
        // The screen hides its content while it waits for an answer. It must be back after every
        // outcome, or the user would have nothing to tap.
        EXPECT_FALSE(login->contentView()->isHidden());
        auto form =
            std::dynamic_pointer_cast<QVSRegisterViewController>(stack->topViewController());
        EXPECT_EQ(bool(form), c.signedIn);
        if (form) {
            EXPECT_EQ(form->editMode(), QVSRegisterViewController::kModeFacebook);
            // The form takes over the delegate of the screen that opened it, because the form is
            // the one that reports the end.
            EXPECT_EQ(form->delegate(), delegate);
        }
        EXPECT_TRUE(delegate->finished.empty()) << "the form tells the delegate when saved";
        // A Facebook sign-in hands the user to the shared last login too; holding no password,
        // the session takes the other account's item away rather than greet the wrong person.
        EXPECT_EQ(bool(QVSSession::userInfoFromSharedSecureStore()), !c.signedIn);
    }
}

TEST_F(SignIn, CloseRunsTheLoginCompletionOnceAfterTheDismissal) {
    EXPECT_FALSE(QVSLoginViewController::loginScreenDisplayed());
    // The login screen needs something to be dismissed from, so it is presented over a plain
    // controller instead of being the window's root as show would make it.
    auto root = std::make_shared<ui::ViewController>();
    window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    int runs = 0;
    bool dismissedFirst = false;
    // Notes whether the root still presents anything when the completion runs. Code that opens its
    // own screen from the completion depends on the login being gone by then.
    QVSocialFlow::defaultFlow()->setLoginCompletion([&] {
        ++runs;
        dismissedFirst = root->presentedViewController() == nullptr;
    });
    auto login = std::make_shared<QVSDefaultLoginViewController>();
    // The cancel style is what makes this button close the login; the title is just the text the
    // driver taps.
    login->addLeftBarButtonWithTitle("Close", QVSocialFlow::kLoginCancelStyle);
    root->presentViewController(QVSNavigationController::create(login), false);
    settle();
    EXPECT_TRUE(QVSLoginViewController::loginScreenDisplayed());
    ASSERT_TRUE(driver.tap("Close"));
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(dismissedFirst);
    // The flow lets go of the completion once it has run, so a later login cannot set it off
    // again.
    EXPECT_FALSE(QVSocialFlow::defaultFlow()->loginCompletion());
}

TEST_F(SignIn, EmailFormChecksLocallyAndSendsWhatWasTyped) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        const char* alert;  // none: sent
    };
    // The local checks are an e-mail that is not empty and a password of at least 6 characters,
    // with the e-mail checked first, so two empty fields give one alert. An address of spaces
    // passes, as nothing is trimmed here, and the server has to judge it.
    const Case cases[] = {
        {"both empty", "", "", "Please enter a valid e-mail address."},
        {"empty e-mail", "", "corvana-peer", "Please enter a valid e-mail address."},
        {"5 characters", "ann@halvio.test", "12345", "The password is too short."},
        {"6 characters", "ann@halvio.test", "123456", nullptr},
        {"only spaces", "   ", "123456", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        auto form = show(std::make_shared<QVSLoginEmailViewController>());
        form->emailField()->setText(c.email);
        form->passwordField()->setText(c.password);
        // Taken before the tap because the requests of earlier cases are still in the peer's list.
        int before = requestsTo("user/login");
        // Called directly, without a sender, so the case tests the checks and not whether the
        // button can be reached.
        form->onLoginButton(nullptr);
        if (c.alert) {
            EXPECT_EQ(alertMessages(), std::vector<std::string>{c.alert});
            EXPECT_EQ(requestsTo("user/login"), before);
            continue;
        }
        // Waits for the request and for the content to come back. The second part shows that the
        // answer was handled, so the next case does not start in the middle of this one.
        waitUntil(
            [&] { return requestsTo("user/login") > before && !form->contentView()->isHidden(); });
        // Reads the login as the peer's last request, which relies on no other request following
        // it.
        auto sent = base::parseJson(peer->requests().back().body);
        ASSERT_TRUE(sent.ok());
        EXPECT_EQ((*sent)["email"], base::Value(c.email)) << "sent unchanged";
    }
}

// Addresses and passwords arrive as typed: no capital, no correction.
TEST_F(SignIn, AddressAndPasswordFieldsTakeTypingAsItIs) {
    // The reset form is pushed on top of this one, which stays in the stack, so the fields of both
    // can be checked together.
    auto form = show(std::make_shared<QVSLoginEmailViewController>());
    ASSERT_TRUE(driver.tap("Forgot your password?"));
    settle();
    auto reset =
        std::dynamic_pointer_cast<QVSResetPasswordViewController>(stack->topViewController());
    ASSERT_TRUE(reset);
    for (const auto& field : {form->emailField(), form->passwordField(), reset->emailField()}) {
        SCOPED_TRACE(field->styleClass());
        EXPECT_EQ(field->autocorrectionType(), ui::TextAutocorrectionType::No);
        EXPECT_EQ(field->autocapitalizationType(), ui::TextAutocapitalizationType::None);
    }
    // The text has a full stop and a blank on purpose: with sentence capitals the letter after
    // them would turn into "L".
    ASSERT_TRUE(driver.type(reset->emailField(), "ann. lee@halvio.test"));
    EXPECT_EQ(reset->emailField()->text(), "ann. lee@halvio.test");
}

TEST_F(SignIn, EmailSuccessTellsTheDelegateBeforeTheAuthEvent) {
    auto form = show(std::make_shared<QVSLoginEmailViewController>());
    form->emailField()->setText("ann@halvio.test");
    form->passwordField()->setText(peers::SocialPeer::kSeedPassword);
    ASSERT_TRUE(driver.tap("loginButton"));
    waitUntil([&] { return !delegate->finished.empty(); });
    // The exact list fixes the order and also rules out extra entries. The delegate hears first,
    // so a host that acts on the finished sign-in does so before the event is tracked.
    EXPECT_EQ(tracker->log, (std::vector<std::string>{"finish", "Auth email"}));
    EXPECT_EQ(delegate->finished.front(), form);
    EXPECT_FALSE(tracker->events.back().failed);
    // The typed password must not end up in the name of an event.
    for (const auto& e : tracker->events)
        EXPECT_EQ(e.name.find(peers::SocialPeer::kSeedPassword), std::string::npos);
}

// A sign-in reply the client cannot use says so, as a failed exchange does; the form stays.
TEST_F(SignIn, AnUnusableSignInReplyShowsTheFailure) {
    // Reported as reachable, so the network message below has to come from the unusable reply and
    // not from the client believing it is offline.
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(
        QVSHTTPClient::ReachableViaWiFi);
    const std::string network =
        "The network is not available. Please check your connection and "
        "try again.";
    struct Case {
        const char* name;
        peers::PeerReply reply;
    };
    // Each reply arrives with a body that fails at a different point: the id is missing or is
    // text, the payload is a number, the status is text instead of a number, or the body is one
    // byte over the client's limit. To the user all of them must look the same.
    const Case cases[] = {
        {"no user id", peers::PeerReply::json(R"({"status": 0, "payload": {"name": "Ann"}})")},
        {"an id of the wrong type",
         peers::PeerReply::json(R"({"status": 0, "payload": {"id": "one", "name": "Ann"}})")},
        {"a payload of the wrong type", peers::PeerReply::json(R"({"status": 0, "payload": 7})")},
        {"a status in text", peers::PeerReply::json(R"({"status": "0", "payload": {"id": 1}})")},
        {"over the size the client takes",
         peers::PeerReply::generated(QVSHTTPClient::kMaxReplyBytes + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Clears the error mark left by the previous case, so each one starts from the same state.
        if (auto session = QVSAppManager::manager()->session()) session->isNetworkError = false;
        // Replaces the answer to one login request; the loop scripts a new one for each case.
        peer->script("user/login", c.reply, 1);
        auto form = show(std::make_shared<QVSLoginEmailViewController>());
        form->emailField()->setText("ann@halvio.test");
        form->passwordField()->setText(peers::SocialPeer::kSeedPassword);
        int before = requestsTo("user/login");
        ASSERT_TRUE(driver.tap("loginButton"));
        waitUntil(
            [&] { return requestsTo("user/login") > before && !form->contentView()->isHidden(); });
        // Compares the whole list, so the message must appear exactly once for each failure.
        EXPECT_EQ(alertMessages(), std::vector<std::string>{network});
        EXPECT_TRUE(delegate->finished.empty());
    }
}

TEST_F(SignIn, ResetShowsTheAddressOfTheTapPopsAndTracksOnce) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "refused" : "accepted");
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // The count of "Reset Password" covers the whole log, so the entry from the first round
        // has to go.
        tracker->log.clear();
        auto email = show(std::make_shared<QVSLoginEmailViewController>());
        email->emailField()->setText("ann@halvio.test");
        ASSERT_TRUE(driver.tap("Forgot your password?"));
        settle();
        auto reset =
            std::dynamic_pointer_cast<QVSResetPasswordViewController>(stack->topViewController());
        ASSERT_TRUE(reset);
        // The address typed on the e-mail form is carried over, which saves typing it again.
        EXPECT_EQ(reset->emailField()->text(), "ann@halvio.test");
        if (fails) peer->script("user/password/reset", peers::PeerReply::text("down", 500), 1);
        reset->onResetPasswordButton(nullptr);
        // Changed after the tap and before the answer is handled. A screen that read the field
        // again when the answer came would show this address in the alert.
        reset->emailField()->setText("changed@halvio.test");
        waitUntil([&] { return tracker->count("Reset Password") == 1; });
        // The wait above ends at the first event. Letting the peer fall quiet and counting again
        // catches a second one.
        drain();
        EXPECT_EQ(tracker->count("Reset Password"), 1);
        if (fails) {
            // After a refusal the form stays, so the user can try again without going back.
            EXPECT_EQ(stack->topViewController(), reset);
        } else {
            EXPECT_EQ(stack->topViewController(), email);
            EXPECT_EQ(email->emailField()->text(), "ann@halvio.test");
            auto messages = alertMessages();
            ASSERT_FALSE(messages.empty());
            // Looks at the newest alert for the address that was in the field at the tap, not the
            // one put there afterwards.
            EXPECT_NE(messages.back().find("ann@halvio.test"), std::string::npos)
                << messages.back();
        }
    }
}

// In a tablet's sheet the e-mail and reset forms keep their fields and buttons inside the sheet,
// below its navigation bar, upright and turned; full screen they keep the tablet's top.
TEST_F(SignIn, OnATabletTheEmailFormsFitTheirSheet) {
    struct Case {
        const char* name;
        bool sheet;
        bool landscape;
    };
    for (const Case& c :
         {Case{"sheet, portrait", true, false}, Case{"sheet, landscape", true, true},
          Case{"full screen", false, false}}) {
        SCOPED_TRACE(c.name);
        ui::Device::current().setPad();
        // Set after setPad and before the window is made, which takes its bounds from the device.
        if (c.landscape) ui::Device::current().setScreenSize({1024, 768});
        auto email = std::make_shared<QVSLoginEmailViewController>();
        email->setDelegate(delegate);
        // Done by hand instead of with show, because the same stack must go either into a sheet or
        // straight into the window.
        stack = QVSNavigationController::create(email);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        // The sheet needs a controller to be presented from, so the root is an empty screen and
        // the stack sits in a container shown in page sheet style.
        if (c.sheet) {
            auto root = std::make_shared<QVSViewController>();
            window->setRootViewController(root);
            window->makeKeyAndVisible();
            auto sheet = QVSContainerController::create(stack);
            sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
            root->presentViewController(sheet, false);
        } else {
            window->setRootViewController(stack);
            window->makeKeyAndVisible();
        }
        settle();
        ASSERT_TRUE(driver.tap("Forgot your password?"));
        settle();
        auto reset =
            std::dynamic_pointer_cast<QVSResetPasswordViewController>(stack->topViewController());
        ASSERT_TRUE(reset);
        // Each form with the views that must fit. The text field comes first in both lists, since
        // the full-screen check below reads the first one.
        const std::pair<std::shared_ptr<QVSViewController>, std::vector<std::shared_ptr<ui::View>>>
            forms[] = {{email,
                        {email->emailField(), email->passwordField(), email->loginButton(),
                         email->resetPasswordButton()}},
                       {reset, {reset->emailField(), reset->resetButton()}}};
        for (const auto& [form, views] : forms) {
            // The views' frames are compared with the content area's own bounds, which start below
            // the navigation bar.
            const auto area = form->contentView()->bounds();
            for (const auto& v : views) {
                EXPECT_TRUE(area.contains(v->frame()))
                    << form->className() << " " << v->frame().origin.y;
            }
            if (!c.sheet) EXPECT_EQ(views.front()->frame().origin.y, 155);
        }
        // Both fields stand at the same height, so the address does not jump when one form slides
        // over the other.
        EXPECT_EQ(email->emailField()->frame().origin.y, reset->emailField()->frame().origin.y);
    }
}

// The last-user screen stacks its picture, greeting, description and login button from the top;
// a phone puts "not you" at the bottom, a tablet 150 points under the login button.
TEST_F(SignIn, LastUserViewsStandWhereTheDeviceWantsThem) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) ui::Device::current().setPad();
        auto login = std::make_shared<QVSLastUserLoginViewController>();
        login->setUserInfo(QVSUserInfo::userInfoFromDictionary(base::Dictionary{{"name", "Ann"}}));
        show(login);
        const gfx::Size area = login->contentView()->bounds().size;
        // The horizontal place a centred view must have, in whole points. Both the free width and
        // its half lose their fractions: 219 points left over give 109, not 109.5.
        auto centredX = [&](const ui::View& v) {
            return double(int(int(area.width - v.frame().width()) / 2));
        };
        const gfx::Rect image = login->userImage()->frame();
        const gfx::Rect greeting = login->greetingLabel()->frame();
        const gfx::Rect description = login->descriptionLabel()->frame();
        const gfx::Rect button = login->loginButton()->frame();
        const gfx::Rect notYou = login->notYouButton()->frame();
        // A tablet centres a block 580 points high, so with a content height of 900 the picture
        // starts at (900 - 580) / 2 = 160. A phone starts at 30 whatever its height.
        EXPECT_EQ(image.origin, (gfx::Point{centredX(*login->userImage()),
                                            pad ? double(int(area.height - 580) / 2) : 30}));
        // The labels fit themselves to their texts where they stand.
        EXPECT_EQ(greeting.y(), image.maxY() + (pad ? 20 : 30));
        EXPECT_EQ(description.y(), greeting.maxY());
        EXPECT_EQ(button.origin, (gfx::Point{centredX(*login->loginButton()),
                                             description.maxY() + (pad ? 70 : 25)}));
        // On a phone the button hangs from the bottom edge, 50 points above it, and so does not
        // depend on the texts. On a tablet it follows the login button and moves along with them.
        EXPECT_EQ(notYou.origin,
                  (gfx::Point{centredX(*login->notYouButton()),
                              pad ? button.maxY() + 150 : area.height - notYou.height() - 50}));
    }
}

TEST_F(SignIn, LastUserGreetsByTheStoredNameAndNotYouKeepsTheCloseTitle) {
    QVSSession shared;
    shared.email = "ann@halvio.test";
    shared.password = "x";
    // The stored name is deliberately an outdated one: the greeting has to come from what was kept
    // at the last login, not from asking the server.
    shared.saveUserLoginToSharedStore(base::Dictionary{{"name", "Annie (old name)"}});
    auto login = std::make_shared<QVSLastUserLoginViewController>();
    login->setUserInfo(
        QVSUserInfo::userInfoFromDictionary(*QVSSession::userInfoFromSharedSecureStore()));
    // Added before the screen is shown; the title is looked for again on the screen that replaces
    // this one.
    login->addLeftBarButtonWithTitle("Skip", QVSocialFlow::kLoginCancelStyle);
    show(login);
    EXPECT_EQ(login->greetingLabel()->text(), "Hello, Annie (old name)!");
    ASSERT_TRUE(driver.tap("Not you?"));
    settle();
    // "Not you?" replaces the stack's only screen instead of pushing onto it, so the other user's
    // greeting cannot be reached by going back.
    ASSERT_EQ(stack->viewControllers().size(), 1u) << "no way back";
    auto start =
        std::dynamic_pointer_cast<QVSDefaultLoginViewController>(stack->topViewController());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->leftBarButtonTitle(), "Skip");
    EXPECT_EQ(start->delegate(), delegate);
    // Choosing another account does not delete the kept login; the next start can still offer it.
    EXPECT_TRUE(QVSSession::userInfoFromSharedSecureStore()) << "the shared item stays";
}

// The picture: a cached one shows at once; one not cached yet is downloaded and shown when it
// arrives; one that cannot be had leaves the view empty. Each way the view keeps its styled
// size and place.
TEST_F(SignIn, LastUserPictureIsDownloadedWhenNotCachedAndShownOnArrival) {
    // The pictures come from the peer's own image port, and their requests are counted apart from
    // the API requests.
    const std::string images =
        "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/";
    struct Case {
        const char* name;
        std::string url;
        bool cachedBefore;
        std::size_t downloads;
        bool shown;
    };
    const Case cases[] = {
        {"cached", images + "user_2.jpg", true, 0, true},
        {"not cached", images + "user_3.jpg", false, 1, true},
        {"missing", images + "missing_4.jpg", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads the picture once beforehand, so it is in the cache when the screen asks for it.
        if (c.cachedBefore) {
            bool done = false;
            QVSAppManager::manager()->loadImageWithUrl(
                c.url, [&](const std::optional<base::Error>&) { done = true; });
            waitUntil([&] { return done; });
        }
        // Counted after the preload, so the cached case must add 0 downloads.
        const std::size_t before = peer->imageRequests().size();
        auto login = std::make_shared<QVSLastUserLoginViewController>();
        login->setUserInfo(QVSUserInfo::userInfoFromDictionary(
            base::Dictionary{{"name", "Ann"}, {"photoUrl", c.url}}));
        show(login);
        auto image = login->userImage();
        // A picture that never arrives cannot be waited for, so the missing one relies on the
        // quiet period below.
        if (c.shown) waitUntil([&] { return image->image() != nullptr; });
        drain();
        settle();
        EXPECT_EQ(peer->imageRequests().size() - before, c.downloads);
        EXPECT_EQ(image->image() != nullptr, c.shown);
        // The size comes from the style and not from the picture, so the greeting under it does
        // not move when the download arrives or fails.
        EXPECT_EQ(image->frame().size, (gfx::Size{100, 100})) << "styled either way";
        EXPECT_EQ(image->frame().minY(), 30);
        EXPECT_EQ(login->greetingLabel()->frame().minY(), image->frame().maxY() + 30);
        // Clears whatever alerts the case left, so that none stays over the next screen.
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
    }
}

// A kept sign-in without a name (or with only spaces for one) greets without a name.
TEST_F(SignIn, LastUserWithoutAKeptNameGreetsWithoutOne) {
    for (const char* name : {"", "  "}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        auto login = std::make_shared<QVSLastUserLoginViewController>();
        login->setUserInfo(QVSUserInfo::userInfoFromDictionary(base::Dictionary{{"name", name}}));
        show(login);
        // Neither a comma nor a blank may be left where the name would have been.
        EXPECT_EQ(login->greetingLabel()->text(), "Hello!");
    }
}

TEST_F(SignIn, LastUserFindsTheKeptSessionOfTheSharedEmail) {
    struct Kept {
        const char* key;
        const char* email;
        const char* password;
    };
    // Saved in this order on purpose. The second session has the same e-mail as the first and is
    // newer, but it has no password and cannot sign in again, so the search has to pass it over
    // and return "old".
    for (const Kept& k :
         {Kept{"old", "ann@halvio.test", "pw-old"}, Kept{"none", "ann@halvio.test", ""},
          Kept{"bo", "bo@halvio.test", "pw-bo"}}) {
        // The local object is gone after each round; the lookups below work from what was written
        // to the secure store.
        QVSSession session(k.key);
        session.deviceId = "dev";
        session.email = k.email;
        session.password = k.password;
        session.saveToSecureStore();
    }
    EXPECT_EQ(QVSLastUserLoginViewController::keptSessionKeyForEmail("ANN@halvio.test"), "old")
        << "the newest one that can sign in again, any case";
    EXPECT_EQ(QVSLastUserLoginViewController::keptSessionKeyForEmail("bo@halvio.test"), "bo");
    // An address that was never kept and an empty one both give no key, so the caller has one case
    // to handle.
    EXPECT_EQ(QVSLastUserLoginViewController::keptSessionKeyForEmail("cy@halvio.test"),
              std::nullopt);
    EXPECT_EQ(QVSLastUserLoginViewController::keptSessionKeyForEmail(""), std::nullopt);
}

// The shared store knows the last user, but no session with a password is kept for that address.
// The screen cannot sign in by itself, so it hands the address to the e-mail form.
TEST_F(SignIn, LastUserWithoutAKeptSessionOpensTheEmailFormFilledIn) {
    QVSSession other;
    other.email = "zed@halvio.test";
    other.password = "x";
    other.saveUserLoginToSharedStore(base::Dictionary{{"name", "Zed"}});
    // No user info is set here, so the address in the form has to come from the shared store.
    auto login = std::make_shared<QVSLastUserLoginViewController>();
    show(login);
    ASSERT_TRUE(driver.tap("loginButton"));
    settle();
    auto form = std::dynamic_pointer_cast<QVSLoginEmailViewController>(stack->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->emailField()->text(), "zed@halvio.test");
    EXPECT_EQ(form->delegate(), delegate);
    EXPECT_TRUE(tracker->log.empty()) << "nothing was sent";
    EXPECT_TRUE(peer->requests().empty());
}

// On both phones and in each language the register and e-mail titles show whole inside their
// 44-point buttons, at nearly their font: one that fits a line stands in the middle, a longer one
// wraps downward from the button's top.
TEST(SignInStart, TitlesOnOneLineStandInTheMiddleOfTheirButtons) {
    // These tests run without the SignIn fixture, so they register the makers and load the
    // customization themselves. They talk to no peer.
    QVSocialScreens::registerMakers();
    QVSocialCustomization::customization();
    for (double height : {480.0, 568.0}) {
        for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(int(height)));
            ui::Device::current().setPhone(height);
            // The language is switched before the screen is made, so its titles are in that
            // language from the first layout.
            QVSLocalizer::localizer()->reloadBundleWithLanguage(language);
            auto screen = std::make_shared<QVSDefaultLoginViewController>();
            auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
            window->setRootViewController(QVSNavigationController::create(screen));
            window->makeKeyAndVisible();
            ui::TestDriver::advance(1);
            for (const auto& button : {screen->registerButton(), screen->loginEmailButton()}) {
                SCOPED_TRACE(button->currentTitle());
                EXPECT_EQ(button->frame().height(), 44);
                const gfx::Rect title = button->titleRect();
                EXPECT_TRUE(button->bounds().contains(title)) << title.description();
                // The title may shrink a little to fit, down to 16 * 0.85 = 13.6 points and no
                // further.
                EXPECT_GE(button->titleFont().pointSize(), 16 * 0.85);
                // One line is about one line height tall and two lines about two, so 1.5 separates
                // them even with some rounding.
                const bool oneLine = title.height() < 1.5 * button->titleFont().lineHeight();
                if (oneLine)
                    EXPECT_NEAR(title.midY(), button->bounds().midY(), 0.5);
                else
                    EXPECT_EQ(title.minY(), button->bounds().minY());
                // Makes sure the wrapping branch is really taken: if this title fitted on one
                // line, the check for longer titles might never run.
                if (std::string_view(language) == "fr" && button == screen->loginEmailButton())
                    EXPECT_FALSE(oneLine) << "\"Connexion par e-mail\" wraps";
            }
        }
    }
}

// On a tablet, stacked in the middle, the register and e-mail buttons widen to their titles in
// each language, upright and turned.
TEST(SignInStart, TabletButtonsWidenToTheirTitles) {
    QVSocialScreens::registerMakers();
    QVSocialCustomization::customization();
    for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
        for (bool turned : {false, true}) {
            SCOPED_TRACE(std::string(language) + (turned ? " turned" : ""));
            ui::Device::current().setPad();
            QVSLocalizer::localizer()->reloadBundleWithLanguage(language);
            auto screen = std::make_shared<QVSDefaultLoginViewController>();
            auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
            window->setRootViewController(QVSNavigationController::create(screen));
            window->makeKeyAndVisible();
            ui::TestDriver::advance(1);
            // Turned after the first layout, so this tests that the buttons are placed again and
            // not just placed right once.
            if (turned) {
                window->rotate();
                ui::TestDriver::advance(1);
            }
            for (const auto& button : {screen->registerButton(), screen->loginEmailButton()}) {
                SCOPED_TRACE(button->currentTitle());
                // 140 is the least width; longer titles make the button wider instead of shrinking
                // the font, which the next check holds at the full 16 points.
                EXPECT_GE(button->frame().width(), 140);
                EXPECT_EQ(button->titleFont().pointSize(), 16);
                const gfx::Rect title = button->titleRect();
                EXPECT_TRUE(title.x() >= 0 && title.maxX() <= button->bounds().width());
                // Centring drops fractions, so the middle may be off by up to a point.
                EXPECT_NEAR(button->frame().midX(), screen->contentView()->bounds().midX(), 1);
            }
        }
    }
}

// Where the start screen puts its views: phones stack the logo and Facebook from the top with
// register and e-mail in the bottom corners; tablets stack everything in the middle from a logo
// half the height beyond 480 down.
TEST(SignInStart, ViewsStandWhereTheDeviceWantsThem) {
    QVSocialScreens::registerMakers();
    QVSocialCustomization::customization();
    struct Case {
        const char* name;
        bool pad;
        double screenHeight;
        std::optional<double> contentHeight;  // none: as the window gives it
    };
    // The heights 480 and 481 stand at the edge where the logo would begin to move down. By
    // whole-number halving both give 0: (481 - 480) / 2 = 0.
    const Case cases[] = {{"phone 480", false, 480, {}},
                          {"phone 568", false, 568, {}},
                          {"tablet", true, 1024, {}},
                          {"tablet, 480 tall", true, 1024, 480},
                          {"tablet, 481 tall", true, 1024, 481}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(c.screenHeight);
        auto screen = std::make_shared<QVSDefaultLoginViewController>();
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(QVSNavigationController::create(screen));
        window->makeKeyAndVisible();
        ui::TestDriver::advance(1);
        // The window would give the view its own height, so the wanted one is forced afterwards
        // and the layout is run again at once.
        if (c.contentHeight) {
            auto f = screen->view()->frame();
            screen->view()->setFrame({f.origin, {f.width(), *c.contentHeight}});
            screen->view()->setNeedsLayout();
            screen->view()->layoutIfNeeded();
        }
        const gfx::Size area = screen->contentView()->bounds().size;
        const double W = area.width, H = area.height;
        // If the content area did not follow the forced height, the numbers below would test
        // something else, so the test stops here.
        if (c.contentHeight) ASSERT_EQ(H, *c.contentHeight);
        auto centredX = [&](const ui::View& v) {
            return double(int(int(W - v.frame().width()) / 2));
        };
        auto logo = screen->logoView()->frame();
        auto fb = screen->facebookButton()->frame();
        auto reg = screen->registerButton()->frame();
        auto mail = screen->loginEmailButton()->frame();
        auto terms = screen->termsButton()->frame();
        EXPECT_EQ(logo.x(), centredX(*screen->logoView()));
        EXPECT_EQ(fb.x(), centredX(*screen->facebookButton()));
        EXPECT_EQ(terms.x(), centredX(*screen->termsButton()));
        if (!c.pad) {
            EXPECT_EQ(logo.y(), 70);
            EXPECT_EQ(fb.y(), logo.maxY() + 60);
            // On a phone the two buttons are placed from the bottom corners, 15 points in and 60
            // up, and so keep their place whatever the height of the logo and the Facebook button.
            EXPECT_EQ(reg.origin, (gfx::Point{15, H - reg.height() - 60}));
            EXPECT_EQ(mail.origin, (gfx::Point{W - mail.width() - 15, H - mail.height() - 60}));
            EXPECT_EQ(terms.y(), H - terms.height() - 5);
            continue;
        }
        // The stack counts as 480 points high, and half of what is left goes above it: at a
        // content height of 960 the logo would start at 240.
        EXPECT_EQ(logo.y(), double(int(H - 480) / 2));
        if (c.contentHeight == 480.0) EXPECT_EQ(logo.y(), 0);
        EXPECT_EQ(fb.y(), logo.maxY() + 85);
        // On a tablet these two follow the Facebook button down the middle instead of standing in
        // the corners. The terms button alone is placed from the bottom.
        EXPECT_EQ(reg.origin, (gfx::Point{centredX(*screen->registerButton()), fb.maxY() + 115}));
        EXPECT_EQ(mail.origin,
                  (gfx::Point{centredX(*screen->loginEmailButton()), reg.maxY() + 10}));
        EXPECT_EQ(terms.y(), H - terms.height() - 20);
    }
}

// The e-mail form on both phones: the fields from the top with a hairline between them, the
// login button under them and the reset button across the width below.
TEST(SignInEmailForm, ViewsStandUnderEachOtherFromTheTop) {
    QVSocialScreens::registerMakers();
    QVSocialCustomization::customization();
    for (double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        ui::Device::current().setPhone(height);
        auto form = std::make_shared<QVSLoginEmailViewController>();
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(QVSNavigationController::create(form));
        window->makeKeyAndVisible();
        ui::TestDriver::advance(1);
        const double W = form->contentView()->bounds().width();
        auto centredX = [&](const ui::View& v) {
            return double(int(int(W - v.frame().width()) / 2));
        };
        auto email = form->emailField()->frame();
        auto line = form->fieldsDelimiter()->frame();
        auto password = form->passwordField()->frame();
        auto login = form->loginButton()->frame();
        EXPECT_EQ(email.origin, (gfx::Point{centredX(*form->emailField()), 15}));
        // One device pixel high, not one point: at a scale of 2 that is 0.5. The password field
        // starts right where the line ends, so it lies on a fraction of a point as well.
        EXPECT_EQ(line, (gfx::Rect{email.x(), email.maxY(), email.width(),
                                   1 / ui::Device::current().scale()}));
        EXPECT_EQ(password.origin, (gfx::Point{centredX(*form->passwordField()), line.maxY()}));
        EXPECT_EQ(login.origin, (gfx::Point{centredX(*form->loginButton()), password.maxY() + 15}));
        // Spans the width with 15 points free on either side: on a 320 point screen that is 290.
        EXPECT_EQ(form->resetPasswordButton()->frame(),
                  (gfx::Rect{15, login.maxY() + 35, W - 30, 45}));
    }
}

TEST(SignInStart, TermsPageIsHttpsInTheCurrentLanguage) {
    auto url = QVSDefaultLoginViewController::termsPageUrl();
    // Searching backwards from position 0 can match at the very start alone, so this checks the
    // prefix.
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    // Checks that the page is asked for with a language; which one depends on the current setting
    // and is left open.
    EXPECT_NE(url.find("/social_terms.html?lang="), std::string::npos) << url;
}

}  // namespace

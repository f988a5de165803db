/*
 * Feeds errors and server replies to the app manager and checks which alerts appear, how the
 * support mail's subject is built, and where the banned alert's e-mail button leads. The fixture
 * sets up a phone window, English texts and a restored session; a test then reports an error, lets
 * the main run loop advance with settle(), and reads the visible alerts. Alerts stay up until
 * dismissed, so a test closes what it raised before it compares the next result.
 */
#include <gtest/gtest.h>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSObjectRequest.h"

namespace {

// Returns the texts in the order visibleAlerts() gives them. Tests compare the whole list, so an
// extra, missing or reordered alert fails them.
std::vector<std::string> alertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : ui::AlertView::visibleAlerts()) out.push_back(alert->message());
    return out;
}

class SocialAlerts : public ::testing::Test {
  protected:
    // The order matters: the window takes its size from the screen bounds, so the phone is chosen
    // first, and session() is used only after the restore. The language is fixed because the
    // expected texts are English.
    void SetUp() override {
        ui::Device::current().setPhone(568);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        QVSLocalizer::localizer()->reloadBundleWithLanguage("en");
        manager = QVSAppManager::manager();
        manager->restoreFromSecureStoreKey("QVSocialClientUser");
        manager->session()->allowPresentingNetworkError = true;
        settle();
    }
    void TearDown() override { ui::Application::shared().reset(); }

    void settle() { base::RunLoop::main().advance(1); }
    // Closes alerts through their cancel button, so the banned alert can go away without its
    // "E-mail" button being pressed.
    void dismissAll() {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        settle();
    }
    // Builds an error as the server would report it. `formErrors` is JSON mapping a field name to
    // a list of entries with a "status" and perhaps a "message".
    static base::Error sso(std::int64_t status, const char* formErrors = "{}") {
        return base::Error(kQVSSOErrorDomain, status, base::parseJson(formErrors).value());
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<QVSAppManager> manager;
    ui::TestDriver driver;
};

TEST_F(SocialAlerts, EachServerStatusShowsItsAlert) {
    struct Case {
        const char* name;
        base::Error error;
        // The complete list of alerts expected; an empty list means the error must show nothing.
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"wrong credentials", sso(2), {"Wrong e-mail or password."}},
        {"banned",
         sso(3),
         {"Your account has been blocked. Write to support if you think this is a mistake."}},
        {"e-mail and password errors: the first account field only",
         sso(6, R"({"email": [{"status": 101}], "password": [{"status": 102}]})"),
         {"This e-mail address is already in use."}},
        {"an unknown code of an account field ends the walk",
         sso(6, R"({"email": [{"status": 107}], "zip": [{"status": 1, "message": "Zip?"}]})"),
         {}},
        {"other fields show their own messages",
         sso(6, R"({"zip": [{"status": 1, "message": "Zip?"}, {"message": "no code"},
                            {"status": 2, "message": "Zip!"}]})"),
         {"Zip?", "Zip!"}},
        {"a client error", QVSErrorWithStatusCode(QVSErrorStatus, base::Value()), {}},
        {"an unknown status", sso(42), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->proccessError(c.error);
        settle();
        EXPECT_EQ(alertMessages(), c.messages);
        dismissAll();
    }
}

// With the session allowing network alerts, the counts run 1 for two reports in a row, 0 for a
// report after the dismissal, and 1 again after the network went away and came back.
TEST_F(SocialAlerts, NetworkErrorsShowOneAlertUntilTheNetworkIsBack) {
    const base::Error offline("NSURLErrorDomain", -1009);
    manager->proccessError(offline);
    manager->proccessError(offline);
    settle();
    EXPECT_EQ(alertMessages().size(), 1u);
    dismissAll();

    manager->proccessError(offline);
    settle();
    EXPECT_TRUE(alertMessages().empty()) << "still the same outage";

    // Dismissing the alert does not end the outage; this change from unreachable to reachable
    // does, and the next error may show again.
    manager->httpClient()->setNetworkReachabilityStatus(QVSHTTPClient::NotReachable);
    manager->httpClient()->setNetworkReachabilityStatus(QVSHTTPClient::ReachableViaWiFi);
    manager->proccessError(offline);
    settle();
    EXPECT_EQ(alertMessages().size(), 1u);
    dismissAll();

    // A session that does not present network errors shows one only when forced.
    manager->httpClient()->setNetworkReachabilityStatus(QVSHTTPClient::NotReachable);
    manager->httpClient()->setNetworkReachabilityStatus(QVSHTTPClient::ReachableViaWiFi);
    manager->session()->allowPresentingNetworkError = false;
    manager->proccessError(offline);
    settle();
    EXPECT_TRUE(alertMessages().empty());
    // The second argument forces the alert past the session's setting. The same error showed
    // nothing through proccessError() just above.
    manager->proccessNetworkError(offline, true);
    settle();
    EXPECT_EQ(alertMessages().size(), 1u);
    EXPECT_TRUE(manager->session()->isNetworkError);
    dismissAll();

    // Forced with another error: only while the internet is unreachable.
    manager->proccessNetworkError(sso(2), true);
    settle();
    EXPECT_TRUE(alertMessages().empty());
    // The call below repeats the one above; reachability is the only difference, and it turns 0
    // alerts into 1.
    manager->httpClient()->setNetworkReachabilityStatus(QVSHTTPClient::NotReachable);
    manager->proccessNetworkError(sso(2), true);
    settle();
    EXPECT_EQ(alertMessages().size(), 1u);
}

TEST(SocialSupportMail, TheSubjectNamesTheAppByItsDisplayNameElseItsBundleName) {
    struct Case {
        const char* info;
        const char* name;
    };
    const Case cases[] = {
        {R"({"CFBundleDisplayName": "Corvana 7", "CFBundleName": "Corvana"})", "Corvana 7"},
        {R"({"CFBundleDisplayName": "", "CFBundleName": "Corvana"})", "Corvana"},
        {R"({"CFBundleName": "Corvana"})", "Corvana"},
        {R"({"CFBundleDisplayName": 7, "CFBundleName": "Corvana"})", "Corvana"},
    };
    // The main bundle is shared by the whole process, so it is put back after the cases.
    auto kept = base::Bundle::main();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        std::string folder = base::files::join(base::files::tmpPath(), "app" + std::to_string(++n));
        ASSERT_TRUE(base::files::createDirectories(folder).ok());
        std::string info = std::string(c.info);
        // Inserts the version before the closing brace: {"CFBundleName": "Corvana"} becomes
        // {"CFBundleName": "Corvana", "CFBundleShortVersionString": "2.1"}. The expected subject
        // then starts with "Halvio: Corvana 2.1".
        info.insert(info.size() - 1, R"(, "CFBundleShortVersionString": "2.1")");
        ASSERT_TRUE(
            base::writeFileAtomically(base::files::join(folder, base::Bundle::kInfoFileName),
                                      std::string_view(info))
                .ok());
        base::Bundle::setMain(base::Bundle::atPath(folder));
        EXPECT_EQ(QVSAppManager::supportMailSubject(),
                  std::string("Halvio: ") + c.name + " 2.1 [iOS " +
                      ui::Device::current().systemVersion() + "].");
    }
    base::Bundle::setMain(kept);
}

TEST_F(SocialAlerts, TheBannedAlertOffersTheSupportMail) {
    auto reply = base::parseJson(R"({"status": 3, "message": "user_banned"})").value();
    // Without mail on the device the button opens a mailto URL, with it the composer. The lists
    // are read after both passes, so one entry in each shows that neither pass used both ways.
    for (bool canSendMail : {false, true}) {
        SCOPED_TRACE(canSendMail);
        svc::MailComposer::setCanSendMail(canSendMail);
        // The ban comes in through the hook that sees raw server replies, not through
        // proccessError(), so this also covers the way from a reply to the alert.
        QVSObjectRequest::willDeserializeObject(reply);
        settle();
        ASSERT_EQ(alertMessages().size(), 1u);
        ASSERT_TRUE(driver.tap("E-mail"));
        settle();
        EXPECT_TRUE(alertMessages().empty());
    }
    const auto& opened = ui::Application::shared().openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "mailto:support@halvio.test");
    auto mails = svc::MailComposer::presentedMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"support@halvio.test"});
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(mails[0].subject.rfind("Halvio: ", 0), 0u) << mails[0].subject;
    EXPECT_NE(mails[0].subject.find("[iOS " + ui::Device::current().systemVersion() + "]."),
              std::string::npos)
        << mails[0].subject;

    // Another status 3 message is no ban.
    QVSObjectRequest::willDeserializeObject(
        base::parseJson(R"({"status": 3, "message": "other"})").value());
    settle();
    EXPECT_TRUE(alertMessages().empty());
}

}  // namespace

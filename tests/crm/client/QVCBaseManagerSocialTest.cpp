/*
 * Tests how the manager turns social-state notices into account requests, profile updates and
 * analytics events. The fixture hands the manager a reader that returns its own social state; a
 * test edits that state, posts a notice and settles the server, then looks at the requests sent
 * and the user kept by the CRM. Signing in is left to the tests, since authorization itself is
 * under test here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CrmFakeServer.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCRM.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/svc/RecordingFacebookAppEvents.h"
#include "platform/svc/RecordingMobileAppTracker.h"
#include "qv/QVEventsLogger.h"

using namespace crmtest;

namespace {

// Action numbers as they appear in server.actions(); the tests compare whole sequences of them, so
// order and count matter.
constexpr std::uint32_t kSignUpRequest = 1000010;
constexpr std::uint32_t kLoginRequest = 1000011;
constexpr std::uint32_t kUpdateProfileRequest = 1000012;
constexpr std::uint32_t kOffersRequest = 1000013;

class ManagerSocial : public ::testing::Test {
  protected:
    // The reader is installed before the manager is fetched and set up, so the manager has the
    // fixture's state from the start. It returns a copy taken at the time of the call, so an edit
    // to social counts from the next read on.
    void SetUp() override {
        crm = QVCRM::sharedInstance();
        crm->setDispatcher(server.wire.dispatcher);
        QVCBaseManager::setSocialStateReader([this] { return social; });
        manager = QVCBaseManager::defaultManager();
        manager->setupWithAppId("0123456789abcdef01234567");
    }
    // Settles first, while work still waiting can read the state. The reader is then replaced
    // because it captures the fixture, which is about to be destroyed.
    void TearDown() override {
        server.settle();
        QVCBaseManager::setSocialStateReader({});
    }
    // Settles before returning, so callers can check the requests straight away.
    void post(const char* name) {
        base::NotificationCenter::defaultCenter().post(name);
        server.settle();
    }
    int offersRequests() const {
        const auto all = server.actions();
        return int(std::count(all.begin(), all.end(), kOffersRequest));
    }
    // The actions sent, without the settings requests the checkpoints make.
    std::vector<std::uint32_t> actions() const {
        std::vector<std::uint32_t> out;
        for (auto a : server.actions())
            if (a != kOffersRequest) out.push_back(a);
        return out;
    }
    // Sets the three fields a device sign-in uses and then drops its requests. The fields stay
    // set, so later notices in the test find an authorized device, and received.at(0) is the first
    // message after the sign-in.
    void signInDevice() {
        social.deviceState = QVCSocialState::kDeviceAuthorized;
        social.hasSession = true;
        social.deviceId = "dev-1";
        post(QVCSocialState::kDeviceDidAuthorize);
        server.received.clear();
    }

    FakeCrmServer server;
    std::shared_ptr<QVCRM> crm;
    std::shared_ptr<QVCBaseManager> manager;
    QVCSocialState social;
};

TEST_F(ManagerSocial, DeviceAuthorizationNeedsAnAuthorizedDeviceWithAnId) {
    const struct {
        const char* name;
        int deviceState;
        std::optional<std::string> deviceId;
        std::vector<std::uint32_t> actions;
    } cases[] = {
        {"not authorized", 1, "dev-1", {}},
        {"no device id", QVCSocialState::kDeviceAuthorized, std::nullopt, {}},
        {"authorized", QVCSocialState::kDeviceAuthorized, "dev-1", {kSignUpRequest}},
    };
    social.hasSession = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.received.clear();
        social.deviceState = c.deviceState;
        social.deviceId = c.deviceId;
        post(QVCSocialState::kDeviceDidAuthorize);
        EXPECT_EQ(actions(), c.actions);
    }
    // The list is cleared for each row, so this is the message of the last row, the one that signs
    // up.
    auto request = FakeCrmServer::payloadOf<api::SignUpRequest>(server.received.at(0));
    EXPECT_EQ(request.login_mode(), "device");
    EXPECT_EQ(request.login(), "dev-1");
}

TEST_F(ManagerSocial, UserAfterDeviceSignsUpWithTheProfileOnceThenLogsIn) {
    signInDevice();
    social.isUserAuthorized = true;
    social.userId = 77;
    social.name = "Ann";
    social.email = "ann@example.test";
    social.gender = "f";
    post(QVCSocialState::kUserDidAuthorize);
    ASSERT_EQ(actions(), (std::vector<std::uint32_t>{kSignUpRequest, kUpdateProfileRequest}));
    auto signUp = FakeCrmServer::payloadOf<api::SignUpRequest>(server.received.at(0));
    EXPECT_EQ(signUp.login_mode(), "user");
    // The numeric user id 77 goes out as text, in the same login field that held the device id.
    EXPECT_EQ(signUp.login(), "77");
    // The device account came first, so the user's sign-up is marked as an upgrade.
    EXPECT_TRUE(signUp.upgrade());
    EXPECT_EQ(crm->user().nick, "Ann");
    EXPECT_EQ(crm->user().email, "ann@example.test");
    // The checkpoint ran to its end: its settings request was answered.
    EXPECT_EQ(offersRequests(), 1);
    EXPECT_TRUE(manager->processedCheckpoints().empty());

    // The same user again: a login, no profile copy, the checkpoint all the same.
    server.received.clear();
    // Without a session the manager has to authorize again; as this user has signed up before,
    // that is now a login. The changed name below would show up in nick if a login copied the
    // profile.
    crm->setSessionId(std::nullopt);
    social.name = "Changed";
    post(QVCSocialState::kUserDidAuthorize);
    EXPECT_EQ(actions(), (std::vector<std::uint32_t>{kLoginRequest}));
    EXPECT_EQ(crm->user().nick, "Ann");
    EXPECT_EQ(offersRequests(), 1);
}

TEST_F(ManagerSocial, ProfileCopy) {
    signInDevice();
    // Set directly so that the first row finds the social state and the stored user equal and has
    // nothing to send.
    crm->user().nick = "Ann";
    crm->user().birthday = 0;
    const struct {
        const char* name;
        std::optional<std::string> nick;
        std::optional<double> birthday;
        std::size_t updates;
    } cases[] = {
        {"nothing new", "Ann", 0.0, 0},
        {"absent values clear nothing", std::nullopt, std::nullopt, 0},
        {"only the birthday", "Ann", -86400.0 * 365 * 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.received.clear();
        social.name = c.nick;
        social.birthday = c.birthday;
        manager->checkUserSession();
        server.settle();
        std::size_t updates = 0;
        // Adds the comparison as 0 or 1, which counts the updates and ignores other requests.
        for (auto a : actions()) updates += a == kUpdateProfileRequest;
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(crm->user().nick, "Ann");
    }
    // 30 years of 365 days before the reference time, -946080000 seconds. Negative birthdays are
    // valid, and 0 is a date like any other, not a sign for "unknown".
    EXPECT_EQ(crm->user().birthday, -86400.0 * 365 * 30);

    // A Facebook id is no profile change: it goes out as the attribute "facebook_id", again at
    // every copy.
    social.facebookId = "fb-1";
    // Two rounds with the same id: the second shows that the attribute is sent even when nothing
    // has changed. Nick and birthday already match from the rows above, so it is the single
    // operation in the update.
    for (int copy = 0; copy < 2; ++copy) {
        server.received.clear();
        manager->checkUserSession();
        server.settle();
        ASSERT_EQ(actions(), (std::vector<std::uint32_t>{kUpdateProfileRequest}));
        auto update = FakeCrmServer::payloadOf<api::UpdateProfileRequest>(server.received.at(0));
        ASSERT_EQ(update.operations_size(), 1);
        EXPECT_EQ(update.operations(0).attribute().name(), "facebook_id");
        EXPECT_EQ(update.operations(0).attribute().value().string_value(), "fb-1");
    }
}

TEST_F(ManagerSocial, EveryLocationSendsAProfileUpdate) {
    signInDevice();
    post(QVCSocialState::kLocationDidUpdate);  // no location: nothing
    EXPECT_TRUE(actions().empty());
    // Posted twice with the same coordinates; the second notice sends an update too, as locations
    // are not compared with the last one.
    social.location = QVCLocation{52.5, 13.4};
    post(QVCSocialState::kLocationDidUpdate);
    post(QVCSocialState::kLocationDidUpdate);
    EXPECT_EQ(actions(),
              (std::vector<std::uint32_t>{kUpdateProfileRequest, kUpdateProfileRequest}));
    EXPECT_EQ(crm->platform().location(), social.location);
}

// What the analytics back ends hear of an account: the account events by name, the registration
// method and the age.
struct AnalyticsHeard {
    // Event names and "age N" entries share one list, so the tests can also check that the age is
    // set before the registration is measured.
    std::vector<std::string> mat;
    std::vector<std::string> facebook;
};

TEST_F(ManagerSocial, AuthorizationsReachTheAnalyticsWithMethodAndAge) {
    auto mat = std::make_shared<svc::RecordingMobileAppTracker>();
    auto facebook = std::make_shared<svc::RecordingFacebookAppEvents>();
    // The recorders take the place of the shared services before the logger is started, so its
    // events end up in them.
    svc::MobileAppTracker::setShared(mat);
    svc::FacebookAppEvents::setShared(facebook);
    auto events = QVEventsLogger::logger();
    events->startMAT("12345", "0123456789abcdef0123456789abcdef", false);
    events->setFacebookEventsEnabled(true);
    // Reads and empties both recorders, so a result covers the time since the previous call. Call
    // it once per step and keep the result; a second call would return nothing.
    auto heard = [&] {
        AnalyticsHeard out;
        for (const auto& call : mat->calls()) {
            if (call.name == "measureAction") {
                out.mat.push_back(call.args.find("event")->stringValue());
            } else if (call.name == "setAge") {
                out.mat.push_back("age " + std::to_string(call.args.find("age")->intValue()));
            }
        }
        for (const auto& call : facebook->calls()) {
            // Facebook calls without a parameter dictionary are skipped; of the others the values
            // are kept and the keys dropped.
            const base::Value* parameters = call.args.find("parameters");
            if (!parameters || !parameters->isDictionary()) continue;
            for (const auto& [name, value] : *parameters->getDictionary())
                out.facebook.push_back(value.stringValue());
        }
        mat->clearCalls();
        facebook->clearCalls();
        return out;
    };
    const double now = base::Clock::current()->now().seconds();
    // The mean Gregorian year in seconds. The birthdays below lie half a year away from a full
    // year, so leap days cannot tip the age: 30.5 years gives 30, and 0.5 gives 0, for which no
    // age is sent.
    const double year = 365.2425 * 86400;

    social.deviceState = QVCSocialState::kDeviceAuthorized;
    social.hasSession = true;
    social.deviceId = "dev-1";
    mat->clearCalls();
    post(QVCSocialState::kDeviceDidAuthorize);
    // Just the tracker's part is compared, but the call empties the Facebook recorder as well,
    // which gives the rows below a clean start.
    EXPECT_EQ(heard().mat, (std::vector<std::string>{"device_login"}));

    // The method is "facebook" when there is a Facebook id and "email" when there is none, even
    // though no address is set. The second row has the same birthday as the first but is a login,
    // and so reports neither age nor method.
    const struct {
        const char* name;
        std::int64_t userId;
        std::optional<std::string> facebookId;
        double birthday;
        bool forgetSession;
        std::vector<std::string> mat;
        std::vector<std::string> facebook;
    } cases[] = {
        {"facebook sign-up, 30 years",
         77,
         "fb-1",
         now - 30.5 * year,
         false,
         {"age 30", "registration"},
         {"facebook"}},
        {"same user again logs in", 77, "fb-1", now - 30.5 * year, true, {"login"}, {}},
        {"e-mail sign-up, under a year: no age",
         78,
         std::nullopt,
         now - 0.5 * year,
         false,
         {"registration"},
         {"email"}},
    };
    social.isUserAuthorized = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the session makes user 77 authorize again. The last row needs no such step,
        // because the user id changes to 78.
        if (c.forgetSession) crm->setSessionId(std::nullopt);
        social.userId = c.userId;
        social.facebookId = c.facebookId;
        social.birthday = c.birthday;
        post(QVCSocialState::kUserDidAuthorize);
        // Kept in a variable because both lists are checked and heard() gives them out once.
        const AnalyticsHeard got = heard();
        EXPECT_EQ(got.mat, c.mat);
        EXPECT_EQ(got.facebook, c.facebook);
    }
}

}  // namespace

/*
 * Checks how the app manager registers the device, signs a user in and out, and carries the
 * session over to the next launch. Most tests give a peer server canned replies, start an
 * authorization, turn the main run loop until the completion has run, and then compare the
 * manager's state, the notifications, the request bodies and the stored records. A login on an
 * unregistered device registers it first, so even login tests route the registration. Resetting
 * the manager and asking for it again stands for a new process: what is in the stores remains,
 * what was in memory is gone. The later tests work on sessions, the shared pasteboard and Facebook
 * profiles without a server.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "SocialPeerFixture.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Plist.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/svc/Keychain.h"
#include "platform/svc/Pasteboard.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSSecureStore.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"

namespace {

namespace fs = std::filesystem;

// Counts the four authorization notifications.
struct Notifications {
    // The observers capture `this`, so an instance must stay where it was built: a copy or a move
    // would leave them counting into the old object.
    Notifications() {
        for (const char* name : {kQVSDeviceDidAuthorize, kQVSDeviceDidFailToAuthorize,
                                 kQVSUserDidAuthorize, kQVSUserDidFailToAuthorize})
            subscriptions.push_back(base::NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const base::Notification&) { ++counts[name]; }));
    }
    // Reading a name with [] adds it with a count of 0. A test that wants to see the map empty has
    // to clear it after its last such read.
    std::map<std::string, int> counts;
    // Declared after `counts` and so destroyed before it, since the observers write into the map.
    std::vector<base::Subscription> subscriptions;
};

// True when any file under the application home holds `text`.
bool homeHolds(const std::string& text) {
    // Compares raw bytes of whole files, hidden ones included, so it finds text stored in the
    // clear. An encrypted or otherwise encoded copy does not match, and a false result says no
    // more than that.
    for (const auto& entry : fs::recursive_directory_iterator(base::files::home())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
}

// Shared setup for tests that need the peer server. `notifications` is built with the fixture,
// before SetUp() fetches the manager, so nothing the manager posts during a test is missed.
// Calling SetUp() again within a test does not reset its counts.
class SocialAuthorization : public SocialServersTest {
  protected:
    void SetUp() override {
        SocialServersTest::SetUp();
        manager = QVSAppManager::manager();
    }

    // Sets the JSON body the server gives to a device registration. A registration succeeds with
    // status 0 and a "device_id" in the payload; tests of failure leave out one or the other.
    void registerReplies(const char* reply) {
        peer->route("POST", "/api/v2/device/register", peers::PeerReply::json(reply));
    }

    // A login that signs in `email` as user 5.
    static QVSAppManager::LoginBlock login(const std::string& email, const std::string& password) {
        // The strings are captured by value because the manager may run the block much later,
        // after the device registration. The task is already finished and sends no request, so the
        // requests a test counts are registrations. The session has no device id of its own; the
        // manager's session still has one after the login.
        return [email, password] {
            auto session = std::make_shared<QVSSession>();
            session->email = email;
            session->password = password;
            session->userId = 5;
            return base::Task<std::shared_ptr<QVSSession>>::fromResult(session);
        };
    }

    bool wait(const std::function<bool()>& done) {
        // Returns as soon as `done` holds, and gives up at the limit of 20. Callers assert the
        // result, so a completion that never comes fails the test instead of hanging it.
        return base::RunLoop::main().runUntil(done, 20);
    }

    std::shared_ptr<QVSAppManager> manager;
    Notifications notifications;
};

TEST_F(SocialAuthorization, DeviceRegistrationStoresTheDeviceId) {
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-1"}})");
    // The token is set before the registration and travels with it as lowercase hex, two digits a
    // byte: the bytes ab and 01 become "ab01", with the leading zero kept.
    manager->updateApnsToken(base::Data{0xab, 0x01});
    int calls = 0;
    std::optional<base::Error> error;
    manager->authorizeDeviceWithCompletion([&](const std::optional<base::Error>& e) {
        ++calls;
        error = e;
    });
    // The state changes within the call, before the server has answered. A login that comes in
    // meanwhile can therefore tell that a registration is under way.
    EXPECT_EQ(manager->deviceState(), QVSAppManager::DeviceRegistering);
    ASSERT_TRUE(wait([&] { return calls > 0; }));
    // Lets work still queued on the loop run before the notifications are counted, so that a late
    // or a doubled one shows up.
    base::RunLoop::main().runPending();

    EXPECT_FALSE(error);
    EXPECT_EQ(manager->deviceState(), QVSAppManager::DeviceRegistered);
    EXPECT_EQ(manager->session()->deviceId, "dev-1");
    EXPECT_EQ(notifications.counts[kQVSDeviceDidAuthorize], 1);
    auto sent = peer->requests().back();
    auto body = base::parseJson(sent.body);
    ASSERT_TRUE(body.ok());
    EXPECT_EQ((*body)["apns_token"], base::Value("ab01"));
    // These values depend on the machine and the app, so the test asks only that the keys are
    // sent.
    for (const char* key : {"app_bundle_id", "os_name", "device_model", "lang", "timezone"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(body->contains(key));
    }

    // Registered: the next authorization asks nothing.
    std::size_t before = peer->requestCount();
    calls = 0;
    manager->authorizeDeviceWithCompletion([&](const std::optional<base::Error>&) { ++calls; });
    // No loop turn comes before this check: for a registered device the completion runs inside the
    // call itself.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(peer->requestCount(), before);
}

TEST_F(SocialAuthorization, APushTokenRegistersAgainOnlyWhenNewAndTheDeviceIsKnown) {
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-1"}})");
    // Looks at the running tasks of all HTTP clients. Together with the request count it shows
    // that nothing was sent and nothing is still on its way.
    auto idle = [] { return net::HttpClient::runningTaskCountOfAllClients() == 0; };
    // Not registered yet: a token is kept and sent with the registration, not before.
    manager->updateApnsToken(base::Data{0x01});
    EXPECT_TRUE(idle());
    EXPECT_EQ(peer->requestCount(), 0u);
    bool registered = false;
    manager->authorizeDeviceWithCompletion(
        [&](const std::optional<base::Error>&) { registered = true; });
    ASSERT_TRUE(wait([&] { return registered; }));
    ASSERT_EQ(peer->requestCount(), 1u);

    // The server now answers with another id, so the checks for "dev-1" below would notice if the
    // manager took over the reply of a repeated registration.
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-2"}})");
    struct Step {
        const char* name;
        std::optional<base::Data> token;
        std::optional<std::string> sent;  // the "apns_token" of a new registration
    };
    // The steps build on each other, starting from the registered token 01. The same 01 sends
    // nothing, fe0a is sent once, and its repeat is not. Clearing the token sends nothing but does
    // forget it, so 02 counts as new and is sent.
    const Step steps[] = {
        {"same token", base::Data{0x01}, std::nullopt},
        {"new token", base::Data{0xfe, 0x0a}, "fe0a"},
        {"new token again", base::Data{0xfe, 0x0a}, std::nullopt},
        {"none", std::nullopt, std::nullopt},
        {"a token after none", base::Data{0x02}, "02"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::size_t before = peer->requestCount();
        manager->updateApnsToken(step.token);
        // With no token the manager returns empty data.
        EXPECT_EQ(manager->apnsToken(), step.token.value_or(base::Data{}));
        if (!step.sent) {
            EXPECT_TRUE(idle());
            EXPECT_EQ(peer->requestCount(), before);
            continue;
        }
        // Waits for the request to arrive and also for its task to end; otherwise the checks could
        // run before the manager has handled the reply.
        ASSERT_TRUE(wait([&] { return peer->requestCount() == before + 1 && idle(); }));
        base::RunLoop::main().runPending();
        auto body = base::parseJson(peer->requests().back().body);
        ASSERT_TRUE(body.ok());
        EXPECT_EQ((*body)["apns_token"], base::Value(*step.sent));
        // The reply is not used: the device keeps its state and id.
        EXPECT_EQ(manager->deviceState(), QVSAppManager::DeviceRegistered);
        EXPECT_EQ(manager->session()->deviceId, "dev-1");
    }
    // The registrations sent for new tokens post no notification, so the count stays at the 1 of
    // the first registration.
    EXPECT_EQ(notifications.counts[kQVSDeviceDidAuthorize], 1);
}

// The manager is a single shared object. A client passed while it exists is ignored without an
// error, so a caller that wants its own client has to come first or reset the manager.
TEST(SocialManager, TheFirstClientGivenStaysTheManagers) {
    auto first = std::make_shared<QVSHTTPClient>();
    auto manager = QVSAppManager::managerWithClient(first);
    EXPECT_EQ(manager->httpClient(), first);
    EXPECT_EQ(QVSAppManager::manager(), manager);
    EXPECT_EQ(QVSAppManager::managerWithClient(std::make_shared<QVSHTTPClient>()), manager);
    EXPECT_EQ(manager->httpClient(), first);
    // Made without one, it has its own.
    QVSAppManager::resetManager();
    EXPECT_TRUE(QVSAppManager::managerWithClient(nullptr)->httpClient());
}

// The login starts on an unregistered device, so the registration runs first and its error becomes
// the login's error. Both failures are announced, one for the device and one for the user, and the
// state goes back to not registered.
TEST_F(SocialAuthorization, FailedRegistrationFailsTheLoginWaitingForIt) {
    struct Case {
        const char* name;
        const char* reply;
        std::int64_t code;
    };
    for (const Case& c :
         {Case{"server status", R"({"status": 3})", QVSErrorStatus},
          Case{"no device id", R"({"status": 0, "payload": {}})", QVSErrorNoDeviceId}}) {
        SCOPED_TRACE(c.name);
        // A fresh manager and setup for each case, so the second one does not start from what the
        // first left behind.
        QVSAppManager::resetManager();
        SetUp();
        registerReplies(c.reply);
        std::optional<base::Error> error;
        int calls = 0;
        manager->startUserAuthorizationWithBlock(login("a@b.c", "pw"),
                                                 [&](const std::optional<base::Error>& e) {
                                                     ++calls;
                                                     error = e;
                                                 });
        ASSERT_TRUE(wait([&] { return calls > 0; }));
        base::RunLoop::main().runPending();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(manager->deviceState(), QVSAppManager::DeviceNotRegistered);
        EXPECT_FALSE(manager->isUserAuthorizing());
        EXPECT_FALSE(manager->isUserAuthorized());
        EXPECT_EQ(notifications.counts[kQVSDeviceDidFailToAuthorize], 1);
        EXPECT_EQ(notifications.counts[kQVSUserDidFailToAuthorize], 1);
        // The counter belongs to the fixture and outlives the case; without this the second case
        // would count 2.
        notifications.counts.clear();
    }
}

// A login during a registration joins it instead of sending another, and only one login may be
// pending at a time.
TEST_F(SocialAuthorization, LoginDuringRegistrationWaitsAndASecondLoginIsRefused) {
    peer->route("POST", "/api/v2/device/register", [](const peers::PeerRequest&) {
        auto reply = peers::PeerReply::json(R"({"status": 0, "payload": {"device_id": "dev-2"}})");
        // Holds the reply back long enough for both logins below to arrive while the registration
        // is still running.
        reply.delaySeconds = 0.3;
        return reply;
    });
    manager->authorizeDeviceWithCompletion();
    int first = 0;
    std::optional<base::Error> firstError;
    manager->startUserAuthorizationWithBlock(login("Ann@Example.com", "pw"),
                                             [&](const std::optional<base::Error>& e) {
                                                 ++first;
                                                 firstError = e;
                                             });
    std::optional<base::Error> second;
    manager->startUserAuthorizationWithBlock(
        login("x@y.z", "pw2"), [&](const std::optional<base::Error>& e) { second = e; });
    // The refusal is given inside the call, before the loop turns, and leaves the first login
    // untouched.
    ASSERT_TRUE(second);
    EXPECT_EQ(second->code(), QVSErrorUserAuthorizing);

    ASSERT_TRUE(wait([&] { return first > 0; }));
    // The condition never holds, so the loop runs for the full 0.2. A second completion or a
    // second request would show up in that time.
    base::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(firstError);
    EXPECT_EQ(peer->requestCount(), 1u);
    ASSERT_TRUE(manager->isUserAuthorized());
    // The block's session came without a device id, so this one was carried over from the
    // registration.
    EXPECT_EQ(manager->session()->deviceId, "dev-2");
    EXPECT_EQ(manager->sessionUserId(), 5);
    EXPECT_EQ(notifications.counts[kQVSUserDidAuthorize], 1);
}

TEST_F(SocialAuthorization, SessionIsKeptPrivatelyAndRestoredAfterARestart) {
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-3"}})");
    auto defaults = base::UserDefaults::standard();
    // The list starts with this user first. After the sign-in the key stands last and appears
    // once: [key, other] becomes [other, key].
    ASSERT_TRUE(defaults
                    ->set(QVSSession::kRecentUsersKey,
                          base::Value(base::Array{"QVSocialClientUser", "other"}))
                    .ok());
    bool done = false;
    manager->startUserAuthorizationWithBlock(
        login("ann@example.com", "s3cret-pw"),
        [&](const std::optional<base::Error>&) { done = true; });
    ASSERT_TRUE(wait([&] { return done; }));

    EXPECT_EQ(defaults->arrayForKey(QVSSession::kRecentUsersKey),
              (base::Array{"other", "QVSocialClientUser"}));
    struct stat st {};
    ASSERT_EQ(::stat(QVSSecureStore::path().c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type. 0600 lets only the owner read
    // and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto stored = QVSSecureStore::dictionaryForKey("QVSocialClientUser");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["password"], base::Value("s3cret-pw"));

    // A new process restores the session with its credentials.
    QVSAppManager::resetManager();
    auto restarted = QVSAppManager::manager();
    // Reads the stored record directly, without touching the session of the new manager.
    auto restored = QVSSession::sessionWithSecureStoreKey("QVSocialClientUser");
    EXPECT_EQ(restored.email, "ann@example.com");
    EXPECT_EQ(restored.password, "s3cret-pw");
    EXPECT_EQ(restored.deviceId, "dev-3");
    EXPECT_EQ(restored.userId, 5);
    // A key with no record gives an empty session, not an error, so callers can tell by the empty
    // device id.
    EXPECT_FALSE(QVSSession::sessionWithSecureStoreKey("unlisted").deviceId.size());

    // Restoring drops the server's session and keeps the credentials; logging out keeps no
    // password anywhere.
    restarted->restoreFromSecureStoreKey("QVSocialClientUser");
    // Having credentials is not being signed in: a restored session has to log in again before the
    // user counts as authorized.
    EXPECT_FALSE(restarted->isUserAuthorized());
    EXPECT_EQ(restarted->session()->password, "s3cret-pw");
    restarted->deauthorizeUser();
    EXPECT_EQ(restarted->session()->email, "ann@example.com");
    // The logout keeps the e-mail for the next login but removes the password. Searching the whole
    // home directory covers the settings and any other file too, not just the secure store.
    EXPECT_FALSE(homeHolds("s3cret-pw"));
}

// Errors that mean the credentials are no longer accepted wipe both e-mail and password; a wrong
// password leaves the kept ones alone. Only the server's 610 also closes the Facebook session.
TEST_F(SocialAuthorization, RejectedCredentialsAreCleared) {
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-4"}})");
    struct Case {
        const char* name;
        base::Error error;
        bool cleared;
    };
    const Case cases[] = {
        {"401", QVSErrorWithType(QVSErrorNoCredentials), true},
        {"610 of the server", base::Error(kQVSSOErrorDomain, 610), true},
        {"wrong password", base::Error(kQVSSOErrorDomain, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, since the 610 case closes the one it was given.
        auto facebook = std::make_shared<svc::RecordingFacebookSession>();
        facebook->setOpen("fb-token", {"email"});
        svc::FacebookSession::setActiveSession(facebook);
        bool done = false;
        // First a login that succeeds, so there are stored credentials for the failing one to
        // clear or keep.
        manager->startUserAuthorizationWithBlock(
            login("ann@example.com", "pw"),
            [&](const std::optional<base::Error>&) { done = true; });
        ASSERT_TRUE(wait([&] { return done; }));
        done = false;
        // The block holds its own copy of the error, so it does not depend on the case table.
        auto error = c.error;
        manager->startUserAuthorizationWithBlock(
            [error] { return base::Task<std::shared_ptr<QVSSession>>::fromError(error); },
            [&](const std::optional<base::Error>& e) {
                done = true;
                EXPECT_TRUE(e);
            });
        ASSERT_TRUE(wait([&] { return done; }));
        // Comparing with the flag checks both directions: credentials are gone where they should
        // be and still there where they should not be cleared.
        EXPECT_EQ(manager->session()->password.empty(), c.cleared);
        EXPECT_EQ(manager->session()->email.empty(), c.cleared);
        EXPECT_FALSE(manager->isUserAuthorized());
        // Only 610 logs Facebook out.
        EXPECT_EQ(facebook->isClosed(), c.error.code() == 610);
    }
}

TEST_F(SocialAuthorization, LogoutDropsTheSSOCookies) {
    peer->route("POST", "/api/v2/device/register", [](const peers::PeerRequest&) {
        auto reply = peers::PeerReply::json(R"({"status": 0, "payload": {"device_id": "d"}})");
        // The session key reaches the manager as a cookie of an ordinary reply, here the
        // registration's. After the logout userSessionKey() returns nothing.
        reply.headers.emplace_back("Set-Cookie", "user_session_key=k1; Path=/");
        return reply;
    });
    bool done = false;
    manager->authorizeDeviceWithCompletion([&](const std::optional<base::Error>&) { done = true; });
    ASSERT_TRUE(wait([&] { return done; }));
    EXPECT_EQ(manager->userSessionKey(), "k1");
    manager->deauthorizeUser();
    EXPECT_FALSE(manager->userSessionKey());
}

// A keychain set aside as unreadable may hold a password: a sign-out takes it with the rest.
TEST_F(SocialAuthorization, LogoutRemovesAKeychainSetAside) {
    const std::string aside = QVSSecureStore::path() + ".unreadable";
    // Nothing has been saved in this test, so the store's folder may not exist yet. The content of
    // the file does not matter; what counts is that it is gone afterwards.
    ASSERT_TRUE(base::files::createDirectories(base::files::deletingLastPathComponent(aside)).ok());
    ASSERT_TRUE(base::writeFileAtomically(aside, std::string("sealed pw-1"), 0600).ok());
    manager->deauthorizeUser();
    EXPECT_FALSE(base::files::exists(aside));
}

// A sign-out while the keychain cannot be written (here its key file holds no key): the fact is
// kept in the settings, with no secret, so the next launch that opens the keychain does not take
// the stored password back; once the keychain is written the fact is forgotten. A session that
// could not read its stored record writes nothing over it meanwhile.
TEST_F(SocialAuthorization, ASignOutWhileTheKeychainIsClosedHoldsAtTheNextLaunch) {
    const std::string key = QVSAppManager::kDefaultSecureStoreKey;
    QVSSession signedIn(key);
    signedIn.deviceId = "dev-1";
    signedIn.email = "ann@example.com";
    signedIn.password = "s3cret-pw";
    // This record, with its password and "dev-1", is what the later launches find in the keychain.
    ASSERT_TRUE(signedIn.saveToSecureStore());
    const std::string keyFile = svc::Keychain::keyFilePath();
    std::ifstream in(keyFile, std::ios::binary);
    // Keeps the real key, because the record can be opened again only with the same one.
    const std::string keyHex((std::istreambuf_iterator<char>(in)), {});
    // Resetting the manager alone would not do: the keychain may still hold its key or items in
    // memory. With both dropped, the restore has to go back to the files, as a new process would.
    auto relaunch = [&] {
        svc::Keychain::resetForTesting();
        QVSAppManager::resetManager();
        manager = QVSAppManager::manager();
        manager->restoreFromSecureStoreKey(key);
    };

    ASSERT_TRUE(base::writeFileAtomically(keyFile, std::string("not a key"), 0600).ok());
    relaunch();
    EXPECT_TRUE(manager->session()->password.empty()) << "the keychain is closed";
    manager->session()->deviceId = "dev-2";
    // The save reports failure because the stored record could not be read first. "dev-2" marks
    // this attempt, so that it could be recognized if it ever reached the store.
    EXPECT_FALSE(manager->session()->saveToSecureStore());
    EXPECT_FALSE(QVSSecureStore::dictionaryForKey(key)) << "nothing kept to go over it";
    manager->deauthorizeUser();
    auto defaults = base::UserDefaults::standard();
    // The settings list only the store key of the signed-out session. That is enough to drop its
    // password later and gives away no secret.
    EXPECT_EQ(defaults->arrayForKey(QVSSession::kClearedCredentialsKey), (base::Array{key}));
    EXPECT_FALSE(homeHolds("s3cret-pw"));

    // With the real key back, the old record can be read again, password included. The next
    // restore must apply the remembered sign-out to it.
    ASSERT_TRUE(base::writeFileAtomically(keyFile, keyHex, 0600).ok());
    relaunch();
    EXPECT_EQ(manager->session()->email, "ann@example.com");
    EXPECT_EQ(manager->session()->password, "") << "the sign-out holds";
    auto stored = QVSSecureStore::dictionaryForKey(key);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->contains("password"));
    // Still the id from the first save, so the "dev-2" of the failed save did not overwrite the
    // record.
    EXPECT_EQ((*stored)["deviceId"], base::Value("dev-1"));
    EXPECT_FALSE(defaults->arrayForKey(QVSSession::kClearedCredentialsKey)) << "forgotten";

    // Forgotten as well once what the keychain kept in memory is written.
    manager->session()->rememberClearedCredentials();
    ASSERT_TRUE(defaults->arrayForKey(QVSSession::kClearedCredentialsKey));
    // The notification carries the store keys that were written, and the flag is dropped for the
    // key it names.
    base::NotificationCenter::defaultCenter().post(svc::Keychain::kKeptItemsWrittenNotification,
                                                   nullptr, base::Value(base::Array{key}));
    EXPECT_FALSE(defaults->arrayForKey(QVSSession::kClearedCredentialsKey));
}

// A sign-out of a session with no device id (the device deauthorized) writes the record with its
// credentials cleared all the same: no password stays in the keychain behind the settings' flag.
TEST_F(SocialAuthorization, ASignOutWithoutADeviceIdClearsTheStoredPassword) {
    const std::string key = QVSAppManager::kDefaultSecureStoreKey;
    QVSSession signedIn(key);
    signedIn.deviceId = "dev-1";
    signedIn.email = "ann@example.com";
    signedIn.password = "s3cret-pw";
    ASSERT_TRUE(signedIn.saveToSecureStore());
    // Together with the new manager below this makes a fresh launch, so the password checked next
    // has really come from the stored record.
    svc::Keychain::resetForTesting();
    QVSAppManager::resetManager();
    manager = QVSAppManager::manager();
    manager->processAppLaunch();
    ASSERT_EQ(manager->session()->password, "s3cret-pw");
    // A session without a device id is normally not saved, as WithoutADeviceIdNothingIsSaved
    // shows. The sign-out has to write its record even so, or the old password would stay in it.
    manager->session()->deviceId.clear();  // as after the device was deauthorized

    manager->deauthorizeUser();
    auto stored = QVSSecureStore::dictionaryForKey(key);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->contains("password"));
    // The record is rewritten, not deleted: the e-mail stays for the next login.
    EXPECT_EQ((*stored)["email"], base::Value("ann@example.com"));
    EXPECT_FALSE(base::UserDefaults::standard()->arrayForKey(QVSSession::kClearedCredentialsKey))
        << "the keychain itself holds the sign-out";
}

TEST_F(SocialAuthorization, EmailSignInMapsTheCurrentUserAndSignsInAgainAfterARestart) {
    // A successful login stores the user as the current QVSUser, which needs the database to be
    // set up first.
    ASSERT_TRUE(QVSCoreData::setup().ok());
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-5"}})");
    peer->route("POST", "/api/v2/user/login", [](const peers::PeerRequest& r) {
        auto body = base::parseJson(r.body);
        // A body that cannot be parsed is refused like a wrong password, so the login works only
        // if the request is well formed.
        if (!body.ok() || (*body)["password"] != base::Value("pw-1"))
            return peers::PeerReply::json(R"({"status": 2, "message": "wrong"})");
        return peers::PeerReply::json(R"({"status": 0, "payload": {"id": 21, "name": "Ann",
            "email": "Ann@Example.com", "picture_url": "http://img/a.png"}})");
    });
    struct Case {
        const char* name;
        const char* password;
        std::optional<std::int64_t> code;
    };
    // The wrong password goes first: the right one must still work after a failed attempt. The
    // server's status comes back unchanged as the error code, 2 here, in the server's own domain.
    for (const Case& c : {Case{"wrong password", "nope", 2}, Case{"right", "pw-1", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        bool done = false;
        std::optional<base::Error> error;
        manager->authorizeUserWithEmail("ann@example.com", c.password,
                                        [&](const std::optional<base::Error>& e) {
                                            done = true;
                                            error = e;
                                        });
        ASSERT_TRUE(wait([&] { return done; }));
        EXPECT_EQ(error.has_value(), c.code.has_value());
        if (error) {
            EXPECT_EQ(error->domain(), kQVSSOErrorDomain);
            EXPECT_EQ(error->code(), *c.code);
        }
    }
    // The last request is the successful login. It carries the device id from the registration and
    // the address as it was typed, not in the spelling the server returns.
    auto sent = base::parseJson(peer->requests().back().body);
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ((*sent)["device_id"], base::Value("dev-5"));
    EXPECT_EQ((*sent)["email"], base::Value("ann@example.com"));
    ASSERT_TRUE(manager->isUserAuthorized());
    EXPECT_EQ(manager->sessionUserId(), 21);
    EXPECT_EQ(QVSUser::currentUser().name(), "Ann");
    base::RunLoop::main().runPending();
    // One failure and one success, matching the two attempts above.
    EXPECT_EQ(notifications.counts[kQVSUserDidFailToAuthorize], 1);
    EXPECT_EQ(notifications.counts[kQVSUserDidAuthorize], 1);
    // What other apps can read of the user is the name and the picture, with the server's
    // "picture_url" stored as "photoUrl". The e-mail is not in this part.
    EXPECT_EQ(QVSSession::userInfoFromSharedSecureStore(),
              (base::Dictionary{{"name", "Ann"}, {"photoUrl", "http://img/a.png"}}));

    // A new process: the stored session signs in again without asking.
    QVSAppManager::resetManager();
    manager = QVSAppManager::manager();
    bool done = false;
    std::optional<base::Error> error;
    // Takes the e-mail and password from the stored record. The server accepts only "pw-1", so
    // success here proves that the password survived the restart.
    manager->authorizeWithSecureStoreKey(QVSAppManager::kDefaultSecureStoreKey,
                                         [&](const std::optional<base::Error>& e) {
                                             done = true;
                                             error = e;
                                         });
    ASSERT_TRUE(wait([&] { return done; }));
    EXPECT_FALSE(error);
    EXPECT_TRUE(manager->isUserAuthorized());

    // Without credentials only the completion hears of it.
    manager->deauthorizeUser();
    base::RunLoop::main().runPending();
    // Also removes the zero entries that reading the counts may have added; the map has to be
    // really empty for the last check.
    notifications.counts.clear();
    done = false;
    manager->authorizeCurrentSessionWithCompletion([&](const std::optional<base::Error>& e) {
        done = true;
        error = e;
    });
    // Without credentials there is nothing to send, so the completion runs inside the call.
    EXPECT_TRUE(done);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QVSErrorNoCredentials);
    base::RunLoop::main().runPending();
    EXPECT_TRUE(notifications.counts.empty());
}

// The shared sign-in board kept locked by another program holds the board's menu for about a
// second, not for good: the last sign-in is read, and a new one written, all the same.
TEST(SocialSession, ASharedStoreAnotherProgramKeepsLockedIsReadAndWrittenAllTheSame) {
    QVSSession session("QVSocialClientUser");
    session.email = "ann@example.com";
    session.password = "pw-123";
    session.saveUserLoginToSharedStore(base::Dictionary{{"name", "Ann"}});
    session.saveUserLoginToSharedStore(base::Dictionary{{"name", "Ann"}});  // a spare beside it
    const std::string file =
        svc::Pasteboard::named(QVSSession::kSharedStoreName, false)->filePath();
    // The spare lies in the same folder under a hidden name: a board file "x" has the spare
    // ".x.spare".
    const std::string spare = base::files::deletingLastPathComponent(file) + "/." +
                              base::files::lastPathComponent(file) + ".spare";
    // Either file may be the locked one, so both are tried in turn.
    for (const std::string& held : {file, spare}) {
        SCOPED_TRACE(held);
        svc::Pasteboard::resetForTesting();  // as a new launch finds it
        int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        // flock() ties the lock to this open file and not to the process. The board opens the file
        // anew, so it meets the lock just as it would meet another program's.
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        // A different name for each pass, so the check at the end cannot be met by what an earlier
        // save left.
        const std::string next = held == file ? "Bo" : "Cy";
        // Runs on a second thread so that this one can put a limit on the wait.
        auto done = std::async(std::launch::async, [&] {
            auto user = QVSSession::userInfoFromSharedSecureStore();
            session.saveUserLoginToSharedStore(base::Dictionary{{"name", next}});
            return user ? (*user)["name"].stringValue() : std::string();
        });
        // Far longer than the second or so a held lock may cost. The future of std::async waits
        // for its thread when destroyed, so the lock has to be released before a failed assertion
        // leaves the loop.
        const auto waited = done.wait_for(std::chrono::seconds(60));
        ::close(holder);  // lets a wait without a bound end, so the test fails rather than hangs
        ASSERT_EQ(waited, std::future_status::ready);
        EXPECT_FALSE(done.get().empty());
        // Makes the last read come from the file and not from what the board kept in memory.
        svc::Pasteboard::resetForTesting();
        EXPECT_EQ((*QVSSession::userInfoFromSharedSecureStore())["name"], base::Value(next));
    }
}

// Other apps can read and write the shared item. Nothing secret may go out with it, and of a
// foreign session only the e-mail is taken over.
TEST(SocialSession, SharedItemNeverCarriesSecretsEitherWay) {
    QVSSession session("QVSocialClientUser");
    session.deviceId = "mine";
    session.email = "ann@example.com";
    session.password = "pw-123";
    session.userId = 9;
    session.saveUserLoginToSharedStore(base::Dictionary{{"name", "Ann"}});
    auto user = QVSSession::userInfoFromSharedSecureStore();
    ASSERT_TRUE(user);
    EXPECT_EQ((*user)["name"], base::Value("Ann"));
    auto board = svc::Pasteboard::named(QVSSession::kSharedStoreName, false);
    ASSERT_TRUE(board);
    auto bytes = board->dataForType(QVSSession::kLastLoginItem);
    ASSERT_TRUE(bytes);
    // Searches the raw bytes of the item, so the password is found wherever it might sit in the
    // record, not just under its usual key.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("pw-123"), std::string::npos);

    // An item written by another application, with its own device id and password.
    base::Dictionary foreign{{"deviceId", "theirs"},
                             {"password", "their-pw"},
                             {"email", "bo@example.com"},
                             {"fbUserId", "fb"}};
    // Mirrors the layout of the item: a dictionary with the parts "session" and "user", stored as
    // a binary property list.
    auto plist = base::toBinaryPlist(base::Value(
        base::Dictionary{{"session", foreign}, {"user", base::Dictionary{{"name", "Bo"}}}}));
    ASSERT_TRUE(plist.ok());
    ASSERT_TRUE(board->setData(*plist, QVSSession::kLastLoginItem).ok());
    QVSSession fresh("QVSocialClientUser");
    fresh.deviceId = "mine";
    fresh.loadFromSharedSecureStore();
    // Of the four foreign values only the e-mail arrives. The session keeps its own device id, and
    // the password and Facebook id stay empty.
    EXPECT_EQ(fresh.email, "bo@example.com");
    EXPECT_EQ(fresh.deviceId, "mine");
    EXPECT_EQ(fresh.password, "");
    EXPECT_EQ(fresh.facebookId, "");

    // A session without a password (Facebook) removes the item.
    fresh.saveUserLoginToSharedStore(base::Dictionary{{"name", "Bo"}});
    // Saving without a password does more than skip the write: it removes the item that was there,
    // so the earlier user is no longer offered.
    EXPECT_FALSE(QVSSession::userInfoFromSharedSecureStore());
}

// A session that has never had a device id leaves no trace, neither a record nor an entry in the
// list of recent users.
TEST(SocialSession, WithoutADeviceIdNothingIsSaved) {
    QVSSession session("k");
    session.password = "pw";
    session.saveToSecureStore();
    EXPECT_FALSE(QVSSecureStore::dictionaryForKey("k"));
    EXPECT_FALSE(base::UserDefaults::standard()->arrayForKey(QVSSession::kRecentUsersKey));
    // Fields that are empty are left out of the dictionary, so it holds the photo alone and no
    // empty name.
    QVSUserInfo info;
    info.photoUrl = "http://p";
    EXPECT_EQ(base::Value(info.userDictionary()),
              base::Value(base::Dictionary{{"photoUrl", "http://p"}}));
}

TEST(SocialSession, TheLastUsersPhotoIsFoundOnlyOnceCached) {
    QVSUserInfo info;
    EXPECT_FALSE(info.localPhotoPath());
    info.photoUrl = "https://social.halvio.test/p/a/face.jpg";
    EXPECT_FALSE(info.localPhotoPath());

    // A file named like the URL's last component is another picture's, never this one.
    std::string path = QVSAppManager::cachedImagePath(info.photoUrl);
    ASSERT_TRUE(base::files::createDirectories(base::files::deletingLastPathComponent(path)).ok());
    ASSERT_TRUE(base::writeFileAtomically(
                    base::files::join(base::files::deletingLastPathComponent(path), "face.jpg"),
                    std::string_view("x"))
                    .ok());
    EXPECT_FALSE(info.localPhotoPath());

    ASSERT_TRUE(base::writeFileAtomically(path, std::string_view("x")).ok());
    // The path is returned once the file exists; its content is not looked at, as the single byte
    // "x" shows.
    EXPECT_EQ(info.localPhotoPath(), path);
}

TEST(SocialFacebookProfile, BecomesASessionWithoutAPassword) {
    struct Case {
        const char* name;
        base::Value profile;
        std::optional<std::int64_t> code;
    };
    const base::Dictionary full{{"id", "77"},
                                {"email", "cy@example.com"},
                                {"name", "Cy Moreau"},
                                {"first_name", "Cy"},
                                {"last_name", "Moreau"},
                                {"gender", "male"},
                                {"birthday", "03/15/1990"},
                                {"picture", base::Dictionary{{"url", "https://pic/cy.jpg"}}}};
    // The id is checked before the e-mail, and a number is accepted as well as a text: {"id": 77}
    // gets past the id check and fails for the missing e-mail. A list as the id is refused.
    const Case cases[] = {
        {"a list", base::Value(base::Array{}), QVSErrorFacebookProfile},
        {"no id", base::Value(base::Dictionary{{"email", "cy@example.com"}}),
         QVSErrorFacebookProfile},
        {"an id that is not a text or number",
         base::Value(base::Dictionary{{"id", base::Array{}}, {"email", "cy@example.com"}}),
         QVSErrorFacebookProfile},
        {"no e-mail", base::Value(base::Dictionary{{"id", 77}}), QVSErrorFacebookEmail},
        {"full", base::Value(full), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = QVSAppManager::sessionWithFacebookProfile(c.profile);
        // The conversion must succeed exactly when the case names no error code.
        ASSERT_EQ(session.ok(), !c.code);
        if (c.code) {
            EXPECT_EQ(session.error().code(), *c.code);
            continue;
        }
        const QVSSession& s = **session;
        EXPECT_EQ(s.facebookId, "77");
        EXPECT_EQ(s.email, "cy@example.com");
        EXPECT_EQ(s.password, "");
        EXPECT_EQ(s.userInfo.name, "Cy Moreau");
        EXPECT_EQ(s.userInfo.lastname, "Moreau");
        EXPECT_EQ(s.userInfo.photoUrl, "https://pic/cy.jpg");
        EXPECT_EQ(s.userInfo.gender, "m");
        // The birthday is midnight in local time. tm_year counts from 1900 and tm_mon from 0, so
        // 90 and 2 mean March 1990, and tm_isdst of -1 lets mktime() work out daylight saving
        // time.
        std::tm midnight{};
        midnight.tm_year = 90;
        midnight.tm_mon = 2;
        midnight.tm_mday = 15;
        midnight.tm_isdst = -1;
        EXPECT_EQ(s.userInfo.birthday, static_cast<double>(std::mktime(&midnight)));
    }

    // The match is exact and case-sensitive: "male" gave "m" above and "female" gives "f", while
    // "Male" and "other" leave the gender empty.
    for (const char* gender : {"female", "Male", "other"}) {
        SCOPED_TRACE(gender);
        base::Dictionary profile = full;
        profile["gender"] = gender;
        auto session = QVSAppManager::sessionWithFacebookProfile(base::Value(profile));
        ASSERT_TRUE(session.ok());
        EXPECT_EQ((*session)->userInfo.gender, std::string(gender) == "female" ? "f" : "");
    }
    // Partial or impossible birthdays are left unset.
    for (const char* birthday :
         {"1990", "03/15", "02/30/1990", "13/01/1990", "3/5/90", "a/b/cdef"}) {
        SCOPED_TRACE(birthday);
        EXPECT_FALSE(QVSAppManager::facebookBirthday(birthday));
    }
    EXPECT_TRUE(QVSAppManager::facebookBirthday("3/5/1990"));
}

TEST_F(SocialAuthorization, RegistrationCarriesFacebooksAppUserId) {
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-7"}})");
    auto facebook = std::make_shared<svc::RecordingFacebookSession>();
    svc::FacebookSession::setActiveSession(facebook);
    struct Case {
        const char* name;
        std::optional<base::Value> answer;  // none: the request cannot start
        std::optional<base::Error> error;
        std::string expected;  // the id the registration sends and the session keeps
    };
    // The order matters because the session keeps the id between cases. The first answer sets
    // "aud-1", the failed request leaves it in place, and an answer without an id empties it.
    const Case cases[] = {
        {"answered", base::Value(base::Dictionary{{"custom_audience_third_party_id", "aud-1"}}),
         std::nullopt, "aud-1"},
        {"failed: the id stays", base::Value(), base::Error("com.facebook.sdk", 5), "aud-1"},
        {"answered without an id", base::Value(base::Dictionary{}), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // The device is deauthorized in every case, since a registered one would send no request
        // to look at.
        SCOPED_TRACE(c.name);
        if (c.answer) facebook->setCustomAudienceAnswer(*c.answer, c.error);
        (void)manager->deauthorizeDeviceTask();
        bool done = false;
        manager->authorizeDeviceWithCompletion([&](const std::optional<base::Error>& e) {
            done = true;
            // A failed Facebook request does not fail the registration; it goes out with the id
            // known so far.
            EXPECT_FALSE(e);
        });
        ASSERT_TRUE(wait([&] { return done; }));
        EXPECT_EQ(manager->session()->facebookAppUserId, c.expected);
        auto sent = base::parseJson(peer->requests().back().body);
        ASSERT_TRUE(sent.ok());
        // find() gives null for a missing key, so an id that is not sent and one sent empty both
        // count as "".
        const base::Value* id = sent->find("fb_app_user_id");
        EXPECT_EQ(id ? id->stringValue() : std::string(), c.expected);
    }
}

// A launch treats two situations differently: a session already in memory loses its device id,
// while one read from the store keeps it.
TEST_F(SocialAuthorization, AppLaunchForgetsTheDeviceAndRestoresTheKeptSession) {
    registerReplies(R"({"status": 0, "payload": {"device_id": "dev-8"}})");
    bool done = false;
    manager->startUserAuthorizationWithBlock(
        login("ann@example.com", "pw-8"), [&](const std::optional<base::Error>&) { done = true; });
    ASSERT_TRUE(wait([&] { return done; }));

    // The same key: the device is forgotten, the user stays signed in, and the next device
    // authorization registers again.
    manager->processAppLaunch();
    EXPECT_EQ(manager->session()->deviceId, "");
    EXPECT_TRUE(manager->isUserAuthorized());
    // The server answers "dev-8" both times, so the id alone could not show a new registration;
    // the count of requests does.
    auto before = peer->requests().size();
    done = false;
    manager->authorizeDeviceWithCompletion([&](const std::optional<base::Error>&) { done = true; });
    ASSERT_TRUE(wait([&] { return done; }));
    EXPECT_EQ(peer->requests().size(), before + 1);
    EXPECT_EQ(manager->session()->deviceId, "dev-8");

    // A new process: the kept session comes back, signed out until it logs in again.
    QVSAppManager::resetManager();
    auto restarted = QVSAppManager::manager();
    restarted->processAppLaunch();
    ASSERT_TRUE(restarted->session());
    EXPECT_EQ(restarted->session()->email, "ann@example.com");
    EXPECT_EQ(restarted->session()->password, "pw-8");
    // The device id comes back from the stored record, unlike after the launch in the same process
    // above, which emptied it.
    EXPECT_EQ(restarted->session()->deviceId, "dev-8");
    EXPECT_FALSE(restarted->isUserAuthorized());
}

}  // namespace

// The earlier store was an unencrypted property list holding a dictionary of sessions by store
// key. The first read has to return the session, move it to the encrypted store and delete the
// plain file.
TEST(SocialSession, ASessionInAnEarlierPlainStoreIsKeptAndTheStoreEncrypted) {
    base::Dictionary session{{"deviceId", "dev-9"},
                             {"userId", 4},
                             {"email", "ann@example.com"},
                             {"password", "Plain-pw-42"}};
    auto bytes =
        base::toBinaryPlist(base::Value(base::Dictionary{{"QVSocialClientUser", session}}));
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(base::files::createDirectories(
                    base::files::deletingLastPathComponent(QVSSecureStore::plainPath()))
                    .ok());
    ASSERT_TRUE(base::writeFileAtomically(QVSSecureStore::plainPath(), *bytes, 0600).ok());
    // A sign-in also lists its key among the recent users, so the settings are prepared the same
    // way.
    ASSERT_TRUE(
        base::UserDefaults::standard()
            ->set(QVSSession::kRecentUsersKey, base::Value(base::Array{"QVSocialClientUser"}))
            .ok());

    auto restored = QVSSession::sessionWithSecureStoreKey("QVSocialClientUser");
    EXPECT_EQ(restored.email, "ann@example.com");
    EXPECT_EQ(restored.password, "Plain-pw-42");
    EXPECT_EQ(restored.deviceId, "dev-9");
    // The plain file must be gone, or the password would still be readable on disk beside the
    // encrypted copy.
    EXPECT_FALSE(base::files::exists(QVSSecureStore::plainPath()));
    std::ifstream in(QVSSecureStore::path(), std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked first because an empty or missing file would pass the search for the password below
    // without proving anything.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Plain-pw-42"), std::string::npos);
}

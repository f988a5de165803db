/*
 * Feeds response headers to a cookie store and checks which cookies it would send back. Each
 * cookie is tied to the URL it came from and is later matched by host, path, scheme and expiry.
 * The clock is a global that one test replaces, so that test sets it before storing cookies and
 * puts the old one back at the end. The others look at parsing, the accept policy, replacement and
 * deletion.
 */
#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/net/CookieStorage.h"

using namespace net;

namespace {

TEST(CookieStorageTest, MatchesHostDomainPathAndScheme) {
    CookieStorage storage;
    // The header name is written in two cases on purpose; both must be read. Three cookies name no
    // path, and coming from /login they apply to the whole host.
    storage.setCookiesFromResponseHeaders({{"Set-Cookie", "host=1"},
                                           {"set-cookie", "wide=2; Domain=.corvana.test"},
                                           {"Set-Cookie", "deep=3; Path=/api/v2"},
                                           {"Set-Cookie", "safe=4; Secure"}},
                                          "https://sso.corvana.test/login");
    // The cookie with the longer path goes first, the others in the order they were set. A path
    // matches at a slash, so /api/v2x does not get the cookie for /api/v2. A domain matches at a
    // dot, so evilcorvana.test gets nothing from corvana.test. A cookie without a Domain stays
    // with its exact host.
    struct Case {
        const char* url;
        const char* header;
    } cases[] = {
        {"https://sso.corvana.test/", "host=1; wide=2; safe=4"},
        {"https://sso.corvana.test/api/v2/users", "deep=3; host=1; wide=2; safe=4"},
        {"https://sso.corvana.test/api/v2x", "host=1; wide=2; safe=4"},
        {"http://sso.corvana.test/", "host=1; wide=2"},
        {"https://ads.corvana.test/", "wide=2"},
        {"https://corvana.test/", "wide=2"},
        {"https://evilcorvana.test/", ""},
        {"not a url", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(storage.cookieHeaderForURL(c.url), c.header);
    }
}

TEST(CookieStorageTest, RefusesCookiesForOtherDomains) {
    // Accepted means the domain is the host itself or a parent of it, and the text has a name
    // before an equals sign.
    struct Case {
        const char* header;
        bool accepted;
    } cases[] = {
        {"a=1; Domain=other.test", false},
        {"a=1; Domain=test", true},  // a parent domain of the host
        {"a=1; Domain=sso.corvana.test", true},
        {"=1", false},
        {"novalue", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(CookieStorage::parseSetCookie(c.header, "https://sso.corvana.test/").has_value(),
                  c.accepted);
    }
}

TEST(CookieStorageTest, ExpiryFollowsTheClock) {
    // This is 2023-11-14 22:13:20 GMT, 6400 s before the Expires date used below.
    auto clock = std::make_shared<base::ManualClock>(base::Time::fromSeconds(1'700'000'000));
    auto previous = base::Clock::current();
    // Set before the cookies arrive, because Max-Age counts from the moment of storing.
    base::Clock::setCurrent(clock);
    CookieStorage storage;
    storage.setCookiesFromResponseHeaders(
        {{"Set-Cookie", "short=1; Max-Age=60"},
         {"Set-Cookie", "dated=2; Expires=Wed, 15 Nov 2023 00:00:00 GMT"},
         {"Set-Cookie", "session=3"}},
        "https://sso.corvana.test/");
    EXPECT_EQ(storage.cookies().size(), 3u);
    // One second past Max-Age=60; the dated cookie still has 6339 s left.
    clock->advanceBy(61);
    EXPECT_EQ(storage.cookieHeaderForURL("https://sso.corvana.test/"), "dated=2; session=3");
    // Exactly the Expires moment, which already counts as expired.
    clock->set(base::Time::fromSeconds(1'700'006'400));  // 2023-11-15 00:00 GMT
    EXPECT_EQ(storage.cookieHeaderForURL("https://sso.corvana.test/"), "session=3");
    // Had the dated cookie been kept, it would stand in front; the one left has neither Max-Age
    // nor Expires.
    EXPECT_TRUE(storage.cookies().front().isSessionOnly());

    // A cookie set again with a past date is deleted.
    storage.setCookiesFromResponseHeaders({{"Set-Cookie", "session=; Max-Age=0"}},
                                          "https://sso.corvana.test/");
    EXPECT_TRUE(storage.cookies().empty());
    // The checks above are EXPECTs, which do not leave the test on failure, so the old clock is
    // restored for later tests.
    base::Clock::setCurrent(previous);
}

TEST(CookieStorageTest, NeverPolicyStoresNothingAndDeleteRemovesOne) {
    CookieStorage storage;
    storage.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Never);
    storage.setCookiesFromResponseHeaders({{"Set-Cookie", "a=1"}}, "https://sso.corvana.test/");
    EXPECT_TRUE(storage.cookies().empty());

    storage.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Always);
    storage.setCookiesFromResponseHeaders({{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}},
                                          "https://sso.corvana.test/");
    // Same name, host and path as the stored cookie, so the count below stays at two.
    storage.setCookiesFromResponseHeaders({{"Set-Cookie", "a=9"}},
                                          "https://sso.corvana.test/");  // replaces
    auto forHost = storage.cookiesForURL("https://sso.corvana.test/");
    ASSERT_EQ(forHost.size(), 2u);
    // Picks b whichever place it has in the list; the ASSERT above makes both indexes valid.
    storage.deleteCookie(forHost[1].name == "b" ? forHost[1] : forHost[0]);
    // Shows two things at once: the new value replaced the old one, and the deletion left the
    // other cookie alone.
    EXPECT_EQ(storage.cookieHeaderForURL("https://sso.corvana.test/"), "a=9");
}

}  // namespace

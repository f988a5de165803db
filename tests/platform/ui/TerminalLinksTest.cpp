#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TerminalLinks.h"

using namespace ui;

namespace {

// parse() keeps the letter case it is given: Corvana and QV come back unchanged, so ignoring case
// is left to the handler lookup. The host ends at the first slash or question mark. An empty
// scheme or host refuses the link, while an empty path or query does not.
TEST(TerminalLinksTest, ParseTakesSchemeHostPathAndQuery) {
    struct Case {
        const char* url;
        bool taken;
        const char* scheme;
        const char* host;
        const char* path;
        const char* query;
    };
    const Case cases[] = {
        {"corvana://qv/rate", true, "corvana", "qv", "rate", ""},
        {"Corvana://QV/rate?force=1", true, "corvana", "qv", "rate", "force=1"},
        {"corvana://app/open/workouts?id=3&x", true, "corvana", "app", "open/workouts", "id=3&x"},
        {"corvana://qv", true, "corvana", "qv", "", ""},
        {"corvana://qv?force=1", true, "corvana", "qv", "", "force=1"},
        {"corvana:///rate", false, "", "", "", ""},
        {"://qv/rate", false, "", "", "", ""},
        {"qv/rate", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto link = TerminalLinks::parse(c.url);
        ASSERT_EQ(link.has_value(), c.taken);
        if (!link) continue;
        EXPECT_EQ(link->scheme, c.scheme);
        EXPECT_EQ(link->host, c.host);
        EXPECT_EQ(link->path, c.path);
        EXPECT_EQ(link->query, c.query);
    }
}

// Fields are split at & and = before decoding, so Hi%26email%3Dx becomes the text Hi&email=x;
// decoding first would turn that one value into two fields.
TEST(TerminalLinksTest, ParametersAreDecodedOneFieldEach) {
    TerminalLinks::Link link;
    link.query = "email=ann%40x.test&text=Hi%26email%3Dx&subject=a+b&bad=%zz&flag";
    auto params = link.parameters();
    EXPECT_EQ(params["email"], "ann@x.test");
    EXPECT_EQ(params["text"], "Hi&email=x");
    EXPECT_EQ(params["subject"], "a b");
    // A field with a broken escape or without = is left out altogether. count() tells that from an
    // empty value, which [] would not.
    EXPECT_EQ(params.count("bad"), 0u);
    EXPECT_EQ(params.count("flag"), 0u);
}

// Hears the URLs the system delivers.
class Delegate : public ApplicationDelegate {
  public:
    bool applicationHandleOpenURL(Application&, const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class TerminalLinksRouting : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& app = Application::shared();
        app.setDelegate(delegate);
        // The application's own scheme comes back to it as the system hands links over.
        app.registerURLScheme("corvana", [](const std::string& url) {
            return Application::shared().deliverOpenURL(url);
        });
        TerminalLinks::registerHandler("corvana", "qv", [this](const TerminalLinks::Link& link) {
            // The query is recorded still encoded, so a%40b.c stays as it is, and a link without a
            // query would end in a bare question mark.
            taken.push_back(link.path + "?" + link.query);
        });
    }
    void TearDown() override { Application::shared().reset(); }

    bool open(const std::string& url) {
        TerminalFrontEnd front(out);
        return front.execute("open " + url);
    }

    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::vector<std::string> taken;
    std::ostringstream out;
};

TEST_F(TerminalLinksRouting, OnlyTheTerminalsOpenFollowsThem) {
    auto& app = Application::shared();
    // The application, a server's link, a push or a page: never the terminal's handler.
    EXPECT_TRUE(app.openURL("corvana://qv/mail?email=a%40b.c"));
    EXPECT_TRUE(app.deliverOpenURL("corvana://qv/log"));
    EXPECT_TRUE(taken.empty());
    // openURL gets to the delegate through the scheme callback from SetUp, which passes the URL on
    // to deliverOpenURL.
    EXPECT_EQ(delegate->opened,
              (std::vector<std::string>{"corvana://qv/mail?email=a%40b.c", "corvana://qv/log"}));

    // The terminal: its own links to their handler, the rest to the delegate.
    delegate->opened.clear();
    EXPECT_TRUE(open("corvana://QV/mail?email=a%40b.c"));
    EXPECT_TRUE(open("corvana://x/open/workouts?workout_id=4"));
    // Scheme and host must both match: qv alone, under another scheme, does not select the
    // handler.
    EXPECT_TRUE(open("other://qv/rate"));
    EXPECT_EQ(taken, std::vector<std::string>{"mail?email=a%40b.c"});
    EXPECT_EQ(delegate->opened, (std::vector<std::string>{"corvana://x/open/workouts?workout_id=4",
                                                          "other://qv/rate"}));
}

TEST_F(TerminalLinksRouting, ALaterRegistrationReplacesAndAnEmptyOneRemoves) {
    std::vector<std::string> screens;
    TerminalLinks::registerHandler("CORVANA", "app", [&](const TerminalLinks::Link& link) {
        screens.push_back("first " + link.path);
    });
    TerminalLinks::registerHandler("corvana", "app", [&](const TerminalLinks::Link& link) {
        screens.push_back("second " + link.path);
    });
    EXPECT_TRUE(TerminalLinks::open("corvana://app/open/options"));
    EXPECT_EQ(screens, std::vector<std::string>{"second open/options"});
    EXPECT_TRUE(TerminalLinks::isRegistered("corvana", "APP"));

    // This also drops the handler that refers to the local list screens before the list goes away.
    TerminalLinks::registerHandler("corvana", "app", nullptr);
    EXPECT_FALSE(TerminalLinks::isRegistered("corvana", "app"));
    EXPECT_FALSE(TerminalLinks::open("corvana://app/open/options"));
    EXPECT_TRUE(TerminalLinks::open("corvana://qv/rate"));
    // Still one entry: the refused open above ran no handler, and the qv link went to the
    // fixture's own.
    EXPECT_EQ(screens.size(), 1u);
}

}  // namespace

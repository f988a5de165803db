/*
 * Checks how a container turns its setting into content: a plain text is handed back as it is,
 * while a dictionary has its listed scripts gathered and its main evaluated after them. The
 * fixture offers two sources for scripts, a package folder and an HTTPS peer reached under a test
 * host name, and content() waits for the asynchronous answer. Scripts from both sources end up in
 * a cache folder named by setting id and version, which later runs read. Further tests call the
 * script context directly to check its limits and lookup functions, and read the typed fields of
 * page and banner containers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCContainer.h"
#include "crm/client/QVCPageContainer.h"
#include "crm/client/QVCScriptContext.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/net/NetworkSettings.h"
#include "support/Waiting.h"
#include "toolkit/HttpPeer.h"
#include "toolkit/TestCertificates.h"

namespace {

constexpr const char* kScriptsHost = "scripts.crm.test";

class Containers : public ::testing::Test {
  protected:
    void SetUp() override {
        QVCBaseManager::defaultManager();  // registers the kinds
        // Static, so one authority serves the whole test process, while the peer below is started
        // anew with a freshly issued certificate for each test.
        static auto ca = peers::TestCertificateAuthority::create("CRM Scripts Test CA");
        net::NetworkSettings::setCAFile(ca->caFile());
        // The certificate must name the test host as well, because the client connects to that
        // name and not to localhost.
        peer = peers::HttpPeer::startHttps(ca->issue({"localhost", kScriptsHost}));
        ASSERT_TRUE(peer);
        // The port is known only once the peer runs, so the override has to come after the start.
        net::NetworkSettings::addResolveOverride({kScriptsHost, peer->port(), "127.0.0.1"});
        peer->route("GET", "/a/lib.js", peers::PeerReply::text("var greeting = 'hello from a';"));
        peer->route("GET", "/b/lib.js", peers::PeerReply::text("var other = 'hello from b';"));
        peer->route("GET", "/gone.js", peers::PeerReply::text("nope", 404));
        // Announces 200000 generated bytes but drops the connection after 1000, which gives the
        // client a body that begins well and never completes.
        peer->route("GET", "/cut.js", [](const peers::PeerRequest&) {
            auto r = peers::PeerReply::generated(200000);
            r.dropAfterBytes = 1000;
            return r;
        });

        // The main bundle is process-wide state: it is kept here before being replaced, and
        // TearDown puts it back for the tests that follow.
        savedBundle = base::Bundle::main();
        const std::string folder = base::files::join(base::files::tmpPath(), "package");
        ASSERT_TRUE(base::files::createDirectories(base::files::join(folder, "QVCRM")).ok());
        write(base::files::join(folder, "QVCRM/name.js"),
              "function greet(n) { return 'Hi ' + n; }");
        base::Bundle::setMain(base::Bundle::atPath(folder));
    }
    void TearDown() override {
        base::Bundle::setMain(savedBundle);
        // Undoes the tight limits of the runaway test, which would otherwise stay in force for
        // later evaluations in this process.
        QVCScriptContext::setLimits({});
    }
    static void write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(base::writeFileAtomically(path, text).ok());
    }
    // Uses the overridden host name and the peer's current port. The result therefore differs
    // between runs, and the expected values are built from it rather than written out.
    std::string url(const std::string& path) const {
        return "https://" + std::string(kScriptsHost) + ":" + std::to_string(peer->port()) + path;
    }
    static std::shared_ptr<QVCContainer> container(const std::string& json,
                                                   const std::string& id = "c1") {
        // JSON that does not parse becomes an empty value here instead of an exception. The id
        // matters to the caching tests, since it names the container's folder, as in QVCRM/c1.
        QVCSetting record(id, base::parseJson(json).valueOr(base::Value()));
        return QVCContainer::setting(record);
    }
    static std::optional<std::string> content(const std::shared_ptr<QVCContainer>& box,
                                              const base::Dictionary& params = {}) {
        // Two levels of optional: the outer one tells whether the callback has run, the inner one
        // is the content it delivered. Without the outer one, waiting could not tell "not answered
        // yet" from "answered with nothing".
        std::optional<std::optional<std::string>> result;
        box->getContentWithParams(params, [&](const std::optional<std::string>& c) { result = c; });
        testsupport::runUntilMovingTheClock([&] { return result.has_value(); });
        return result.value_or(std::nullopt);
    }

    std::unique_ptr<peers::HttpPeer> peer;
    std::shared_ptr<base::Bundle> savedBundle;
};

// Main is evaluated only when scripts are listed: without them "result = 1 + 1" comes back as that
// very text, not as 2. With them the value of the global result is the content, turned into text,
// so 6 * 7 gives "42". A parameter wins over a variable of the same name.
TEST_F(Containers, ContentByKindOfValue) {
    struct Case {
        const char* name;
        std::string json;
        base::Dictionary params;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a text is the content, nothing runs",
         R"J({"type":"alert","content":"Just <b>text</b>"})J",
         {},
         "Just <b>text</b>"},
        {"a main without scripts is the content itself",
         R"J({"type":"alert","content":{"main":"result = 1 + 1"}})J",
         {},
         "result = 1 + 1"},
        {"a package script, a variable and a parameter over it",
         R"J({"type":"alert","content":{"scripts":["name.js"],"vars":{"who":"var"},)J"
         R"J("main":"result = greet(who)"}})J",
         {{"who", "param"}},
         "Hi param"},
        {"a variable when no parameter has its name",
         R"J({"type":"alert","content":{"scripts":["name.js"],"vars":{"who":"var"},)J"
         R"J("main":"result = greet(who)"}})J",
         {},
         "Hi var"},
        {"numbers become text",
         R"J({"type":"alert","content":{"scripts":["name.js"],"main":"result = 6 * 7"}})J",
         {},
         "42"},
        {"a missing second script gives nothing",
         R"J({"type":"alert","content":{"scripts":["name.js","absent.js"],"main":"result = 'x'"}})J",
         {},
         std::nullopt},
        {"an unset result gives nothing, never the word undefined",
         R"J({"type":"alert","content":{"scripts":["name.js"],"main":"var y = 2"}})J",
         {},
         std::nullopt},
        {"a script that throws gives nothing",
         R"J({"type":"alert","content":{"scripts":["name.js"],"main":"result='a'; throw 1"}})J",
         {},
         std::nullopt},
        {"a syntax error gives nothing",
         R"J({"type":"alert","content":{"scripts":["name.js"],"main":"result = ("}})J",
         {},
         std::nullopt},
        {"no content at all", R"J({"type":"alert","title":"t"})J", {}, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own id and with it its own cache folder, so a copy of name.js made by
        // one case cannot serve another.
        auto box = container(c.json, "case" + std::to_string(n++));
        ASSERT_TRUE(box);
        EXPECT_EQ(content(box, c.params), c.expected);
    }
    // Bare script names are looked up in the package alone; even the missing absent.js causes no
    // request.
    EXPECT_EQ(peer->requestCount(), 0u);
}

TEST_F(Containers, PackageScriptIsCopiedIntoTheCacheOnce) {
    auto box = container(
        R"J({"type":"alert","content":{"scripts":["name.js"],"main":"result = greet('a')"}})J");
    EXPECT_EQ(content(box), "Hi a");
    auto cached = box->cachedPathForScript("name.js");
    ASSERT_TRUE(cached);
    EXPECT_TRUE(base::files::exists(*cached));
    // The cached copy is what runs from now on.
    write(*cached, "function greet(n) { return 'Cached ' + n; }");
    // The package still holds the "Hi" version, so this answer proves that the second run read the
    // cache and did not copy the file again.
    EXPECT_EQ(content(box), "Cached a");
}

// Both addresses end in lib.js. The cache has to tell them apart by the whole URL, otherwise the
// second script would be taken for the first and the variable other would be missing.
TEST_F(Containers, DownloadedScriptsByVersionAndByWholeUrl) {
    const std::string scripts = "[\"" + url("/a/lib.js") + "\",\"" + url("/b/lib.js") + "\"]";
    auto box = container(R"J({"type":"alert","version":3,"content":{"scripts":)J" + scripts +
                         R"J(,"main":"result = greeting + ' / ' + other"}})J");
    EXPECT_EQ(content(box), "hello from a / hello from b");
    EXPECT_EQ(peer->requestCount(), 2u);
    EXPECT_EQ(content(box), "hello from a / hello from b");
    // The count stays at 2 because the second run finds both files in the folder of version 3.
    EXPECT_EQ(peer->requestCount(), 2u);
    const std::string root = base::files::join(base::files::cachesPath(), "QVCRM/c1");
    EXPECT_EQ(box->baseDirectory(), base::files::join(root, "3"));

    // Updating the same container to another version moves it to another folder, which is empty at
    // first. Both scripts are fetched again, 2 + 2 = 4, although this main uses only one of them.
    box->updateFromDictionary(
        base::parseJson(R"J({"type":"alert","version":4,"content":{"scripts":)J" + scripts +
                        R"J(,"main":"result = greeting"}})J")
            .value());
    EXPECT_EQ(box->baseDirectory(), base::files::join(root, "4"));
    EXPECT_EQ(content(box), "hello from a");
    EXPECT_EQ(peer->requestCount(), 4u);

    // A fractional version is a folder of its own too.
    box->updateFromDictionary(
        base::parseJson(R"J({"type":"alert","version":1.5,"content":{"scripts":)J" + scripts +
                        R"J(,"main":"result = other"}})J")
            .value());
    EXPECT_EQ(box->baseDirectory(), base::files::join(root, "1.5"));
    EXPECT_EQ(content(box), "hello from b");
    EXPECT_EQ(peer->requestCount(), 6u);
}

// The plain peer would answer with a working script, so a count of zero shows that the address is
// refused before a request goes out.
TEST_F(Containers, PlainHttpScriptsAreNeverFetched) {
    auto plain = peers::HttpPeer::startHttp();
    ASSERT_TRUE(plain);
    plain->route("GET", "/lib.js", peers::PeerReply::text("var greeting = 'plain';"));
    auto box = container(R"J({"type":"alert","content":{"scripts":[")J" + plain->baseUrl() +
                         R"J(/lib.js"],"main":"result = greeting"}})J");
    EXPECT_EQ(content(box), std::nullopt);
    EXPECT_EQ(plain->requestCount(), 0u);
}

// Main needs nothing from the script, so a missing "ran" shows that one failed download stops the
// evaluation. The file check matters because a cached file is used without another download: a
// stored error page or the first 1000 bytes would be run as the script next time.
TEST_F(Containers, FailedDownloadsLeaveNothingBehind) {
    for (const char* path : {"/gone.js", "/cut.js"}) {
        SCOPED_TRACE(path);
        auto box = container(R"J({"type":"alert","content":{"scripts":[")J" + url(path) +
                             R"J("],"main":"result = 'ran'"}})J");
        EXPECT_EQ(content(box), std::nullopt);
        auto cached = box->cachedPathForScript(url(path));
        ASSERT_TRUE(cached);
        EXPECT_FALSE(base::files::exists(*cached));
    }
}

// The dictionary is applied directly, without a setting record, so there is no id to name a
// folder. Texts are still read, but listed scripts have no place to go and the content is nothing.
TEST_F(Containers, WithoutSettingIdNoFolderButTexts) {
    auto box = std::make_shared<QVCAlertContainer>();
    box->updateFromDictionary(base::parseJson(R"J({"title":"T","ok_title":"Yes",)J"
                                              R"J("content":{"scripts":["name.js"],"main":"1"}})J")
                                  .value());
    EXPECT_EQ(box->title(), "T");
    EXPECT_EQ(box->okTitle(), "Yes");
    base::Status folder = box->createBaseDirectory();
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().code(), QVCContainer::kNoFolderError);
    EXPECT_EQ(content(box), std::nullopt);
}

TEST_F(Containers, RunawayScriptsAreStoppedWithinTheirLimits) {
    // The first number bounds the heap, 4 << 20 = 4194304 bytes, the second the running time. Both
    // are small so that each endless case ends quickly.
    QVCScriptContext::setLimits({4u << 20, 0.2});
    struct Case {
        const char* name;
        const char* main;
    };
    // Most cases set result before they run away, so a value read from an aborted script would
    // show up as 'x'. The try/catch cases require that a script cannot swallow the limit, even if
    // it then ends normally. In the regular expression case join yields 63 letters and no b, which
    // leaves 2^62 ways to split them before the match can fail.
    const std::vector<Case> cases = {
        {"endless loop", "result = 'x'; while (true) {}"},
        {"endless loop that catches", "result = 'x'; for (;;) { try { for(;;){} } catch (e) {} }"},
        {"allocating without end", "result = 'x'; var a = []; for (;;) a.push(new Array(1000));"},
        {"a string doubling without end", "result = 'x'; var s = 'a'; for (;;) s = s + s;"},
        {"filling the heap inside try/catch, then ending normally",
         "var a = []; try { for (;;) a.push(new Array(1000)); } catch (e) {} result = 'x';"},
        {"a regular expression that backtracks without end",
         "result = /(a+)+b/.test(new Array(64).join('a')) ? 'y' : 'n';"},
        {"a result whose text conversion throws",
         "result = {toString: function() { throw new Error('no'); }};"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QVCScriptContext::evaluate({}, {}, {"var z = 1;"}, std::string(c.main)),
                  std::nullopt);
    }
    // Script files that break what runs after them: the lookups cannot be installed, the
    // result cannot be read.
    const std::vector<std::string> breaking = {
        "Object.defineProperty(this, 'valueForKey', {value: 1, writable: false}); result = 'x';",
        "Object.defineProperty(this, 'result', {get: function() { throw 1; }});",
    };
    for (const auto& script : breaking) {
        SCOPED_TRACE(script);
        EXPECT_EQ(QVCScriptContext::evaluate({}, {}, {script}, std::string("var q = 1;")),
                  std::nullopt);
    }
    // The next evaluation has a fresh heap and its own time.
    EXPECT_EQ(QVCScriptContext::evaluate({}, {}, {"var z = 1;"}, std::string("result = z")), "1");
}

TEST_F(Containers, LookupsReachOwnEntriesOfJsonObjectsOnly) {
    const base::Dictionary params{
        {"offer",
         base::Value::dictionary({{"user", base::Value::dictionary({{"name", "Ann"}})}, {"n", 3}})},
        {"list", base::Value::array({1, 2})}};
    struct Case {
        const char* main;
        std::optional<std::string> expected;
    };
    // The lookups answer for own keys of plain objects: 'constructor' is inherited, and arrays,
    // strings and functions are refused although they own a length or name. String() makes the
    // missing value visible, since a bare undefined as result would give no content and look like
    // a failed script.
    const std::vector<Case> cases = {
        {"result = valueForKeyPath(offer, 'user.name')", "Ann"},
        {"result = valueForKey(offer, 'n')", "3"},
        {"result = objectForKey(offer, 'n')", "3"},
        {"result = String(valueForKey(offer, 'constructor'))", "undefined"},
        {"result = String(valueForKey(list, 'length'))", "undefined"},
        {"result = String(valueForKeyPath(offer, 'user.name.length'))", "undefined"},
        {"result = String(valueForKey(function(){}, 'name'))", "undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main);
        EXPECT_EQ(QVCScriptContext::evaluate({}, params, {"var z;"}, std::string(c.main)),
                  c.expected);
    }
    // The files' own top-level code runs before the lookups exist.
    EXPECT_EQ(QVCScriptContext::evaluate({}, params, {"result = typeof valueForKey;"}, {}),
              "undefined");
}

TEST(PageContainers, KeysAndBlurStyles) {
    QVCBaseManager::defaultManager();
    struct Case {
        const char* blur;
        int style;
    };
    // The comparison respects case: "DARK" is not taken for "dark" and ends up with 1, the same
    // style as "light".
    for (const auto& c :
         std::vector<Case>{{"dark", 2}, {"extra_light", 0}, {"DARK", 1}, {"light", 1}}) {
        SCOPED_TRACE(c.blur);
        QVCSetting record("p", base::Value::dictionary({{"type", "page"}, {"blur", c.blur}}));
        auto page = std::dynamic_pointer_cast<QVCPageContainer>(QVCContainer::setting(record));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->blurStyle(), c.style);
    }
    QVCSetting record(
        "b", base::parseJson(R"J({"type":"banner","native_close":false,"fullscreen":true,)J"
                             R"J("background_color":"#102030","files":["x.png"]})J")
                 .value());
    // setting() picks the class from "type" and returns the base pointer, so the cast doubles as
    // the check that "banner" leads to the right kind.
    auto banner = std::dynamic_pointer_cast<QVCBannerContainer>(QVCContainer::setting(record));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->nativeClose(), false);
    EXPECT_EQ(banner->fullscreen(), true);
    EXPECT_TRUE(banner->backgroudColor());
    EXPECT_TRUE(banner->shouldCreateBaseDirectory());
    EXPECT_EQ(banner->resources(), (std::vector<std::string>{"x.png"}));
}

}  // namespace

/*
 * Checks how settings from the server turn into button states, links, colours, tracked events and
 * cached files. The app settings are mostly built from a line of JSON and asked directly, while
 * the download tests fetch from a local HTTP peer and run the loop until the completion has been
 * called. The manager, the application and the cache folder are shared by the tests, so events and
 * opened links are judged by their last entry or against a count taken just before the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "crm/client/QVCAppSetting.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCSettingFiles.h"
#include "crm/client/QVCSocialSetting.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/client/QVCURLHandler.h"
#include "crm/client/UIColorQVCRM.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "support/Waiting.h"
#include "toolkit/HttpPeer.h"

namespace {

// Builds a setting as if the server had sent the JSON under this id. The fixed parameter 9 is what
// the click test later finds as "9" in event 7. JSON that doesn't parse fails at value(), so a
// typo in a test doesn't pass unnoticed.
std::shared_ptr<QVCAppSetting> app(const std::string& json, const std::string& id = "app-1") {
    QVCSetting record(id, base::parseJson(json).value());
    record.setParam(9);
    return QVCBaseSetting::setting<QVCAppSetting>(record);
}

class AppSetting : public ::testing::Test {
  protected:
    void SetUp() override { manager = QVCBaseManager::defaultManager(); }
    // The URL handler's state is static and would otherwise carry over into the next test.
    void TearDown() override { QVCURLHandler::reset(); }
    std::shared_ptr<QVCBaseManager> manager;
};

// The rows fix the order of the rules. An installed scheme gives Open even though the record says
// "download". After that, a halvio_id has to be among the offer targets for the record's state to
// count: 42 is, so "sale" stays Sale, while 7 is not and falls back to Download. A record without
// a halvio_id keeps its "sale", and one without a state gives Buy.
TEST_F(AppSetting, StateRules) {
    ui::Application::shared().registerURLScheme("myapp", [](const std::string&) { return true; });
    // The target has 42 as a path segment but /7/ only in its query. That makes id 7 a check that
    // the search stops at the path: matching against the whole URL would turn the row with 7 into
    // Sale.
    QVCAppSetting::setOfferTargetsProvider(
        [] { return std::vector<std::string>{"https://ads.test/offers/42/go?x=/7/"}; });
    const struct {
        const char* json;
        QVCAppSetting::State state;
    } cases[] = {
        {R"({"type":"app","scheme":"myapp","state":"download"})", QVCAppSetting::Open},
        {R"({"type":"app","scheme":"notinstalled"})", QVCAppSetting::Buy},
        {R"({"type":"app","state":"download","halvio_id":42})", QVCAppSetting::Download},
        {R"({"type":"app","state":"sale","halvio_id":42})", QVCAppSetting::Sale},
        {R"({"type":"app","halvio_id":42})", QVCAppSetting::Buy},
        {R"({"type":"app","state":"sale","halvio_id":7})", QVCAppSetting::Download},
        {R"({"type":"app","state":"sale"})", QVCAppSetting::Sale},
    };
    for (const auto& c : cases) {
        // Names the failing row by its JSON, since the checks below are the same lines for each
        // row.
        SCOPED_TRACE(c.json);
        auto a = app(c.json);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->state(), c.state);
        EXPECT_EQ(a->buttonName(), QVCAppSetting::buttonNameWithState(c.state));
    }
    // With no provider there are no targets, so the id 42 that gave Sale above now gives Download.
    // Clearing it also keeps the static provider from reaching later tests.
    QVCAppSetting::setOfferTargetsProvider({});
    EXPECT_EQ(app(R"({"type":"app","state":"sale","halvio_id":42})")->state(),
              QVCAppSetting::Download);
    // 4 has no button name, and the lookup has to answer with an empty result instead of reading
    // past its names.
    EXPECT_FALSE(QVCAppSetting::buttonNameWithState(4));
}

// The store link is built from app_id only when the record brings no url of its own: the second
// record has both, and its url wins. The local link is made from the scheme, so a record without
// one has none.
TEST_F(AppSetting, StoreLinkAndLocalLink) {
    auto a = app(R"({"type":"app","scheme":"myapp","app_id":"123456789"})");
    EXPECT_EQ(a->localUrl(), "myapp://host");
    EXPECT_EQ(a->iTunesUrl(), "https://itunes.apple.com/app/id123456789");
    auto b = app(R"({"type":"app","app_id":"1","url":"https://get.test/x"})");
    EXPECT_EQ(b->iTunesUrl(), "https://get.test/x");
    EXPECT_FALSE(b->localUrl());
}

// The link's parameters are read from left to right, and offer_track_param counts only while no
// app id is known. With the app id first, "x" is passed over and param stays "buy"; with the
// parameter first, "x" is kept. An offer_app_id in the setting is known from the start, so it
// blocks "x" too, yet a later offer_app_id in the link still replaces 8 with 5. A piece without a
// value, such as "bad", is skipped.
TEST_F(AppSetting, ClicksAreTrackedAsEvents102And7) {
    const struct {
        const char* name;
        const char* json;
        const char* url;
        std::map<std::string, std::string> params;
    } cases[] = {
        {"app id known before the parameter",
         R"({"type":"app"})",
         "https://s.test/?offer_app_id=5&offer_track_param=x",
         {{"app_id", "5"}, {"param", "buy"}}},
        {"parameter first",
         R"({"type":"app"})",
         "https://s.test/?offer_track_param=x&offer_app_id=5",
         {{"app_id", "5"}, {"param", "x"}}},
        {"the setting's offer app id, replaced by the link's",
         R"({"type":"app","offer_app_id":"8"})",
         "https://s.test/?offer_track_param=x&bad&offer_app_id=5",
         {{"app_id", "5"}, {"param", "buy"}}},
        {"the setting's offer app id",
         R"({"type":"app","offer_app_id":"8"})",
         "https://s.test/?offer_track_param=x",
         {{"app_id", "8"}, {"param", "buy"}}},
        {"no query", R"({"type":"app"})", "myapp://host", {{"param", "buy"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager keeps events from earlier rows and tests, so the new ones are found from
        // this index on. One click adds exactly two: 102 with the link's parameters, then 7 with
        // the setting's own.
        auto before = manager->trackedEvents().size();
        app(c.json)->trackClickUrl(c.url, true);
        const auto& events = manager->trackedEvents();
        ASSERT_EQ(events.size(), before + 2);
        EXPECT_EQ(events[before].eventId, 102u);
        EXPECT_EQ(events[before].settingId, "app-1");
        EXPECT_EQ(events[before].params, c.params);
        EXPECT_EQ(events[before + 1].eventId, 7u);
        EXPECT_EQ(events[before + 1].params, (std::map<std::string, std::string>{{"param", "9"}}));
    }
    // The local link: one event, then the system is asked.
    auto local = app(R"({"type":"app","scheme":"myapp"})");
    const auto before = manager->trackedEvents().size();
    // No loop turn follows, so both the event and the request to open the link have to be made
    // within this call.
    local->handleLocalUrl();
    EXPECT_EQ(manager->trackedEvents().size(), before + 1);
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "myapp://host");
}

TEST_F(AppSetting, ButtonLookFromTheServerElseBuiltIn) {
    auto a = app(R"({"type":"app","state":"sale"})");
    EXPECT_EQ(a->buttonColor(), UIColorQVCRM::colorWithString("ef4a4a"));
    // The built-in titles are texts of the package, never their keys.
    for (const auto& title : QVCAppSetting::possibleTitlesList())
        EXPECT_FALSE(title.starts_with("_loc:")) << title;
    // The server's record gives a title for "sale" but no colour. The title therefore changes to
    // "Cheap" while the colour stays the built-in one, which shows that each part falls back by
    // itself. The setting was made before this record arrived, so its look has to be worked out
    // when asked, not stored at creation.
    auto buttons = std::make_shared<QVCSetting>(
        "b", base::parseJson(R"({"type":"app_buttons","sale":{"title":"Cheap"}})").value());
    QVCRM::sharedInstance()->setSettings(QVCRM::Settings{{"b", buttons}});
    // The handlers have to be in place before the settings are processed, since processing is what
    // hands the new button record to them.
    manager->setupSettingHandlers();
    manager->processSettings();
    EXPECT_EQ(a->buttonTitle(), "Cheap");
    EXPECT_EQ(a->buttonColor(), UIColorQVCRM::colorWithString("ef4a4a"));
    EXPECT_EQ(QVCAppSetting::possibleTitlesList().size(), 4u);
}

// The hexadecimal form works with or without "#" or "0x", in either case, and short text fills
// from the right: "bad" is 0x000BAD, so red is 0, green 0x0B and blue 0xAD. In the rgb forms a
// missing component counts as 0 and a large one is not clamped, so 510 / 255 gives 2. Text with
// spaces between the numbers comes out as opaque black, and only an absent text gives no colour.
TEST(UIColorQVCRM, ColorWithString) {
    const struct {
        std::optional<std::string> text;
        std::optional<gfx::Color> color;
    } cases[] = {
        {"#00AEF6", gfx::Color(0, 0xAE / 255.0, 0xF6 / 255.0, 1)},
        {"00aef6", gfx::Color(0, 0xAE / 255.0, 0xF6 / 255.0, 1)},
        {"rgba(255,0,0,0.5)", gfx::Color(1, 0, 0, 0.5)},
        {"rgba(,,,0.25)", gfx::Color(0, 0, 0, 0.25)},
        {"rgb(0,255,0)", gfx::Color(0, 1, 0, 1)},
        {"rgb(510,0,0)", gfx::Color(2, 0, 0, 1)},
        {"rgba(0,0,0,1)", gfx::Color(0, 0, 0, 1)},  // read as hexadecimal: nothing readable
        {"bad", gfx::Color(0, 0x0B / 255.0, 0xAD / 255.0, 1)},
        {"0x10ff20", gfx::Color(0x10 / 255.0, 1, 0x20 / 255.0, 1)},
        {"rgb(1, 2, 3)", gfx::Color(0, 0, 0, 1)},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        EXPECT_EQ(UIColorQVCRM::colorWithString(c.text), c.color);
    }
}

// Ids and file names from the server become parts of a path, so a name may hold dots inside but
// not at its start, and no slash or space; an empty name is refused as well. The folder lookup has
// to agree with the name check in each row.
TEST(QVCSettingFiles, ServerNamesStayInsideTheirFolder) {
    const struct {
        const char* name;
        bool safe;
    } names[] = {{"app-1", true}, {"v2.icon_x", true}, {"../x", false}, {".hidden", false},
                 {"a/b", false},  {"", false},         {"..", false},   {"a b", false}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(QVCSettingFiles::isSafeName(n.name), n.safe);
        EXPECT_EQ(QVCSettingFiles::baseDirectoryForSettingId(n.name).has_value(), n.safe);
    }
    // The query is dropped before the last path component is taken. When that component fails the
    // name check, as ".." does, a replacement name of 16 characters is used, and it has to pass
    // the same check.
    EXPECT_EQ(QVCSettingFiles::fileNameForURL("https://x.test/a/icon.png?v=2"), "icon.png");
    const std::string hashed = QVCSettingFiles::fileNameForURL("https://x.test/a/..");
    EXPECT_TRUE(QVCSettingFiles::isSafeName(hashed));
    EXPECT_EQ(hashed.size(), 16u);
    EXPECT_FALSE(QVCSettingFiles::packageResourcePath("../../etc/passwd"));
    // A setting whose id would leave the cache folder has no folder, and so no files.
    auto bad = app(R"({"type":"app","icon":"https://x.test/i.png"})", "../x");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->baseDirectory());
    bool called = false;
    bad->getIconWithCompletion([&](const std::optional<std::string>&) { called = true; });
    EXPECT_FALSE(called);
}

class IconDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        peer = peers::HttpPeer::startHttp();
        ASSERT_TRUE(peer);
        peer->route("GET", "/img/icon.png", peers::PeerReply::text("PNGDATA"));
        peer->route("GET", "/img/banner.jpg", peers::PeerReply::text("JPG"));
        peer->route("GET", "/img/missing.png", peers::PeerReply::text("nope", 404));
        // This reply breaks off after 1000 of its 200000 bytes, so the client sees a transfer that
        // began well and then failed.
        peer->route("GET", "/img/cut.png", [](const peers::PeerRequest&) {
            auto r = peers::PeerReply::generated(200000);
            r.dropAfterBytes = 1000;
            return r;
        });
    }
    // The outer optional tells whether the completion was called, the inner one whether it brought
    // a path. A failed download and a completion that never came both return nothing, so callers
    // that expect a failure can't tell these apart.
    std::optional<std::string> fetch(QVCAppSetting& a) {
        std::optional<std::optional<std::string>> result;
        a.getIconWithCompletion([&](const std::optional<std::string>& p) { result = p; });
        testsupport::runUntilMovingTheClock([&] { return result.has_value(); });
        return result.value_or(std::nullopt);
    }
    std::unique_ptr<peers::HttpPeer> peer;
};

// The version goes in front of the file's name: version 3 and icon.png give 3_icon.png, so a new
// version gets a new file. The second fetch has to return the same path with the request count
// still at 1, which means that it was answered from the cache.
TEST_F(IconDownload, CachedByVersionAndNotFetchedAgain) {
    auto a = app(R"({"type":"app","version":3,"icon":")" + peer->baseUrl() + R"(/img/icon.png"})");
    auto path = fetch(*a);
    const std::string folder = base::files::join(base::files::cachesPath(), "QVCRM/app-1");
    ASSERT_EQ(path, base::files::join(folder, "3_icon.png"));
    EXPECT_EQ(base::readTextFile(*path).value(), "PNGDATA");
    EXPECT_EQ(fetch(*a), path);
    EXPECT_EQ(peer->requestCount(), 1u);
    EXPECT_EQ(base::files::list(folder).size(), 1u);  // no temporary file left
}

// One transfer completes with status 404 and a body, the other is cut short. Neither the error
// text nor the partial bytes may end up in the folder, or a later fetch could take them for the
// icon.
TEST_F(IconDownload, FailedTransfersLeaveNothingBehind) {
    for (const char* file : {"missing.png", "cut.png"}) {
        SCOPED_TRACE(file);
        auto a = app(R"({"type":"app","icon":")" + peer->baseUrl() + "/img/" + file + "\"}");
        EXPECT_FALSE(fetch(*a));
        EXPECT_TRUE(base::files::list(*a->baseDirectory()).empty());
    }
}

// Each kind of file has its cap: a reply past it, with or without a length, ends the download
// and leaves no file, temporary or not.
TEST_F(IconDownload, DownloadsStopAtTheirKindsCap) {
    peer->route("GET", "/js/endless.js", peers::PeerReply::endlessBody());
    // One byte over the cap is refused, while the next route, with exactly the cap, is stored: the
    // limit is inclusive.
    peer->route("GET", "/js/big.js",
                peers::PeerReply::generated(QVCSettingFiles::kMaxScriptBytes + 1));
    peer->route("GET", "/js/fits.js",
                peers::PeerReply::generated(QVCSettingFiles::kMaxScriptBytes));
    peer->route("GET", "/img/big.png",
                peers::PeerReply::generated(QVCSettingFiles::kMaxPictureBytes + 1));
    struct Case {
        const char* path;
        std::uint64_t cap;
        bool stored;
    };
    // The last row fetches the script refused above once more under the picture cap and expects it
    // to be stored. The cap is thus taken from the argument, not from the file's name, and the
    // picture cap has to be larger than the script cap.
    const Case cases[] = {
        {"/js/endless.js", QVCSettingFiles::kMaxScriptBytes, false},
        {"/js/big.js", QVCSettingFiles::kMaxScriptBytes, false},
        {"/js/fits.js", QVCSettingFiles::kMaxScriptBytes, true},
        {"/img/big.png", QVCSettingFiles::kMaxPictureBytes, false},
        {"/js/big.js", QVCSettingFiles::kMaxPictureBytes, true},
    };
    const std::string folder = base::files::join(base::files::cachesPath(), "QVCRM/scripts");
    ASSERT_TRUE(base::files::createDirectories(folder).ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The rows share one path, so the file of the row before is removed first; otherwise the
        // count below would include it. In the first row there may be nothing to remove, hence the
        // ignored result.
        const std::string path = base::files::join(folder, "file");
        (void)base::files::remove(path);
        std::optional<std::optional<std::string>> result;
        QVCSettingFiles::downloadFile(peer->baseUrl() + c.path, path, c.cap,
                                      [&](const std::optional<std::string>& p) { result = p; });
        ASSERT_TRUE(testsupport::runUntilMovingTheClock([&] { return result.has_value(); }));
        EXPECT_EQ(result->has_value(), c.stored);
        EXPECT_EQ(base::files::list(folder).size(), c.stored ? 1u : 0u);
    }
}

// Leftovers are known by their ".download" suffix. The finished file beside it has the same name
// without the suffix and has to stay. Both streams are temporaries that close at the end of their
// statement, so the files are complete on disk before the clean-up looks at them.
TEST_F(IconDownload, PartialFilesOfAnEndedProcessAreRemovedAtSetUp) {
    const std::string folder = base::files::join(base::files::cachesPath(), "QVCRM/app-1");
    ASSERT_TRUE(base::files::createDirectories(folder).ok());
    std::ofstream(base::files::join(folder, "3_icon.png.download")) << "part";
    std::ofstream(base::files::join(folder, "3_icon.png")) << "whole";
    QVCSettingFiles::removePartialDownloads();
    EXPECT_EQ(base::files::list(folder), std::vector<std::string>{"3_icon.png"});
}

TEST_F(IconDownload, SocialBannerCachedByUrlAndOpenedByLink) {
    peer->route("GET", "/v2/banner.jpg", peers::PeerReply::text("JPG2"));
    QVCSetting record(
        "soc", base::Value::dictionary({{"type", "qvsocial_settings"},
                                        {"banner_image", peer->baseUrl() + "/img/banner.jpg"},
                                        {"banner_local_url", "other://feed"},
                                        {"banner_url", "https://web.test/b"}}));
    auto social = QVCBaseSetting::setting<QVCSocialSetting>(record);
    // The wait uses EXPECT because ASSERT returns without a value, which a lambda that returns a
    // path doesn't allow.
    auto banner = [&] {
        std::optional<std::optional<std::string>> result;
        social->getBannerWithCompletion([&](const std::optional<std::string>& p) { result = p; });
        EXPECT_TRUE(testsupport::runUntilMovingTheClock([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    };
    const auto first = banner();
    ASSERT_TRUE(first);
    // Only the folder and the extension are fixed here. The name between them depends on the URL,
    // which is what keeps /img/banner.jpg and /v2/banner.jpg apart further down.
    EXPECT_EQ(base::files::deletingLastPathComponent(*first),
              base::files::join(base::files::cachesPath(), "QVCRM/soc"));
    EXPECT_EQ(base::files::pathExtension(*first), "jpg");
    EXPECT_EQ(banner(), first);
    EXPECT_EQ(peer->requestCount(), 1u);
    // A changed picture under the same file name is fetched anew.
    social->updateFromDictionary(
        base::Value::dictionary({{"banner_image", peer->baseUrl() + "/v2/banner.jpg"},
                                 {"banner_local_url", "other://feed"},
                                 {"banner_url", "https://web.test/b"}}));
    const auto second = banner();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(base::readTextFile(*second).value(), "JPG2");
    EXPECT_EQ(peer->requestCount(), 2u);

    auto& application = ui::Application::shared();
    application.registerURLScheme("https", [](const std::string&) { return true; });
    social->handleBannerUrl();  // the local link is not installed: the web link, resolved
    base::RunLoop::main().runPending();
    EXPECT_EQ(application.openedURLs().back(), "https://web.test/b");
    // Another application's link is never opened, even when it is installed: the web link.
    application.registerURLScheme("other", [](const std::string&) { return true; });
    // The expected link is already the last entry from the step before, so the count is needed to
    // show that this call opened something, and opened it once.
    const auto opened = application.openedURLs().size();
    social->handleBannerUrl();
    base::RunLoop::main().runPending();
    EXPECT_EQ(application.openedURLs().size(), opened + 1);
    EXPECT_EQ(application.openedURLs().back(), "https://web.test/b");
}

// The scheme decides, whatever its case: "ITMS" passes like a lower-case one. Plain http is
// refused although https is allowed, and text without a scheme is refused too.
TEST(SocialBannerLocalLink, OnlyHttpsTheStoreAndThisApplicationsScheme) {
    struct Case {
        const char* url;
        bool allowed;
    };
    for (const auto& c : {Case{"https://web.test/x", true}, Case{"itms-apps://app/id1", true},
                          Case{"ITMS://app/id1", true}, Case{"corvana://social/feed", true},
                          Case{"http://web.test/x", false}, Case{"other://feed", false},
                          Case{"file:///etc/passwd", false}, Case{"no scheme", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QVCSocialSetting::isAllowedLocalLink(c.url), c.allowed);
    }
}

}  // namespace

// Two asks for one file at once (two screens want the same banner picture): one request, and the
// file is stored for both.
TEST_F(IconDownload, TwoAsksForOneFileShareItsDownload) {
    const std::string folder = base::files::join(base::files::cachesPath(), "QVCRM/social");
    ASSERT_TRUE(base::files::createDirectories(folder).ok());
    const std::string path = base::files::join(folder, "banner.jpg");
    std::vector<std::optional<std::string>> results;
    // The loop isn't run between the two calls, so the second ask comes before the completion of
    // the first has been waited for. The completions write to a local vector, which is why the
    // test waits for both before it goes on.
    for (int i = 0; i < 2; ++i)
        QVCSettingFiles::downloadFile(
            peer->baseUrl() + "/img/banner.jpg", path, QVCSettingFiles::kMaxPictureBytes,
            [&](const std::optional<std::string>& p) { results.push_back(p); });
    ASSERT_TRUE(testsupport::runUntilMovingTheClock([&] { return results.size() == 2; }));
    // Each caller gets its own completion with the same path; sharing the transfer must not drop
    // the second one.
    EXPECT_EQ(results, (std::vector<std::optional<std::string>>{path, path}));
    EXPECT_EQ(base::readTextFile(path).value(), "JPG");
    EXPECT_EQ(peer->requestCount(), 1u);
    // A single entry also shows that no temporary file was left beside the banner.
    EXPECT_EQ(base::files::list(folder).size(), 1u);
}

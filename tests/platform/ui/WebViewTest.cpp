/*
 * Loads pages into a WebView from strings, HTTP, files and about:blank, and checks what the
 * delegate hears, which page is kept and which pixels are drawn. A test builds a Fixture, starts a
 * load and runs the main loop until the Recorder holds a finish or a failure, because the outcome
 * comes on a later turn. It then reads the view's texts and links, taps a link by its frame, or
 * scans the rendered image for a colour. The Recorder adds up over its whole life, so a second
 * load with the same Fixture has to wait for its own sign, such as a first failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/net/URLError.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebView.h"
#include "toolkit/HttpPeer.h"

using namespace ui;

namespace {

// Notes the address before giving its answer, so a refused request still shows up in asked.
struct Recorder : WebViewDelegate {
    bool shouldStartLoadWithRequest(WebView&, const std::string& url,
                                    WebViewNavigationType type) override {
        asked.push_back(url);
        // The comparison adds 1 for a tapped link and 0 for any other kind of load.
        clicked += type == WebViewNavigationType::LinkClicked;
        return allow;
    }
    void webViewDidStartLoad(WebView&) override { ++started; }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void didFailLoadWithError(WebView&, const base::Error& e) override { failures.push_back(e); }
    // Stays true after the first outcome, since nothing resets the counts: it can only wait for
    // the first load.
    bool ended() const { return finished + int(failures.size()) > 0; }

    bool allow = true;
    std::vector<std::string> asked;
    int clicked = 0, started = 0, finished = 0;
    std::vector<base::Error> failures;
};

struct Fixture {
    std::shared_ptr<WebView> web = std::make_shared<WebView>();
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    Fixture() {
        web->setFrame({0, 0, 320, 480});
        web->setDelegate(delegate);
    }
    // Gives up after the given seconds; callers assert the result, so a load that never reports
    // stops the test there.
    bool waitForEnd(double seconds = 10) {
        return base::RunLoop::main().runUntil([&] { return delegate->ended(); }, seconds);
    }
};

// Pixels that are not the page's white.
int inkIn(const gfx::Image& image, gfx::Rect r) {
    // The bounds drop fractions and leave out the far edges: {0, 0, 320, 50} visits x 0 to 319 and
    // y 0 to 49. Points index pixels directly only because the images here are rendered at scale
    // 1.
    int n = 0;
    for (int y = int(r.y()); y < int(r.maxY()); ++y)
        for (int x = int(r.x()); x < int(r.maxX()); ++x)
            n += !image.pixel(x, y).isClose(gfx::Color::white());
    return n;
}

std::string redPng() {
    // The range constructor keeps zero bytes, which a PNG holds and a C string would cut at.
    auto data = gfx::Image::filled(gfx::Color::red(), {40, 30})->pngData().value();
    return std::string(data.begin(), data.end());
}

// Each piece feeds a check: the run of spaces and the line break must collapse to one space, the
// link is relative to the host, and the script would wipe the body if it ran.
constexpr const char* kPage = R"(<html><head><title>Offer</title>
<style>h1 { color: #c00000; margin: 0 } .box { background: #0000ff; height: 20px }</style>
</head><body><h1>Welcome</h1><p>Move   more,
<a href="/go?x=1">Try Corvana Yoga</a></p><div class="box"></div>
<script>document.body.innerHTML = 'replaced';</script></body></html>)";

}  // namespace

TEST(WebView, AnHtmlStringIsLaidOutDrawnDescribedAndFinishesOnTheNextTurn) {
    Fixture f;
    f.web->loadHTMLString(kPage, "https://offers.test/page/");
    // The start is told inside loadHTMLString itself, before the run loop turns; only the finish
    // waits.
    EXPECT_EQ(f.delegate->started, 1);
    EXPECT_TRUE(f.web->isLoading());
    EXPECT_EQ(f.delegate->finished, 0) << "told later, as a page load is";
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->finished, 1);
    EXPECT_FALSE(f.web->isLoading());

    // The script stays text of the page: nothing runs.
    EXPECT_EQ(f.web->pageTexts(),
              (std::vector<std::string>{"Welcome", "Move more, Try Corvana Yoga"}));
    ASSERT_EQ(f.web->links().size(), 1u);
    // The leading slash replaces the base's whole path, so /page/ does not appear in the result.
    EXPECT_EQ(f.web->links()[0].url, "https://offers.test/go?x=1");
    EXPECT_EQ(f.web->page()->title(), "Offer");
    std::string described = Renderer::describe(f.web);
    EXPECT_NE(described.find("page=\"Welcome / Move more, Try Corvana Yoga\""), std::string::npos)
        << described;
    EXPECT_NE(described.find("link=\"Try Corvana Yoga\""), std::string::npos);

    auto image = Renderer::render(f.web, 1);
    ASSERT_TRUE(image);
    EXPECT_GT(inkIn(*image, {0, 0, 320, 50}), 100) << "the heading";
    const gfx::Rect link = *f.web->linkFrame("Try Corvana Yoga");
    EXPECT_GT(inkIn(*image, link), 20) << "the link's words";
    // The blue box below the paragraph spans the body's width.
    bool blue = false;
    // Walks down the middle column of the 320 wide view, from the link's lower edge to row 199,
    // and stops at the first blue pixel.
    for (int y = int(link.maxY()); y < 200 && !blue; ++y)
        blue = image->pixel(160, y).isClose(gfx::Color::blue());
    EXPECT_TRUE(blue);
}

TEST(WebView, ATappedLinkAsksTheDelegateFirst) {
    Fixture f;
    f.web->loadHTMLString(kPage, "https://offers.test/page/");
    ASSERT_TRUE(f.waitForEnd());
    // Set only after the page has loaded, because the first load asks the delegate too. That is
    // why asked holds two entries below: the page, then the link.
    f.delegate->allow = false;
    const gfx::Rect link = *f.web->linkFrame("Try Corvana Yoga");
    // The tap counts as handled although the delegate refuses the load; only a tap that meets no
    // link returns false.
    EXPECT_TRUE(f.web->handleTap(link.center()));
    ASSERT_EQ(f.delegate->asked.size(), 2u);
    EXPECT_EQ(f.delegate->asked.back(), "https://offers.test/go?x=1");
    EXPECT_EQ(f.delegate->clicked, 1);
    EXPECT_EQ(f.web->loads().size(), 1u) << "refused: the page stays";
    EXPECT_FALSE(f.web->handleTap({300, 470})) << "no link there";
    // The driver finds the link by its words and aims at the same centre as linkFrame.
    EXPECT_EQ(TestDriver::tapPoint(*f.web, "Try Corvana Yoga"), link.center());
}

TEST(WebView, ScriptAddressesAndFilesFromTheWebAreRefused) {
    Fixture f;
    f.web->loadHTMLString(
        "<a href='javascript:alert(1)'>run</a> <a href='file:///etc/passwd'>file</a>",
        "https://offers.test/");
    ASSERT_TRUE(f.waitForEnd());
    // Taken after the page's own load, so any growth in the loop below would come from a tap.
    const std::size_t asked = f.delegate->asked.size();
    for (const char* text : {"run", "file"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(f.web->handleTap(f.web->linkFrame(text)->center()));
        EXPECT_EQ(f.delegate->asked.size(), asked) << "refused without asking";
    }
    // Mixed case shows that the scheme is matched without regard to case.
    EXPECT_FALSE(f.web->loadRequest("JavaScript:void(0)"));
    EXPECT_EQ(f.web->loads().size(), 1u);

    // Unlike the script address, this one is reported through the delegate as a failure. ended()
    // is already true from the first page, so the wait looks at failures instead.
    f.web->loadRequest("ftp://files.test/page.html");
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !f.delegate->failures.empty(); }, 5));
    ASSERT_EQ(f.delegate->failures.size(), 1u);
    EXPECT_EQ(f.delegate->failures[0].code(), net::kURLErrorUnsupportedURL);
}

TEST(WebView, AWebPageLoadsThroughTheClientWithItsImagesBeforeItFinishes) {
    auto peer = peers::HttpPeer::startHttp();
    // No route is set up for gone.png: an image that cannot be had must not keep the page from
    // finishing. The unclosed tags at the end must still yield their text.
    peer->route("GET", "/page.html",
                peers::PeerReply::text("<p>Hello</p><img src='red.png'><img src='gone.png'>"
                                       "<a href='javascript:x()'>x</a><div><b>unclosed<i>"));
    auto png = peers::PeerReply::text(redPng());
    png.headers.push_back({"Content-Type", "image/png"});
    peer->route("GET", "/red.png", png);
    Fixture f;
    ASSERT_TRUE(f.web->loadRequest(peer->baseUrl() + "/page.html"));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->finished, 1);
    EXPECT_TRUE(f.delegate->failures.empty());
    // Read once the finish has been told, so it also shows that both images were asked for before
    // that.
    EXPECT_EQ(peer->requestCount(), 3u) << "the page and both images";
    EXPECT_EQ(f.web->pageTexts(), (std::vector<std::string>{"Hello", "x", "unclosed"}));
    auto image = Renderer::render(f.web, 1);
    bool red = false;
    // Column 20 crosses a 40 wide image that starts near the left edge.
    for (int y = 0; y < 120 && !red; ++y) red = image->pixel(20, y).isClose(gfx::Color::red());
    EXPECT_TRUE(red) << "the image that came";
}

TEST(WebView, PagesTooLargeOrTooDeepFailInsteadOfHanging) {
    auto peer = peers::HttpPeer::startHttp();
    peer->route("GET", "/huge", peers::PeerReply::generated(20 * 1024 * 1024));
    struct Case {
        const char* name;
        std::function<void(WebView&, const std::string&)> load;
    };
    // 5000 letters and 20000 tags of 5 characters make 105000 characters, far below the 2 MB case,
    // so it is the depth that fails here. The last case's lambda holds this string by reference,
    // so it must outlive cases.
    const std::string deep = std::string(5000, 'x') + [] {
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "<div>";
        return s;
    }();
    const std::vector<Case> cases = {
        {"a 20 MB body",
         [](WebView& w, const std::string& base) { w.loadRequest(base + "/huge"); }},
        {"a 2 MB string",
         [](WebView& w, const std::string&) { w.loadHTMLString(std::string(2 << 20, 'a')); }},
        {"20000 nested blocks", [&](WebView& w, const std::string&) { w.loadHTMLString(deep); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Fixture for each case, so ended() starts out false and the failures count from
        // zero.
        Fixture f;
        c.load(*f.web, peer->baseUrl());
        ASSERT_TRUE(f.waitForEnd());
        ASSERT_EQ(f.delegate->failures.size(), 1u);
        EXPECT_EQ(f.delegate->failures[0].code(), net::kURLErrorDataLengthExceedsMaximum);
        EXPECT_EQ(f.web->page(), nullptr);
    }
}

TEST(WebView, AFilePageReadsImagesFromItsOwnFolderOnly) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(std::getenv("CORVANA_HOME")) / "offer";
    fs::create_directories(dir / "img");
    {
        auto data = gfx::Image::filled(gfx::Color::red(), {40, 30})->pngData().value();
        // The unnamed stream closes at the end of its statement, so the file is complete before
        // the page loads.
        std::ofstream(dir / "img" / "red.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        std::ofstream(dir.parent_path() / "outside.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        std::ofstream(dir / "index.html")
            << "<img src='img/red.png'><img src='../outside.png'><p>Offer</p>";
    }
    Fixture f;
    ASSERT_TRUE(f.web->loadRequest("file://" + (dir / "index.html").string()));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->finished, 1);
    auto image = Renderer::render(f.web, 1);
    int red = 0;
    // Samples every second pixel of row 20. One 40 wide image gives about 20 hits and two side by
    // side about 40, so the range 15 to 25 tells one from two.
    for (int x = 0; x < 320; x += 2) red += image->pixel(x, 20).isClose(gfx::Color::red());
    EXPECT_GE(red, 15) << "the folder's image";
    EXPECT_LE(red, 25) << "and not the one outside it";

    // The finish of the first page already satisfies ended(), so this waits for the failure.
    f.web->loadRequest("file://" + (dir / "missing.html").string());
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !f.delegate->failures.empty(); }, 5));
    EXPECT_EQ(f.delegate->failures[0].code(), net::kURLErrorResourceUnavailable);
}

TEST(WebView, AboutBlankFinishesEmpty) {
    Fixture f;
    EXPECT_TRUE(f.web->loadRequest("about:blank"));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->finished, 1);
    EXPECT_TRUE(f.web->pageTexts().empty());
}

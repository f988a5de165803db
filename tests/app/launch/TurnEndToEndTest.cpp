// End to end: what floats over a screen, turned while it is up on a tablet (the activity share
// popup with its sheet's popover, the pause screen's exercise info, the share result, the first
// achievement, the log viewer, the profile editor's birthday popover in the social panel, the
// share screen with the keyboard up, the library's date screen and selection list, a photo and a
// photo upload over the feed), and the share screen on the small phone. Each is checked
// by the terminal's `check`, its geometry read from the screen text, and its pictures written to
// <build>/turn-pictures/<device>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "platform/gfx/Geometry.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

// A view of the screen text with its frame in the window: the text nests a view two spaces under
// its parent and gives its frame in the parent's.
struct PlacedView {
    std::string line;
    std::size_t depth = 0;
    gfx::Rect frame;
};

std::vector<PlacedView> placedViews(const std::string& screen) {
    static const std::regex framePattern(R"(\((-?[0-9.]+),(-?[0-9.]+) ([0-9.]+)x([0-9.]+)\))");
    std::vector<PlacedView> views;
    std::vector<gfx::Point> origins;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.rfind("---", 0) == 0 || !std::regex_search(line, m, framePattern)) continue;
        const std::size_t depth = line.find_first_not_of(' ') / 2;
        const gfx::Point parent =
            depth > 0 && depth <= origins.size() ? origins[depth - 1] : gfx::Point{0, 0};
        const gfx::Rect frame{parent.x + std::stod(m[1]), parent.y + std::stod(m[2]),
                              std::stod(m[3]), std::stod(m[4])};
        origins.resize(depth + 1);
        origins[depth] = frame.origin;
        views.push_back({line, depth, frame});
    }
    return views;
}

// The window frame of the first view whose line holds `what`, or of its ancestor `up` levels up.
std::optional<gfx::Rect> windowFrame(const std::string& screen, const std::string& what,
                                     int up = 0) {
    const auto views = placedViews(screen);
    auto at = std::find_if(views.begin(), views.end(), [&](const PlacedView& v) {
        return v.line.find(what) != std::string::npos;
    });
    for (int level = 0; level < up && at != views.end(); ++level) {
        const std::size_t depth = at->depth;
        const auto parent = std::find_if(std::make_reverse_iterator(at), views.rend(),
                                         [&](const PlacedView& v) { return v.depth < depth; });
        at = parent == views.rend() ? views.end() : std::prev(parent.base());
    }
    if (at == views.end()) return std::nullopt;
    return at->frame;
}

// The popover's panel: the view right under the popover's shade.
std::optional<gfx::Rect> popoverFrame(const std::string& screen) {
    const auto views = placedViews(screen);
    for (std::size_t i = 0; i + 1 < views.size(); ++i)
        if (views[i].line.find("PopoverShade") != std::string::npos) return views[i + 1].frame;
    return std::nullopt;
}

// The screen as it stood at `> check <name>`: the last one printed before it.
std::string screenAtCheck(const std::string& transcript, const std::string& name) {
    const auto check = transcript.find("> check " + name + "\n");
    if (check == std::string::npos) return {};
    const auto start = transcript.rfind("--- screen at", check);
    return start == std::string::npos ? std::string() : transcript.substr(start, check - start);
}

// The faults `check <name>` printed, "ok" when none.
std::vector<std::string> checkLines(const std::string& transcript, const std::string& name) {
    std::vector<std::string> found;
    std::istringstream lines(transcript);
    const std::string prefix = "check " + name + ": ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
}

// A script of the data folder with its pictures going to a folder beside the home; the pictures
// are published under <build>/turn-pictures/<device>/ after the run.
struct TurnRun {
    void run(const std::string& name, const std::string& device) {
        const fs::path home = std::getenv("CORVANA_HOME");
        pictures = home.string() + "-pictures";
        fs::create_directories(pictures);
        std::string script = readFile(testsupport::launchData() / name);
        for (std::size_t at; (at = script.find("@PICTURES@")) != std::string::npos;)
            script.replace(at, 10, pictures.string());
        const fs::path filled = home.string() + "-" + name;
        std::ofstream(filled) << script;
        ASSERT_NO_FATAL_FAILURE(app.run(home, filled));
        const fs::path published = testsupport::buildDir() / "turn-pictures" / device;
        std::error_code ignored;
        fs::create_directories(published, ignored);
        for (const auto& picture : fs::directory_iterator(pictures, ignored))
            fs::copy_file(picture.path(), published / picture.path().filename(),
                          fs::copy_options::overwrite_existing, ignored);
    }
    // The CRM's peers started for this run, and one photo in the library.
    void withPeersAndAPhoto(testsupport::CrmPeers& peers) {
        const fs::path home = std::getenv("CORVANA_HOME");
        ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
        app.environment = peers.environment;
        app.environment.push_back(testsupport::photoLibrary(home, {{"beach.png", {900, 600}}}));
    }
    void expectChecksOk(const std::vector<std::string>& names) const {
        for (const auto& name : names)
            EXPECT_EQ(checkLines(app.transcript, name), std::vector<std::string>{"ok"}) << name;
    }
    fs::path pictures;
    testsupport::ScriptRun app;
};

TEST(TurnEndToEnd, PopupsFollowTheTabletsTurns) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    TurnRun turn;
    turn.app.environment = {content.environment()};
    ASSERT_NO_FATAL_FAILURE(turn.run("turn_popups.script", "tablet"));
    const std::string& transcript = turn.app.transcript;
    turn.expectChecksOk({"activity share turned", "activity share", "pause info turned",
                         "pause info", "share result turned", "share result", "achievement turned",
                         "achievement"});

    // Turned, the activity popup lies in the middle of the window over a dimming as large, and
    // its sheet's popover beside the anchor, over neither it nor the picture.
    const std::string turned = screenAtCheck(transcript, "activity share turned");
    const gfx::Rect window{0, 0, 1024, 768};
    EXPECT_EQ(windowFrame(turned, "'popupOverlay'"), window) << turned;
    const auto popup = windowFrame(turned, "'popoverView'", 1);
    ASSERT_TRUE(popup) << turned;
    EXPECT_EQ(popup->center(), window.center());
    const auto anchor = windowFrame(turned, "'popoverView'");
    const auto picture = windowFrame(turned, "'backImageView'");
    const auto popover = popoverFrame(turned);
    ASSERT_TRUE(anchor && picture && popover) << turned;
    EXPECT_TRUE(window.contains(*popover)) << turned;
    EXPECT_FALSE(popover->intersects(*anchor)) << turned;
    EXPECT_FALSE(popover->intersects(*picture)) << turned;

    // The log viewer closed in landscape stays below the portrait window after the turn.
    const auto quit = transcript.rfind("> quit");
    ASSERT_NE(quit, std::string::npos);
    const std::string last = transcript.substr(transcript.rfind("--- screen at", quit));
    const auto viewer = windowFrame(last, "title=\"Move\"", 1);
    ASSERT_TRUE(viewer) << last;
    EXPECT_GE(viewer->y(), 1024) << last;
}

TEST(TurnEndToEnd, SocialPopoversAndTheShareScreenFollowTheTurn) {
    testsupport::CrmPeers peers;
    TurnRun turn;
    ASSERT_NO_FATAL_FAILURE(turn.withPeersAndAPhoto(peers));
    ASSERT_NO_FATAL_FAILURE(turn.run("turn_social.script", "tablet"));
    const std::string& transcript = turn.app.transcript;
    turn.expectChecksOk({"birthday turned", "birthday", "share photo turned"});

    // In the panel the birthday popover comes again at its row after each turn: at the row's
    // bottom edge less the table's top margin, which the form's rectangle leaves out.
    for (const char* name : {"birthday turned", "birthday"}) {
        SCOPED_TRACE(name);
        const std::string screen = screenAtCheck(transcript, name);
        const auto row = windowFrame(screen, "text=\"Birthday\"", 2);
        const auto popover = popoverFrame(screen);
        ASSERT_TRUE(row && popover) << screen;
        EXPECT_GT(popover->y(), row->center().y) << screen;
        EXPECT_LE(popover->y(), row->maxY()) << screen;
        EXPECT_LT(std::abs(popover->center().x - row->center().x), popover->width() / 2);
    }
    // With the keyboard up in landscape the toggles' row stays under the comment.
    const std::string typing = screenAtCheck(transcript, "share photo typing turned");
    const auto comment = windowFrame(typing, "'commentView'");
    const auto toggles = windowFrame(typing, "'facebookButton'", 1);
    ASSERT_TRUE(comment && toggles) << typing;
    EXPECT_FALSE(toggles->intersects(*comment)) << typing;
    EXPECT_GE(toggles->y(), comment->maxY()) << typing;
}

TEST(TurnEndToEnd, SmallPhoneShareScreenKeepsRoomForTheComment) {
    testsupport::CrmPeers peers;
    TurnRun turn;
    ASSERT_NO_FATAL_FAILURE(turn.withPeersAndAPhoto(peers));
    ASSERT_NO_FATAL_FAILURE(turn.run("share_photo_small.script", "phone35"));
    turn.expectChecksOk({"share photo"});
    const std::string screen = screenAtCheck(turn.app.transcript, "share photo");
    const auto comment = windowFrame(screen, "'commentView'");
    ASSERT_TRUE(comment) << screen;
    EXPECT_GE(comment->height(), 60) << screen;
}

// The library's pickers on a tablet in German: each in a popover of its size in the middle of the
// window, turned or not, its bar at the panel's top and its buttons in German.
TEST(TurnEndToEnd, LibraryPickersStayInTheMiddleInTheDevicesLanguage) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    TurnRun turn;
    turn.app.environment = {content.environment(), "LANGUAGE=de"};
    ASSERT_NO_FATAL_FAILURE(turn.run("turn_pickers.script", "tablet"));
    const std::string& transcript = turn.app.transcript;
    turn.expectChecksOk({"date", "date turned", "date upright again", "select", "select turned"});
    struct Case {
        const char* check;
        gfx::Rect window;
    };
    const Case cases[] = {
        {"date", {0, 0, 768, 1024}},
        {"date turned", {0, 0, 1024, 768}},
        {"date upright again", {0, 0, 768, 1024}},
        {"select", {0, 0, 768, 1024}},
        {"select turned", {0, 0, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        const std::string screen = screenAtCheck(transcript, c.check);
        const auto popover = popoverFrame(screen);
        const auto bar = windowFrame(screen, "title=\"Fertig\"", 1);
        ASSERT_TRUE(popover && bar) << screen;
        EXPECT_EQ(popover->center(), c.window.center()) << screen;
        EXPECT_EQ(bar->y(), popover->y()) << "no band above the bar\n" << screen;
        EXPECT_TRUE(windowFrame(screen, "title=\"Abbrechen\"")) << screen;
        EXPECT_EQ(screen.find("title=\"Done\""), std::string::npos) << screen;
        EXPECT_EQ(screen.find("title=\"Cancel\""), std::string::npos) << screen;
    }
    // The list is as tall as its three rows and the bar, far from the window's height.
    const auto list = popoverFrame(screenAtCheck(transcript, "select"));
    ASSERT_TRUE(list);
    EXPECT_LT(list->height(), 300);
}

// On the turned tablet a photo, and then a photo upload, turned twice while open and closed, leave
// the feed's bar below the status bar.
TEST(TurnEndToEnd, TheFeedKeepsItsStatusBandAfterACoverTurnedTwice) {
    testsupport::CrmPeers peers;
    TurnRun turn;
    ASSERT_NO_FATAL_FAILURE(turn.withPeersAndAPhoto(peers));
    ASSERT_NO_FATAL_FAILURE(turn.run("turn_feed.script", "tablet"));
    const std::string& transcript = turn.app.transcript;
    turn.expectChecksOk({"feed", "feed after the photo", "feed after the upload"});
    for (const char* name : {"feed", "feed after the photo", "feed after the upload"}) {
        SCOPED_TRACE(name);
        const std::string screen = screenAtCheck(transcript, name);
        const auto bar = windowFrame(screen, "'feedButton'", 2);
        ASSERT_TRUE(bar) << screen;
        EXPECT_EQ(*bar, (gfx::Rect{0, 20, 1024, 44})) << screen;
    }
}

}  // namespace

// End to end: a walk over every screen a person reaches, in every language on every device: the
// screen links and the screens the other scripts reach by taps, each checked by the terminal's
// `check` (the screen inside the window or its sheet; enabled controls inside it, at least 1 x 1,
// uncovered and not under a picture; no text cut, by its view or a clipping view above it, and
// none over another; no picture past its frame or the window; no list's last row kept under a
// control; a popup and its dimming, a popover inside the window and off what it was shown from;
// text views a line high; grids in line; bar items off the bar's sides; no title shrunk far
// below its style; no box typed into under the keyboard, nor a screen pushed higher than it
// needs; no tablet sheet over its popup's buttons; a person's picture or its placeholder; the
// same for the navigation bar over it) and written as a picture to
// <build>/screen-walk/<language>/<device>/<screen>.png, what the checks said in checks.txt. On a
// tablet each stop is turned and checked, and turned back and checked again ("<screen> turned",
// "<screen> turned back").
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "platform/base/Json.h"
#include "platform/base/StringsTable.h"
#include "platform/base/Text.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

enum Devices : unsigned {
    kPhone4 = 1,
    kPhone35 = 2,
    kPortrait = 4,
    kLandscape = 8,
    kPhones = kPhone4 | kPhone35,
    kTablets = kPortrait | kLandscape,
    kEvery = kPhones | kTablets,
};

struct WalkDevice {
    const char* name;     // the picture folder's name
    const char* command;  // the script's first line
    Devices bit;
};

const WalkDevice kWalkDevices[] = {
    {"phone4", "device phone4", kPhone4},
    {"phone35", "device phone35", kPhone35},
    {"tablet", "device tablet", kPortrait},
    {"tablet-landscape", "device tablet landscape", kLandscape},
};

const char* const kWalkLanguages[] = {"en", "de", "es", "fr", "it", "ru"};

// The package's strings tables in English and in one language: a walk's line names the text of
// a control in English, in braces ("tap {Start Workout}"), and the run in another language taps
// that text's translation, as a person who reads the language would.
class Translation {
  public:
    explicit Translation(std::string language) : language_(std::move(language)) {
        const fs::path resources = fs::path(__FILE__).parent_path() / "../../../resources";
        for (const fs::path& folder : {resources / "Localization.bundle", resources}) {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(folder / "en.lproj", ignored)) {
                if (entry.path().extension() != ".strings") continue;
                auto english = base::loadStringsFile(entry.path().string());
                auto own = base::loadStringsFile(
                    (folder / (language_ + ".lproj") / entry.path().filename()).string());
                if (english.ok() && own.ok()) tables_.emplace_back(*english, *own);
            }
        }
        const auto data = [&](const char* code) {
            return exerciseNames(resources / ("fit_" + std::string(code) + ".json"));
        };
        tables_.emplace_back(data("en_US"), data(kDataFiles.at(language_)));
    }

    // The line with every "{English}" replaced by its text in the language: the entry whose
    // English text it is, as written, in capitals or capitalized as a title (then the
    // language's text in the same form). "{English|key}" names the entry where two have that
    // English text, "{English|key|argument}" fills a format's "%@" or "%d". Empty when a text
    // has none.
    std::string line(std::string_view line) const {
        std::string out;
        while (!line.empty()) {
            const auto open = line.find('{');
            const auto close = line.find('}', open);
            if (open == std::string_view::npos || close == std::string_view::npos) break;
            out += line.substr(0, open);
            const auto parts =
                base::text::split(std::string(line.substr(open + 1, close - open - 1)), "|");
            const auto text = parts.size() == 1 ? say(parts[0]) : sayEntry(parts);
            if (text.empty()) return "";
            out += text;
            line.remove_prefix(close + 1);
        }
        return out + std::string(line);
    }

  private:
    // The exercise data file of each language, named by its own codes.
    inline static const std::map<std::string, const char*> kDataFiles = {
        {"en", "en_US"}, {"de", "de_DE"}, {"es", "sp_SP"},
        {"fr", "fr_FR"}, {"it", "it_IT"}, {"ru", "ru_RU"}};

    // The exercises' names by their ids: a worksheet's rows, the id and then the name.
    static base::StringsTable exerciseNames(const fs::path& file) {
        base::StringsTable names;
        const auto sheet = base::parseJson(testsupport::readFile(file));
        if (!sheet.ok()) return names;
        const auto& rows = (*sheet)["Workbook"]["Worksheet"]["Table"]["Row"];
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& cells = rows.at(i)["Cell"];
            names[cells.at(0)["Data"]["#text"].stringValue()] =
                cells.at(1)["Data"]["#text"].stringValue();
        }
        return names;
    }

    using Form = std::string (*)(std::string_view, const std::string&);

    // {English, key[, argument]}: the key's text, its format filled with the argument.
    std::string sayEntry(const std::vector<std::string>& parts) const {
        for (const auto& [inEnglish, own] : tables_) {
            const auto& table = language_ == "en" ? inEnglish : own;
            const auto found = table.find(parts[1]);
            if (found == table.end()) continue;
            std::string text = found->second;
            if (parts.size() > 2)
                for (const char* slot : {"%@", "%d"})
                    if (const auto at = text.find(slot); at != std::string::npos)
                        text.replace(at, 2, parts[2]);
            return text;
        }
        return "";
    }

    std::string say(const std::string& english) const {
        if (language_ == "en") return english;
        const Form forms[] = {
            [](std::string_view s, const std::string&) { return std::string(s); },
            &base::text::uppercase,
            &base::text::capitalized,
        };
        for (Form form : forms) {
            for (const auto& [inEnglish, own] : tables_) {
                for (const auto& [key, value] : inEnglish) {
                    if (form(value, "en") != english) continue;
                    const auto found = own.find(key);
                    if (found != own.end()) return form(found->second, language_);
                }
            }
        }
        return "";
    }

    std::string language_;
    std::vector<std::pair<base::StringsTable, base::StringsTable>> tables_;
};

// One stop of the walk: how to get there from the stop before, and how to leave.
struct Stop {
    const char* screen;
    std::vector<const char*> reach;
    std::vector<const char*> leave;
    unsigned devices = kEvery;
};

constexpr const char* kNextExercise =
    "until 120 {Go on to the next exercise? Choose No to repeat this one.}";

// `count` next-exercise questions, each answered yes as it comes.
std::vector<const char*> yesToNextExercise(int count) {
    std::vector<const char*> lines;
    for (int i = 0; i < count; ++i)
        lines.insert(lines.end(), {kNextExercise, "tap {Yes}", "wait 1"});
    return lines;
}

// Signed out first, then signed in as ann; every stop ends where the next one starts. A screen
// reached differently on phones and tablets has a stop for each.
const std::vector<Stop>& walk() {
    static const std::vector<Stop> stops = {
        {"home", {"until 120 tappable {7-MINUTE WORKOUT}", "wait 3"}, {}},
        {"workout info", {"tap {7-MINUTE WORKOUT}", "wait 1"}, {}},
        {"workout exercise", {"tap lessonIcon", "wait 1"}, {"back", "wait 1"}},
        {"pause", {"tap {Start Workout}", "until 600 {GET READY}"}, {}},
        {"pause info", {"tap lbLessonTitle", "wait 1"}, {"back", "wait 1"}, kPhones},
        {"pause info", {"tap btnInfo", "wait 1"}, {"back", "wait 1"}, kTablets},
        {"player", {"until 600 gone {GET READY}"}, {}},
        {"player paused", {"tap backgroundPause", "wait 1"}, {"tap backgroundPause", "wait 1"}},
        // The workout plays to its end: the CRM server's page offer over the share screen, then
        // the share screen, then the first achievement's popup.
        {"page offer", {"until 900 Ready for the next one?", "wait 2"}, {"tap See the plans"}},
        {"share result", {"until 120 tappable {Share your result}", "wait 1"}, {}},
        // Its add-photo choices, then the photo chosen in place of the button, which a tap on
        // the photo opens again.
        {"share result add photo", {"tap addPhotoButton", "wait 1"}, {}},
        {"share result photo",
         {"tap {Photo albums}", "wait 1", "tap beach.png", "wait 1"},
         {"tap close", "wait 1"}},
        {"achievement detail",
         {"until 120 tappable {You finished your first workout!}"},
         {"tap close", "wait 1"}},
        // The workout with its timed questions: each exercise ends with one, the seventh asks
        // more, and the tempo picker follows a yes.
        {"next exercise question",
         {"open corvana://app/open/dialogs?workout_id=1", "until 600 {GET READY}", kNextExercise},
         yesToNextExercise(6)},
        {"tired question", {"until 120 {Are you tired?}"}, {"tap {No}", "wait 1"}},
        {"tempo question", {"until 120 {Shall we speed the tempo up?}"}, {"tap {Yes}", "wait 1"}},
        {"tempo picker", {"tap tempo", "wait 1"}, {"tap tempo fast", "wait 1", "back", "wait 1"}},
        {"side menu", {"tap menu", "wait 1"}, {}},
        {"options", {"tap {Options}", "wait 1"}, {}},
        {"support mail", {"tap {Support}", "wait 1"}, {"back", "wait 1"}},
        {"language", {"tap {Language}", "wait 1"}, {"back", "wait 1"}},
        {"measure system", {"open corvana://app/open/measure", "wait 1"}, {"back", "wait 1"}},
        {"achievements", {"tap menu", "wait 1", "tap {My achievements}", "wait 1"}, {}},
        // The log panel lies over the lower half of the screen it is opened on: here only rows.
        {"log viewer", {"open corvana://qv/log", "wait 1"}, {"tap Close", "wait 1"}},
        {"builder", {"open corvana://app/open/builder", "wait 1"}, {}},
        {"zone menu", {"tap zone", "wait 1"}, {"tap zone", "wait 1"}, kPhones},
        {"exercise", {"tap {Push-Ups}", "wait 1"}, {"back", "wait 1"}, kPhones},
        {"chosen list",
         {"tap add {Push-Ups}", "tap chosen list", "wait 1"},
         {"back", "wait 1"},
         kPhones},
        // Enough exercises for the panel's list to run just past its start button: four on the
        // turned tablet, seven upright; its last row is cut there.
        {"chosen list panel",
         {"tap add {Push-Ups}", "tap add {Knee Push-Ups}", "tap add {Push-Up And Rotation}",
          "tap add {Knee Push-Up And Rotation}", "tap chosen list", "wait 1"},
         {"tap ✕", "wait 1"},
         kTablets},
        {"chosen list panel of seven",
         {"tap add {Push-Ups}", "tap add {Knee Push-Ups}", "tap add {Push-Up And Rotation}",
          "tap chosen list", "wait 1"},
         {"tap ✕", "wait 1"},
         kTablets},
        {"ready workout",
         {"back", "wait 1", "open corvana://app/open/readyworkout?workout_id=1", "wait 1"},
         {"back", "wait 1"}},
        {"download all", {"open corvana://app/open/download", "wait 1"}, {"back", "wait 1"}},
        {"share sheet", {"open corvana://app/open/share", "wait 1"}, {}},
        {"mail composer", {"tap {Mail}", "until 60 tappable sendButton"}, {"back", "wait 1"}},
        {"activity share", {"open corvana://app/open/shareactivity", "wait 2"}, {"back", "wait 1"}},
        {"calendar event",
         {"open corvana://app/open/calendar", "until 120 tappable saveButton"},
         {"back", "wait 1"}},
        {"rate prompt",
         {"open corvana://qv/rate?force=1", "until 120 {Tell Us What You Think}"},
         {"tap {Not Now}", "wait 1"}},
        {"store page",
         {"tap menu", "until 120 tappable Other app", "tap Other app", "wait 1"},
         {"tap doneButton", "wait 1", "tap menu", "wait 1"}},
        {"choice list",
         {"open corvana://qv/select?items=One,Two,Three", "wait 1"},
         {"back", "wait 1"}},
        {"date choice", {"open corvana://qv/date", "wait 1"}, {"back", "wait 1"}},
        {"library screens", {"open corvana://qv/screens", "wait 1"}, {}},
        {"library base tab", {"tap Base", "wait 1"}, {}},
        // The library's tabs hold their stacks themselves: their "Close" (in English, as the
        // library's own screens are) is tapped.
        {"library value cells", {"tap Orientation", "wait 1"}, {"tap Close", "wait 1"}},
        {"collage", {"open corvana://social/collage", "wait 1"}, {}},
        {"collage albums", {"tap {Before}", "wait 1"}, {"back", "wait 1", "back", "wait 1"}},
        {"last user",
         {"open corvana://social/lastuser", "until 120 tappable {Not you?}"},
         {"back", "wait 1"}},
        {"sign-in start", {"tap menu", "wait 1", "tap Halvio", "wait 1"}, {}},
        {"registration", {"tap {Register}", "wait 1"}, {}},
        {"birthday",
         {"tap {Birthday}", "wait 1"},
         {"tap {Done|_loc:ButtonDone}", "wait 1", "back", "wait 1"},
         kPhones},
        {"birthday", {"tap {Birthday}", "wait 1"}, {"back", "wait 1", "back", "wait 1"}, kTablets},
        {"e-mail sign-in", {"tap {Sign in with e-mail}", "until 60 tappable emailField"}, {}},
        {"reset password", {"tap {Forgot your password?}", "wait 1"}, {"back", "wait 1"}},
        {"feed",
         {"type emailField ann@halvio.test", "type passwordField corvana-peer", "tap loginButton",
          "until 120 tappable feedButton", "until 120 Photo 101", "wait 2"},
         {}},
        // A photo's comment button: the photo scrolls above the comment bar.
        {"feed comment bar", {"tap comment", "until 60 commentTextView", "wait 1"}, {}, kPhones},
        {"feed filter",
         {"tap feedButton", "until 60 tappable {Popular}"},
         {"tap {Popular}", "until 120 tappable Photo 102"}},
        // The feed of the filter chosen, its bar with the gender button.
        {"popular feed", {"wait 1"}, {}},
        {"photo detail",
         {"tap Photo 102", "until 120 tappable {12 likes|_loc:PhotoLikesCount|12}", "wait 1"},
         {}},
        {"comments",
         {"tap comment", "until 120 commentTextView", "wait 1"},
         {"back", "wait 1"},
         kPhones},
        {"likers",
         {"tap Photo 102", "until 120 tappable {12 likes|_loc:PhotoLikesCount|12}",
          "tap {12 likes|_loc:PhotoLikesCount|12}", "until 120 QVSUserActionCell", "wait 1"},
         {"back", "wait 1"},
         kPhones},
        {"likers",
         {"tap {12 likes|_loc:PhotoLikesCount|12}", "until 120 QVSUserActionCell", "wait 1"},
         {},
         kTablets},
        {"find friends",
         {"back", "wait 1", "tap feedButton", "until 60 tappable {Find friends}",
          "tap {Find friends}", "until 120 tappable searchBar"},
         {"back", "wait 1"}},
        {"notifications",
         {"until 120 tappable notificationsButton", "tap notificationsButton",
          "until 120 QVSNotificationCell"},
         {"back", "wait 1"}},
        {"camera",
         {"until 120 tappable addPhotoButton", "tap addPhotoButton", "wait 1",
          "tap {Camera|_loc:CaptureCamera}", "wait 1"},
         {"back", "wait 1"}},
        {"add photo", {"until 120 tappable addPhotoButton", "tap addPhotoButton", "wait 1"}, {}},
        {"photo upload",
         {"tap {Photo albums}", "wait 1", "tap beach.png", "until 120 shareButton", "wait 1"},
         {}},
        // Typing the comment: the keyboard over the lower half of the screen.
        {"photo upload typing", {"type commentView Sunny", "wait 1"}, {"back", "wait 1"}},
        {"profile", {"tap menu", "wait 1", "tap btnProfile", "until 120 Lisbon", "wait 2"}, {}},
        {"profile editor", {"until 120 tappable {Edit}", "tap {Edit}", "wait 1"}, {}},
        {"e-mail change", {"tap {Change e-mail}", "wait 1"}, {"back", "wait 1", "back", "wait 1"}},
        {"followers",
         {"wait 30", "tap {followers}", "until 120 row Cy Moreau", "wait 1"},
         {},
         kPhones},
        {"followers",
         {"wait 30", "tap 2 {followers}", "until 120 row Cy Moreau", "wait 1"},
         {},
         kTablets},
        {"user profile",
         {"tap Cy Moreau", "until 120 Lyon"},
         {"back", "wait 1", "back", "wait 1"},
         kPhones},
        {"user profile", {"tap Cy Moreau", "until 120 Lyon"}, {"back", "wait 1"}, kTablets},
    };
    return stops;
}

// A fault the walk finds and accepts, by screen, languages, device and a part of its line: one
// another change mends, or a look the screen is meant to have; each with its reason. A screen
// ending in "*" stands for the stop and its turns, "*" alone for every stop.
struct KnownFault {
    const char* screen;
    const char* languages;  // "*" for every language, else the codes it is found in ("de ru")
    unsigned devices;
    const char* fault;
    const char* why;
    // Found in every run it applies to; else only where what shows it has come in by the look
    // (a follow button's title once the follow state is known).
    bool everyRun = true;
};

const std::vector<KnownFault>& knownFaults() {
    static const std::vector<KnownFault> faults = {
        {"library screens*", "*", kEvery, "ImageView draws its picture past the window's edge",
         "a backdrop's gradient runs on under the window's bottom, where it shows nothing"},
        {"library base tab*", "*", kEvery, "ImageView draws its picture past the window's edge",
         "a backdrop's gradient runs on under the window's bottom, where it shows nothing"},
        // Found by the turns, left for changes of their own.
        {"library value cells turned", "*", kLandscape, "",
         "the library's value cells keep their landscape width after a turn to portrait"},
    };
    return faults;
}

bool isScreen(std::string_view pattern, std::string_view screen) {
    if (!pattern.empty() && pattern.back() == '*')
        return screen.substr(0, pattern.size() - 1) == pattern.substr(0, pattern.size() - 1);
    return screen == pattern;
}

// One run of the walk: a language on a device.
struct WalkRun {
    const char* language;
    WalkDevice device;
};

std::vector<WalkRun> walkRuns() {
    std::vector<WalkRun> runs;
    for (const char* language : kWalkLanguages)
        for (const auto& device : kWalkDevices) runs.push_back({language, device});
    return runs;
}

// Names the run in the test's listing (and so in ctest's entry name).
void PrintTo(const WalkRun& run, std::ostream* out) {
    *out << run.language << "/" << run.device.name;
}

bool appliesTo(const KnownFault& known, const WalkRun& run) {
    if (!(known.devices & run.device.bit)) return false;
    if (std::string_view(known.languages) == "*") return true;
    std::istringstream codes(known.languages);
    for (std::string code; codes >> code;)
        if (code == run.language) return true;
    return false;
}

// What a stop is checked as: itself, and on a tablet turned and turned back as well.
std::vector<std::string> checkedAs(const Stop& stop, const WalkDevice& device) {
    std::vector<std::string> names{stop.screen};
    if (device.bit & kTablets)
        for (const char* turn : {" turned", " turned back"})
            names.push_back(stop.screen + std::string(turn));
    return names;
}

// The walk's script in the run's language; a line whose text has no translation fails the test.
std::string scriptFor(const WalkRun& run, const fs::path& pictures) {
    const Translation translation(run.language);
    auto say = [&](const char* line) {
        auto said = translation.line(line);
        EXPECT_FALSE(said.empty()) << "no " << run.language << " text for: " << line;
        return said;
    };
    std::ostringstream script;
    script << run.device.command << "\n";
    for (const auto& stop : walk()) {
        if (!(stop.devices & run.device.bit)) continue;
        for (const char* line : stop.reach) script << say(line) << "\n";
        const auto names = checkedAs(stop, run.device);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) script << "rotate\nwait 1\n";
            script << "check " << names[i] << "\n";
            script << "screenshot " << (pictures / (names[i] + ".png")).string() << "\n";
        }
        for (const char* line : stop.leave) script << say(line) << "\n";
    }
    script << "quit\n";
    return script.str();
}

// The `check` lines of a transcript: screen -> its faults ("ok" alone when none).
std::vector<std::pair<std::string, std::string>> checks(const std::string& transcript) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("check ", 0) != 0) continue;
        const auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        out.emplace_back(line.substr(6, colon - 6), line.substr(colon + 2));
    }
    return out;
}

bool isKnown(const std::string& screen, const WalkRun& run, const std::string& fault) {
    return std::any_of(knownFaults().begin(), knownFaults().end(), [&](const KnownFault& k) {
        return isScreen(k.screen, screen) && appliesTo(k, run) &&
               fault.find(k.fault) != std::string::npos;
    });
}

// Puts a walk's pictures in `folder` for a person to look at, in place of the last ones. When
// another walk puts its own there at the same moment, one of the two sets stays.
void publish(const fs::path& pictures, const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    fs::remove_all(folder, ignored);
    fs::rename(pictures, folder, ignored);
    fs::remove_all(pictures, ignored);
}

class ScreenWalkEndToEnd : public ::testing::TestWithParam<WalkRun> {};

TEST_P(ScreenWalkEndToEnd, EveryScreenLiesInsideItsWindowWithItsControlsFreeAndItsTextsWhole) {
    const WalkRun& run = GetParam();
    const WalkDevice& device = run.device;
    const fs::path home = std::getenv("CORVANA_HOME");
    // Taken beside the home, then put in place: another run of the walk (the whole binary's, or
    // a second build's test run) may be writing or reading the build's folder meanwhile.
    const fs::path pictures = home.string() + "-pictures-" + run.language + "-" + device.name;
    fs::create_directories(pictures);
    const fs::path script = home.string() + "-walk.script";
    std::ofstream(script) << scriptFor(run, pictures);

    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "walk_settings.json"));
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    const fs::path storeLog = home.string() + "-store.log";
    testsupport::Child store({(testsupport::buildDir() / "peers/store/store_peer").string()}, {},
                             storeLog);
    ASSERT_TRUE(store.started());
    const std::string lookup = testsupport::announced(storeLog, "CORVANA_STORE_LOOKUP_URL=");
    ASSERT_FALSE(lookup.empty()) << testsupport::readFile(storeLog);
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(content.environment());
    app.environment.push_back("CORVANA_STORE_LOOKUP_URL=" + lookup);
    app.environment.push_back("CORVANA_MAIL_ACCOUNT=1");
    app.environment.push_back("CORVANA_INSTALLED_APPS=whatsapp");
    std::erase_if(app.environment,
                  [](const std::string& e) { return e.rfind("LANGUAGE=", 0) == 0; });
    app.environment.push_back(std::string("LANGUAGE=") + run.language);
    app.environment.push_back(testsupport::photoLibrary(
        home,
        {{"beach.png", {900, 600}}, {"before.png", {900, 1200}}, {"after.png", {1200, 900}}}));
    app.environment.push_back("CORVANA_CAMERA_PICTURE=" +
                              (fs::path(home.string() + "-photos") / "beach.png").string());
    app.limit = std::chrono::seconds(480);
    ASSERT_NO_FATAL_FAILURE(app.run(home, script));

    const auto found = checks(app.transcript);
    // What each stop's check said, beside its pictures.
    std::ofstream said(pictures / "checks.txt");
    for (const auto& [screen, fault] : found) said << screen << ": " << fault << "\n";
    said.close();
    std::set<std::string> reached;
    for (const auto& [screen, fault] : found) {
        reached.insert(screen);
        if (fault == "ok") continue;
        EXPECT_TRUE(isKnown(screen, run, fault)) << screen << ": " << fault;
    }
    // A fault mended elsewhere leaves the list.
    for (const auto& known : knownFaults()) {
        if (!known.everyRun || !appliesTo(known, run)) continue;
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const auto& check) {
                                    return isScreen(known.screen, check.first) &&
                                           check.second.find(known.fault) != std::string::npos;
                                }))
            << known.screen << ": '" << known.fault << "' is no longer found";
    }
    for (const auto& stop : walk()) {
        if (!(stop.devices & device.bit)) continue;
        for (const auto& name : checkedAs(stop, device)) {
            EXPECT_TRUE(reached.count(name)) << name << " was not checked";
            EXPECT_TRUE(fs::exists(pictures / (name + ".png"))) << name;
        }
    }
    publish(pictures, testsupport::buildDir() / "screen-walk" / run.language / device.name);
}

INSTANTIATE_TEST_SUITE_P(Runs, ScreenWalkEndToEnd, ::testing::ValuesIn(walkRuns()),
                         [](const ::testing::TestParamInfo<WalkRun>& info) {
                             std::string name =
                                 std::string(info.param.language) + "_" + info.param.device.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace

#include "platform/ui/TerminalFrontEnd.h"

#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>

#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/WorkInFlight.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

using base::text::trim;

constexpr const char* kDomain = "ui.terminal";
// A wait longer than a day is a typing mistake rather than a plan.
constexpr double kLongestWait = 86400;

// Splits off the first word; a word in double quotes may hold spaces.
std::pair<std::string, std::string> firstWord(const std::string& s) {
    std::string t = trim(s);
    if (t.empty()) return {};
    if (t[0] == '"') {
        auto close = t.find('"', 1);
        if (close != std::string::npos) return {t.substr(1, close - 1), trim(t.substr(close + 1))};
    }
    auto space = t.find_first_of(" \t");
    if (space == std::string::npos) return {t, {}};
    return {t.substr(0, space), trim(t.substr(space + 1))};
}

// The rest of a line as one argument, without surrounding double quotes.
std::string unquote(const std::string& s) {
    std::string t = trim(s);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
    return t;
}

std::optional<double> parseSeconds(const std::string& s) {
    if (s.empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        double v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v) || v < 0 || v > kLongestWait) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

base::Error usage(const std::string& message) {
    return base::Error::withDescription(kDomain, 1, message);
}

// The screen in front: through presentations, navigation stacks and the slide-out container.
std::shared_ptr<ViewController> frontScreen(std::shared_ptr<NavigationController>& nav) {
    nav.reset();
    auto window = Application::shared().keyWindow();
    if (!window) return nullptr;
    auto vc = window->rootViewController();
    for (int depth = 0; vc && depth < 64; ++depth) {
        if (auto presented = vc->presentedViewController(); presented && presented != vc) {
            vc = presented;
            nav.reset();
            continue;
        }
        if (auto stack = std::dynamic_pointer_cast<NavigationController>(vc)) {
            nav = stack;
            auto top = stack->topViewController();
            if (!top || top == vc) break;
            vc = top;
            continue;
        }
        if (auto slide = std::dynamic_pointer_cast<SlideOutViewController>(vc)) {
            if (!slide->frontViewController()) break;
            vc = slide->frontViewController();
            nav.reset();
            continue;
        }
        break;
    }
    return vc;
}

// The last child screen the screen shows on top (a tab's, a container's), down through the
// stacks they hold; `nav` becomes the stack of the screen found.
std::shared_ptr<ViewController> frontChildScreen(std::shared_ptr<ViewController> screen,
                                                 std::shared_ptr<NavigationController>& nav) {
    for (int depth = 0; screen && depth < 16; ++depth) {
        std::shared_ptr<ViewController> next;
        for (const auto& child : screen->childViewControllers()) {
            auto view = child->viewIfLoaded();
            if (view && view->isVisibleOnScreen() && view->window()) next = child;
        }
        if (!next) break;
        if (auto stack = std::dynamic_pointer_cast<NavigationController>(next);
            stack && stack->topViewController()) {
            nav = stack;
            next = stack->topViewController();
        }
        screen = next;
    }
    return screen;
}

// The view `check` looks at: what lies over the key window's root (a popover, a sheet of
// choices), else the screen in front, down to the last child screen it shows on top, then a
// popup over it or a panel it lays over the whole of itself.
std::shared_ptr<View> checkedView() {
    auto window = Application::shared().keyWindow();
    if (!window) return nullptr;
    const auto& subviews = window->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if ((*it)->isHidden() || (*it)->alpha() <= 0) continue;
        auto root = window->rootViewController();
        if (root && root->viewIfLoaded() == *it) break;
        if ((*it)->viewController()) break;  // a presented screen: found below
        return *it;
    }
    // An open slide-out menu is what a person looks at.
    if (auto slide =
            std::dynamic_pointer_cast<SlideOutViewController>(window->rootViewController());
        slide && !slide->presentedViewController() && slide->rearViewController() &&
        slide->frontViewPosition() > FrontViewPosition::Left)
        return slide->rearViewController()->viewIfLoaded();
    std::shared_ptr<NavigationController> nav;
    auto screen = frontChildScreen(frontScreen(nav), nav);
    if (!screen || !screen->viewIfLoaded()) return window;
    // A popup over the screen or a screen holding it lies over all of them.
    for (auto host = screen; host; host = host->parentViewController()) {
        auto popup = PopupPresenter::popupViewController(host);
        if (auto view = popup ? popup->viewIfLoaded() : nullptr; view && view->window())
            return view;
    }
    // A panel a screen lays over the whole of itself (a dimmed backdrop and its content).
    auto view = screen->viewIfLoaded();
    for (int depth = 0; depth < 8 && view->subviews().size() > 1; ++depth) {
        const auto& top = view->subviews().back();
        if (top->isHidden() || top->alpha() <= 0 || top->frame() != view->bounds()) break;
        view = top;
    }
    return view;
}

// The innermost navigation stack that holds the screen whose view this is; none for a popup or
// a panel.
std::shared_ptr<NavigationController> stackOf(const std::shared_ptr<View>& view) {
    for (auto vc = view ? view->viewController() : nullptr; vc; vc = vc->parentViewController()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) return nav;
    }
    return nullptr;
}

// The faults `check` reports: of the view it looks at, and of the navigation bar over it when
// that view is a screen of the bar's stack.
std::vector<std::string> checkFaults() {
    auto view = checkedView();
    auto faults = TestDriver().layoutFaults(view);
    auto nav = stackOf(view);
    if (!nav || nav->isNavigationBarHidden()) return faults;
    auto bar = nav->navigationBar();
    if (!bar || !bar->isVisibleOnScreen() || !bar->window()) return faults;
    for (auto& fault : TestDriver().layoutFaults(bar)) faults.push_back("bar: " + fault);
    return faults;
}

// A popover in front of everything closes as a tap outside it would.
bool closeFrontPopover() {
    auto window = Application::shared().keyWindow();
    if (!window) return false;
    const auto& subviews = window->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if ((*it)->isHidden() || (*it)->alpha() <= 0) continue;
        return (*it)->className() == "PopoverShade" && (*it)->handleTap({0, 0});
    }
    return false;
}

// Whether the screen, or a screen holding it (a tab bar), was presented over another.
bool isPresented(const std::shared_ptr<ViewController>& screen) {
    for (auto held = screen; held; held = held->parentViewController())
        if (held->presentingViewController()) return true;
    return false;
}

// A popup over the screen or a screen holding it closes as a tap on its dimmed backdrop would.
bool closeFrontPopup(const std::shared_ptr<ViewController>& screen) {
    for (auto host = screen; host; host = host->parentViewController()) {
        auto overlay = PopupPresenter::overlayView(host);
        if (!overlay || !overlay->window() || overlay->subviews().empty()) continue;
        auto backdrop = std::dynamic_pointer_cast<Control>(overlay->subviews().front());
        if (!backdrop) return false;
        backdrop->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        return true;
    }
    return false;
}

// "yyyy-mm-dd" with a month of 1 to 12 and a day of 1 to 31.
bool parseDay(const std::string& s, int& year, int& month, int& day) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    year = std::stoi(s.substr(0, 4));
    month = std::stoi(s.substr(5, 2));
    day = std::stoi(s.substr(8, 2));
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A push as the system delivers it: always with an "aps" dictionary.
base::Value pushPayload(const std::string& json) {
    auto payload = base::parseJson(json);
    if (!payload || !payload.value().isDictionary()) return base::Value::dictionary({});
    base::Value value = std::move(payload.value());
    if (!value.contains("aps")) value["aps"] = base::Value::dictionary({});
    return value;
}

}  // namespace

namespace {

struct RegisteredServiceCommand {
    std::string help;
    TerminalFrontEnd::ServiceCommand handler;
};

std::map<std::string, RegisteredServiceCommand>& serviceCommands() {
    static base::SharedSlot<std::map<std::string, RegisteredServiceCommand>> slot;
    return *slot.get();
}

// The screen links the libraries registered, as `open` takes them.
std::string linksHelp() {
    auto links = TerminalLinks::listed();
    if (links.empty()) return {};
    std::size_t width = 0;
    for (const auto& link : links) width = std::max(width, link.path.size());
    std::string out = "screen links (open <link>):\n";
    for (const auto& link : links)
        out += "  " + link.path + std::string(width - link.path.size() + 2, ' ') + link.what + "\n";
    return out;
}

std::string serviceHelp() {
    std::string out;
    for (const auto& [word, command] : serviceCommands()) out += "  " + command.help + "\n";
    return out;
}

}  // namespace

base::Result<TerminalCommand> TerminalCommand::parse(const std::string& line) {
    TerminalCommand c;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') return c;
    const auto split = firstWord(t);
    const std::string& word = split.first;
    const std::string& rest = split.second;
    using K = Kind;
    auto noArgs = [&](K kind) -> base::Result<TerminalCommand> {
        if (!rest.empty()) return usage(word + " takes no arguments");
        c.kind = kind;
        return c;
    };
    // The rest of the line, unquoted, as the one argument.
    auto oneArg = [&](K kind, const char* usageText) -> base::Result<TerminalCommand> {
        c.kind = kind;
        c.target = unquote(rest);
        if (c.target.empty()) return usage(usageText);
        return c;
    };
    if (word == "tap") return oneArg(K::Tap, "usage: tap <text|outlet|accessibility label>");
    if (word == "back") return noArgs(K::Back);
    if (word == "scroll" || word == "swipe") {
        auto [direction, query] = firstWord(rest);
        if (direction != "up" && direction != "down" && direction != "left" && direction != "right")
            return usage("usage: " + word +
                         " <up|down|left|right> [text|outlet|accessibility label]");
        c.kind = word == "scroll" ? K::Scroll : K::Swipe;
        c.text = direction;
        c.target = unquote(query);
        return c;
    }
    if (word == "type") {
        auto [query, text] = firstWord(rest);
        if (query.empty()) return usage("usage: type <query> <text>");
        c.kind = K::Type;
        c.target = query;
        c.text = unquote(text);
        return c;
    }
    if (word == "clear") return oneArg(K::Clear, "usage: clear <text field>");
    if (word == "move") {
        auto [from, to] = firstWord(rest);
        auto rowNumber = [](const std::string& text) -> std::optional<int> {
            auto n = base::text::leadingInteger(text);
            if (!n || *n < 1 || *n > 100000 || std::to_string(*n) != text) return std::nullopt;
            return int(*n);
        };
        auto a = rowNumber(from), b = rowNumber(to);
        if (!a || !b) return usage("usage: move <row> <to-row> (rows from 1)");
        c.kind = K::Move;
        c.index = *a;
        c.toIndex = *b;
        return c;
    }
    if (word == "return") return oneArg(K::Return, "usage: return <text field>");
    if (word == "wait") {
        auto s = parseSeconds(rest);
        if (!s) return usage("usage: wait <seconds> (0 to 86400)");
        c.kind = K::Wait;
        c.seconds = *s;
        return c;
    }
    if (word == "settle") {
        auto s = parseSeconds(rest);
        if (!s) return usage("usage: settle <seconds> (0 to 86400)");
        c.kind = K::Settle;
        c.seconds = *s;
        return c;
    }
    if (word == "until") {
        auto [limit, text] = firstWord(rest);
        auto s = parseSeconds(limit);
        // By default the text must lie on the screen with nothing over it, as a person sees it
        // ("tappable" says the same); "anywhere": also under a cover, another screen or outside
        // the window; "row": in a row of a list (not the text still typed in a field); "gone":
        // nowhere.
        if (auto [first, query] = firstWord(text);
            (first == "tappable" || first == "anywhere" || first == "row" || first == "gone") &&
            !query.empty()) {
            c.text = first == "tappable" ? std::string() : first;
            text = query;
        }
        c.target = unquote(text);
        if (!s || c.target.empty())
            return usage(
                "usage: until <seconds> [anywhere|row|gone] "
                "<text|outlet|accessibility label>");
        c.kind = K::Until;
        c.seconds = *s;
        return c;
    }
    if (word == "expect")
        return oneArg(K::Expect, "usage: expect <text|outlet|accessibility label>");
    if (word == "background") return noArgs(K::Background);
    if (word == "foreground") return noArgs(K::Foreground);
    if (word == "open") return oneArg(K::Open, "usage: open <url>");
    if (word == "push") {
        // A JSON object is the payload; any other text is the push's custom data as it stands.
        if (rest.empty()) return usage("usage: push <json object|custom data text>");
        c.kind = K::Push;
        if (rest[0] != '{') {
            c.target = base::toJson(base::Value::dictionary({{"custom", rest}}));
            return c;
        }
        auto payload = base::parseJson(rest);
        if (!payload || !payload.value().isDictionary())
            return usage("usage: push <json object|custom data text>");
        c.target = rest;
        return c;
    }
    if (word == "screenshot") return oneArg(K::Screenshot, "usage: screenshot <file.png>");
    if (word == "check") return oneArg(K::Check, "usage: check <name of the screen>");
    if (word == "device") {
        c.kind = K::Device;
        c.target = unquote(rest);
        if (c.target != "phone4" && c.target != "phone35" && c.target != "tablet" &&
            c.target != "tablet landscape")
            return usage("usage: device <phone4|phone35|tablet|tablet landscape>");
        return c;
    }
    if (word == "pick") {
        auto [day, query] = firstWord(rest);
        if (!parseDay(day, c.year, c.month, c.day))
            return usage("usage: pick <yyyy-mm-dd> [date picker]");
        c.kind = K::Pick;
        c.text = day;
        c.target = unquote(query);
        return c;
    }
    if (word == "notifications") return noArgs(K::Notifications);
    if (word == "notify") {
        c.kind = K::Notify;
        if (rest.empty()) return c;
        auto n = base::text::leadingInteger(rest);
        if (!n || *n < 1 || *n > 1000 || std::to_string(*n) != rest)
            return usage("usage: notify [n] (the n-th pending notification, from 1)");
        c.index = int(*n);
        return c;
    }
    if (word == "help") return noArgs(K::Help);
    if (word == "quit" || word == "exit") return noArgs(K::Quit);
    if (word == "rotate") return noArgs(K::Rotate);
    if (serviceCommands().count(word)) {
        c.kind = K::Service;
        c.target = word;
        c.text = rest;
        return c;
    }
    return usage("unknown command '" + word + "' (try help)");
}

class TerminalFrontEnd::LogLines : public base::log::Sink {
  public:
    void write(const base::log::Record& record) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string("[") + base::log::levelName(record.level) + "] " +
                         record.message);
    }
    std::deque<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

  private:
    std::mutex mutex_;
    std::deque<std::string> lines_;
};

TerminalFrontEnd::TerminalFrontEnd(std::ostream& out) : TerminalFrontEnd(out, Options{}) {}

TerminalFrontEnd::TerminalFrontEnd(std::ostream& out, Options options)
    : out_(out), options_(options), startUptime_(base::Clock::current()->uptime()) {}

TerminalFrontEnd::~TerminalFrontEnd() {
    if (logLines_) base::log::removeSink(logLines_);
    if (inputSource_) base::RunLoop::main().removeFd(inputSource_);
}

namespace {

// Control characters (C0, DEL, C1), line and paragraph separators, format characters (zero-width
// and direction marks, bidirectional embeddings and isolates, soft hyphens, invisible operators,
// tags, the byte-order mark), every default-ignorable code point (fillers, variation selectors,
// the grapheme joiner) and the noncharacters: whatever shows nothing yet may reorder, hide or
// pose as what follows it on a line, or carry text no one sees.
bool isInvisible(char32_t c) {
    if (c < 0x80) return c < 0x20 || c == 0x7f;
    switch (u_charType(UChar32(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                   u_hasBinaryProperty(UChar32(c), UCHAR_NONCHARACTER_CODE_POINT);
    }
}

bool isCombiningMark(char32_t c) {
    return c >= 0x300 && (U_GET_GC_MASK(UChar32(c)) & U_GC_M_MASK) != 0;
}

// Marks kept on one character: Vietnamese, pointed Hebrew and Indic vowel signs use up to about
// this many; the marks past them are escaped, so that a stack of accents never spills over the
// lines above and below.
constexpr int kMarksKeptOnABase = 4;

void appendTerminalEscape(std::string& out, char32_t c) {
    char escape[12];
    if (c == '\n' || c == '\r' || c == '\t')
        std::snprintf(escape, sizeof escape, "\\%c", c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
    else if (c < 0x80)
        std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(c));
    else if (c <= 0xFFFF)
        std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
    else
        std::snprintf(escape, sizeof escape, "\\U%08x", unsigned(c));
    out += escape;
}

}  // namespace

std::string TerminalFrontEnd::printable(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    int marks = 0;  // combining marks since the last character that is not one
    for (std::size_t at = 0; at < text.size();) {
        // Printable ASCII, most of a screen, goes in a run at a time.
        std::size_t run = at;
        while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7f) ++run;
        if (run > at) {
            out.append(text.substr(at, run - at));
            marks = 0;
            at = run;
            continue;
        }
        char32_t c = base::text::nextCodePoint(text, at);
        if (isInvisible(c)) {
            if (c == '\n' && keepLineBreaks)
                base::text::appendUtf8(out, c);
            else
                appendTerminalEscape(out, c);
            marks = 0;
        } else if (!isCombiningMark(c)) {
            base::text::appendUtf8(out, c);
            marks = 0;
        } else if (++marks <= kMarksKeptOnABase) {
            base::text::appendUtf8(out, c);
        } else {
            appendTerminalEscape(out, c);
        }
    }
    return out;
}

std::string TerminalFrontEnd::helpText() {
    return "commands:\n"
           "  tap <text|outlet|accessibility label>   tap the view in front that shows it; a list\n"
           "                                           scrolls it into view first. Icon buttons\n"
           "                                           go by their names (icon=\"back\": tap "
           "back)\n"
           "  back                                     close the action sheet or alert in front "
           "(its\n"
           "                                           cancel button), else press the back or "
           "close\n"
           "                                           button the screen shows\n"
           "  scroll <up|down|left|right> [<view>]     show a page more that way (more=down in "
           "the\n"
           "                                           screen says where a list holds more); up "
           "at\n"
           "                                           the top pulls to refresh, down at the end "
           "loads\n"
           "                                           the next page, where the list has them\n"
           "  swipe <left|right|up|down> [<view>]      swipe a finger that way (on the screen, "
           "or\n"
           "                                           on the view, or on a list's row from 1);\n"
           "                                           left on a row that can go shows Delete\n"
           "  type <query> <text>                      type into a text field\n"
           "  clear <query>                            delete the text of a text field\n"
           "  move <row> <to-row>                      drag a row of the list being edited by its\n"
           "                                           grip to another place (rows from 1)\n"
           "  return <field>                           the return key in a text field\n"
           "  wait <seconds>                           let time pass (--fast: on the manual "
           "clock)\n"
           "  until <seconds> <text>                   wait until a person sees it (or a view "
           "of\n"
           "                                           that class): in the window, nothing over "
           "it\n"
           "                                           (fails after; \"tappable\" says the same)\n"
           "  until <seconds> anywhere <text>          the same, counting text under a cover or\n"
           "                                           another screen, or outside the window\n"
           "  settle <seconds>                         wait in real time until the launch has\n"
           "                                           settled: what waited for the first screen\n"
           "                                           has run, no request, connection or worker\n"
           "                                           result is on its way (fails after)\n"
           "  expect <text>                            fail unless the screen shows it\n"
           "  background | foreground                  leave / come back to the application\n"
           "  open <url>                               open an internal URL\n"
           "  push <json>                              deliver a push with this payload, as the\n"
           "                                           system does (\"aps\" is added when "
           "missing;\n"
           "                                           its \"custom\" member is the push's data)\n"
           "  push <text>                              a push whose custom data is the text\n"
           "  screenshot <file.png>                    write the screen as a PNG\n"
           "  check <name>                             what is wrong with the screen in front, a\n"
           "                                           line each, or 'ok' (controls out, covered,\n"
           "                                           texts cut)\n"
           "  device <phone4|phone35|tablet|tablet landscape>\n"
           "                                           only before the first screen (--device)\n"
           "  pick <yyyy-mm-dd> [<view>]               turn the date picker in front (or the one\n"
           "                                           <view> names) to that day\n"
           "  notifications                            list the pending local notifications\n"
           "  notify [n]                               tap the n-th pending one (default 1)\n"
           "  rotate                                   turn the device a quarter (portrait <->\n"
           "                                           landscape)\n" +
           serviceHelp() +
           "  help | quit\n"
           "tap, expect and until match a view's whole text (or outlet or accessibility label),\n"
           "never a part of it: \"tap Start Workout\", not \"tap Start\".\n" +
           linksHelp();
}

void TerminalFrontEnd::registerServiceCommand(const std::string& word, const std::string& help,
                                              ServiceCommand handler) {
    serviceCommands()[word] = {help, std::move(handler)};
}

bool TerminalFrontEnd::applyDevice(const std::string& name) {
    auto& device = Device::current();
    if (name == "phone4") {
        device.setPhone(568, 2);
    } else if (name == "phone35") {
        device.setPhone(480, 2);
    } else if (name == "tablet") {
        device.setPad(1);
    } else if (name == "tablet landscape") {
        device.setPad(1);
        auto size = device.screenSize();
        device.setScreenSize({size.height, size.width});
    } else {
        return false;
    }
    return true;
}

base::Status TerminalFrontEnd::loadScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) return usage("cannot read the script " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    setScript(std::move(lines));
    return {};
}

void TerminalFrontEnd::setScript(std::vector<std::string> lines) {
    script_ = std::move(lines);
}

base::Status TerminalFrontEnd::applyLeadingDevice() {
    if (!script_) return {};
    for (auto it = script_->begin(); it != script_->end(); ++it) {
        auto command = TerminalCommand::parse(*it);
        if (!command) return {};  // the run reports it
        if (command->kind == TerminalCommand::Kind::None) continue;
        if (command->kind != TerminalCommand::Kind::Device) return {};
        applyDevice(command->target);
        if (options_.echoCommands) out_ << "> " << printable(trim(*it)) << "\n";
        script_->erase(it);
        return {};
    }
    return {};
}

int TerminalFrontEnd::run(int inputFd) {
    return script_ ? runScript() : runInteractive(inputFd);
}

int TerminalFrontEnd::runScript() {
    base::RunLoop::main().runPending();
    screenShown_ = true;
    printScreenIfChanged();
    Application::shared().firstScreenShown();
    if (script_) {
        for (const auto& line : *script_) {
            if (quit_) break;
            if (trim(line).empty() || trim(line)[0] == '#') continue;
            printLogLines();
            if (options_.echoCommands) out_ << "> " << printable(trim(line)) << "\n";
            execute(line);
        }
    }
    finish();
    if (failures_ > 0) out_ << failures_ << " command(s) failed\n";
    out_.flush();
    return failures_ > 0 ? 1 : 0;
}

int TerminalFrontEnd::runInteractive(int inputFd) {
    auto& loop = base::RunLoop::main();
    loop.runPending();
    screenShown_ = true;
    printScreenIfChanged();
    Application::shared().firstScreenShown();
    if (::isatty(inputFd)) out_ << "type help for the commands\n" << std::flush;
    inputFd_ = inputFd;
    inputSource_ = loop.addFd(inputFd, base::RunLoop::kRead, [this](unsigned) { readInput(); });
    while (!quit_ && !(inputEnded_ && pendingLines_.empty())) {
        loop.runUntil(nullptr, options_.pollSeconds);
        printScreenIfChanged();
    }
    if (inputSource_) {
        loop.removeFd(inputSource_);
        inputSource_ = 0;
    }
    finish();
    out_.flush();
    return 0;
}

void TerminalFrontEnd::readInput() {
    char buffer[4096];
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        if (n < 0) LOG_WARNING("terminal: reading the input failed: {}", std::strerror(errno));
        inputEnded_ = true;
        if (!inputBuffer_.empty()) pendingLines_.push_back(std::exchange(inputBuffer_, {}));
        base::RunLoop::main().removeFd(inputSource_);
        inputSource_ = 0;
    } else {
        takeInput(std::string_view(buffer, std::size_t(n)));
    }
    drainInput();
}

// Each byte is looked at once. Of a line past kMaxLineBytes only the start is kept, enough for
// execute() to refuse it.
void TerminalFrontEnd::takeInput(std::string_view bytes) {
    while (!bytes.empty()) {
        auto nl = bytes.find('\n');
        std::size_t kept = std::min(inputBuffer_.size(), kMaxLineBytes + 1);
        inputBuffer_.append(bytes.substr(0, nl).substr(0, kMaxLineBytes + 1 - kept));
        if (nl == std::string_view::npos) return;
        pendingLines_.push_back(std::exchange(inputBuffer_, {}));
        bytes.remove_prefix(nl + 1);
    }
}

void TerminalFrontEnd::drainInput() {
    // A command that waits runs the loop, which may read more lines: those queue up behind it.
    if (busy_) return;
    busy_ = true;
    while (!pendingLines_.empty() && !quit_) {
        std::string line = pendingLines_.front();
        pendingLines_.pop_front();
        execute(line);
        out_.flush();
    }
    busy_ = false;
}

bool TerminalFrontEnd::execute(const std::string& line) {
    if (line.size() > kMaxLineBytes) {
        fail("an input line longer than " + std::to_string(kMaxLineBytes) + " bytes was ignored");
        return false;
    }
    auto command = TerminalCommand::parse(line);
    if (!command) {
        fail(command.error().localizedDescription());
        return false;
    }
    if (command->kind == TerminalCommand::Kind::None) return true;
    bool ok = perform(*command);
    // A quit runs what is pending once the application has heard it terminate (finish()):
    // nothing that waited for a later turn starts on the way out.
    if (quit_) return ok;
    base::RunLoop::main().runPending();
    printScreenIfChanged();
    return ok;
}

bool TerminalFrontEnd::perform(const TerminalCommand& c) {
    using K = TerminalCommand::Kind;
    auto& app = Application::shared();
    switch (c.kind) {
        case K::None:
            return true;
        case K::Tap:
            return tap(c.target);
        case K::Back:
            return back();
        case K::Scroll:
            return scroll(c.text, c.target);
        case K::Swipe:
            return swipe(c.text, c.target);
        case K::Type:
            return type(c.target, c.text);
        case K::Clear:
            return clear(c.target);
        case K::Move:
            return move(c.index, c.toIndex);
        case K::Return:
            return pressReturn(c.target);
        case K::Wait:
            wait(c.seconds);
            return true;
        case K::Until:
            return waitUntilShown(c.target, c.seconds, c.text);
        case K::Settle:
            return settle(c.seconds);
        case K::Expect:
            if (shows(c.target)) return true;
            fail("the screen does not show '" + c.target + "'");
            return false;
        case K::Background:
            app.resignActive();
            app.enterBackground();
            return true;
        case K::Foreground:
            app.enterForeground();
            app.becomeActive();
            return true;
        case K::Open:
            // The terminal's own links first; any other reaches the delegate as the system's.
            if (!TerminalLinks::open(c.target)) app.deliverOpenURL(c.target);
            return true;
        case K::Push:
            push(pushPayload(c.target));
            return true;
        case K::Screenshot: {
            auto written = TestDriver().screenshot(c.target);
            if (!written) {
                fail("screenshot: " + written.error().localizedDescription());
                return false;
            }
            out_ << "wrote " << printable(c.target) << "\n";
            return true;
        }
        case K::Check: {
            // Looked at once it has settled: what its layout started (a row's picture being
            // read) lands first, as a person looking at the screen would see it.
            if (auto window = Application::shared().keyWindow()) window->layoutIfNeeded();
            if (options_.fast) (void)base::RunLoop::main().runUntilQuiet(options_.fastHoldSeconds);
            auto faults = checkFaults();
            if (faults.empty()) out_ << "check " << printable(c.target) << ": ok\n";
            for (const auto& fault : faults)
                out_ << "check " << printable(c.target) << ": " << printable(fault) << "\n";
            return true;
        }
        case K::Device:
            // Screens pick their layout files when they are made: switching under them would
            // leave them half in one device and half in the other.
            if (screenShown_) {
                fail("device: only before the first screen (--device or the script's first line)");
                return false;
            }
            applyDevice(c.target);
            return true;
        case K::Pick:
            return pick(c);
        case K::Notifications:
            listNotifications();
            return true;
        case K::Notify:
            return notify(c.index);
        case K::Rotate:
            if (auto window = app.keyWindow()) {
                // The application keeps the orientation its front screen takes.
                if (!window->frontScreenTurns()) {
                    note("the screen in front does not turn: the window stays as it is");
                    return true;
                }
                window->rotate();
            }
            return true;
        case K::Service: {
            auto found = serviceCommands().find(c.target);
            if (found == serviceCommands().end()) return false;
            auto done = found->second.handler(c.text);
            if (!done.ok()) {
                fail(c.target + ": " + done.error().localizedDescription());
                return false;
            }
            return true;
        }
        case K::Help:
            out_ << helpText();
            return true;
        case K::Quit:
            quit_ = true;
            return true;
    }
    return true;
}

// One line each, soonest first: "<n>. <local date and time> <text>".
void TerminalFrontEnd::listNotifications() {
    auto pending = Application::shared().scheduledLocalNotifications();
    out_ << pending.size() << " pending notification" << (pending.size() == 1 ? "" : "s") << "\n";
    base::DateFormatter format("yyyy-MM-dd HH:mm:ss");
    for (std::size_t i = 0; i < pending.size(); ++i)
        out_ << (i + 1) << ". " << format.format(pending[i].fireDate) << " "
             << printable(pending[i].alertBody) << "\n";
}

bool TerminalFrontEnd::notify(int index) {
    if (!Application::shared().openLocalNotification(std::size_t(index - 1))) {
        fail("notify: no pending notification " + std::to_string(index));
        return false;
    }
    return true;
}

namespace {
// How an error names a view: its class with its outlet name, accessibility label or text, else
// with the first text it shows inside.
std::string nameOf(const std::shared_ptr<View>& view) {
    std::string name = view->outletName();
    if (name.empty()) name = view->accessibilityLabel();
    if (name.empty() && !view->visibleTexts().empty()) name = view->visibleTexts().front();
    if (!name.empty()) return view->className() + " '" + name + "'";
    auto shown = TestDriver(view).texts();
    if (!shown.empty()) return view->className() + " showing '" + shown.front() + "'";
    return "a " + view->className();
}
}  // namespace

std::vector<std::shared_ptr<View>> TerminalFrontEnd::tapCandidates(const std::string& query) const {
    return TestDriver().findAllNamed(query);
}

bool TerminalFrontEnd::tap(const std::string& query) {
    TestDriver driver;
    auto root = driver.root();
    if (!root) {
        fail("tap: no screen");
        return false;
    }
    // The view a person sees: inside the window and on top, else one a list scrolls into view,
    // else an item whose cell a list makes only when scrolled to. A namesake lying off the
    // screen (a title outside the window) is never taken.
    auto candidates = tapCandidates(query);
    std::shared_ptr<View> view, covered, cover;
    for (const auto& c : candidates) {
        if (!driver.isInsideRoot(c)) continue;
        if (auto over = driver.coverOf(c)) {
            if (!covered) covered = c, cover = over;
            continue;
        }
        view = c;
        break;
    }
    // A list moves what lies outside it or under something on top of it (a photo strip).
    for (auto it = candidates.begin(); !view && it != candidates.end(); ++it) {
        if (driver.scrollIntoView(*it) && driver.isInsideRoot(*it) && !driver.coverOf(*it))
            view = *it;
    }
    if (candidates.empty()) {
        if (auto found = driver.findScrolling(query)) {
            candidates.push_back(found);
            driver.scrollIntoView(found);
            if (auto over = driver.coverOf(found))
                covered = found, cover = over;
            else if (driver.isInsideRoot(found))
                view = found;
        }
    }
    if (!view) {
        if (covered)
            fail("tap: '" + query + "' is covered by " + nameOf(cover));
        else if (candidates.empty())
            fail("tap: no view shows '" + query + "'");
        else
            fail("tap: '" + query + "' is not on the screen");
        return false;
    }
    // A person taps where the text shows, whatever clear view lies on top of it there (a tile's
    // button over its title).
    gfx::Point at = view->convertPointToView(TestDriver::tapPoint(*view, query), root.get());
    if (!driver.tapAt(at)) {
        fail("tap: nothing at '" + query + "' takes a tap");
        return false;
    }
    return true;
}

// An action sheet or alert in front closes as its cancel button would. Not handled (nullopt)
// when none is open.
std::optional<bool> TerminalFrontEnd::closeFrontChoice() {
    auto found = TestDriver().findAll([](const View& v) {
        return dynamic_cast<const ActionSheet*>(&v) || dynamic_cast<const AlertView*>(&v) ||
               dynamic_cast<const CustomAlertView*>(&v);
    });
    if (found.empty()) return std::nullopt;
    const auto& front = found.back();
    auto cancel = [&](auto& choice) {
        if (choice.cancelButtonIndex() < 0) return false;
        choice.clickButtonAtIndex(choice.cancelButtonIndex());
        return true;
    };
    bool closed = false;
    if (auto sheet = std::dynamic_pointer_cast<ActionSheet>(front))
        closed = cancel(*sheet);
    else if (auto alert = std::dynamic_pointer_cast<AlertView>(front))
        closed = cancel(*alert);
    else if (auto custom = std::dynamic_pointer_cast<CustomAlertView>(front)) {
        if (auto button = custom->cancelButton(); button && button->isEnabled()) {
            button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
            closed = true;
        }
    }
    if (!closed) fail("back: the " + front->className() + " in front has no cancel button");
    return closed;
}

bool TerminalFrontEnd::back() {
    if (auto handled = closeFrontChoice()) return *handled;
    if (closeFrontPopover()) return true;
    std::shared_ptr<NavigationController> nav;
    auto screen = frontScreen(nav);
    // A container outside any stack (a sheet holding one) goes back through the child it shows.
    if (!nav) screen = frontChildScreen(screen, nav);
    if (!screen) {
        fail("back: no screen");
        return false;
    }
    if (pressBackOrCloseButton() || closeFrontPopup(screen)) return true;
    // The root of a stack has nothing behind it (its left button is something else: a menu),
    // unless the stack was presented: then its left button closes it.
    const bool root = nav && nav->viewControllers().size() <= 1;
    if (root && !isPresented(nav)) {
        fail("back: nothing to go back from");
        return false;
    }
    // A screen's own left button knows what going back means for it.
    if (auto item = screen->navigationItem()->leftBarButtonItem(); item && item->isEnabled()) {
        if (auto control = std::dynamic_pointer_cast<Control>(item->customView())) {
            control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
            return true;
        }
        if (item->hasAction()) {
            item->perform();
            return true;
        }
    }
    if (nav && !root && !screen->navigationItem()->hidesBackButton()) {
        nav->popViewControllerAnimated(true);
        return true;
    }
    fail("back: nothing to go back from");
    return false;
}

// A back or close button first; else a cancel button, which leaves a sheet or a composer. Found
// by what they are, in any language: an icon's name, an accessibility label or the outlet that
// names the button's part, never a title a person reads.
bool TerminalFrontEnd::pressBackOrCloseButton() {
    return pressButtonNamed({"back", "close"}) || pressButtonNamed({"cancel"});
}

bool TerminalFrontEnd::pressButtonNamed(std::initializer_list<std::string_view> wanted) {
    TestDriver driver;
    auto root = driver.root();
    if (!root) return false;
    auto named = [&wanted](const View& v) {
        std::vector<std::string> names = {v.accessibilityLabel()};
        if (auto button = dynamic_cast<const Button*>(&v);
            button && button->titleLabel()->font().isIconFont())
            for (const auto& shown : button->visibleTexts()) names.push_back(shown);
        if (const auto& outlet = v.outletName(); outlet.size() > 6 && outlet.ends_with("Button"))
            names.push_back(outlet.substr(0, outlet.size() - 6));
        for (const auto& name : names) {
            std::string lower = base::text::lowercase(name);
            for (auto w : wanted)
                if (lower == w) return true;
        }
        return false;
    };
    auto found = driver.findAll([&](const View& v) {
        auto control = dynamic_cast<const Control*>(&v);
        return control && control->isEnabled() && named(v);
    });
    // Front-most first; a button under a popup is not pressed.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const auto& button = *it;
        if (!driver.reaches(button)) continue;
        gfx::Point at = button->convertPointToView(button->bounds().center(), root.get());
        auto hit = root->hitTest(at);
        if (!hit || (hit != button && !hit->isDescendantOfView(button.get()))) continue;
        if (driver.tapAt(at)) return true;
    }
    return false;
}

// The system shows a push's alert only while the application is not in front; either way the
// push goes to the application, and the transcript says so.
void TerminalFrontEnd::push(const base::Value& payload) {
    auto& app = Application::shared();
    std::string alert;
    if (const auto* aps = payload.find("aps")) {
        if (const auto* a = aps->find("alert")) {
            alert = a->isString()     ? a->stringValue()
                    : a->find("body") ? a->find("body")->stringValue()
                                      : "";
        }
    }
    bool front = app.applicationState() == ApplicationState::Active;
    std::string line = "push: ";
    if (alert.empty())
        line += "no alert";
    else if (front)
        line += "alert \"" + alert + "\" not shown (the application is in front)";
    else
        line += "the system shows the alert \"" + alert + "\"";
    const auto* custom = payload.find("custom");
    line += custom ? ", custom data " + (custom->isString() ? "\"" + custom->stringValue() + "\""
                                                            : base::toJson(*custom))
                   : ", no custom data";
    note(line + ", handed to the application");
    app.deliverRemoteNotification(payload);
}

namespace {
TestDriver::Direction directionNamed(const std::string& name) {
    if (name == "up") return TestDriver::Direction::Up;
    if (name == "left") return TestDriver::Direction::Left;
    if (name == "right") return TestDriver::Direction::Right;
    return TestDriver::Direction::Down;
}
}  // namespace

bool TerminalFrontEnd::scroll(const std::string& direction, const std::string& query) {
    TestDriver driver;
    std::shared_ptr<View> view;
    if (!query.empty()) {
        view = driver.findScrolling(query);
        if (!view) {
            fail("scroll: no view shows '" + query + "'");
            return false;
        }
    }
    if (!driver.scrollPage(view, directionNamed(direction))) {
        fail("scroll: nothing more " + std::string(direction == "up"     ? "above"
                                                   : direction == "down" ? "below"
                                                                         : "to the " + direction));
        return false;
    }
    return true;
}

// The row (from 1) of the front-most list a finger reaches, when the query is a row number.
std::shared_ptr<View> TerminalFrontEnd::rowNumbered(const std::string& query) {
    if (query.empty() || query.size() > 6 ||
        !std::all_of(query.begin(), query.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return nullptr;
    }
    int row = std::stoi(query) - 1;
    TestDriver driver;
    auto found = driver.findAll(
        [](const View& v) { return dynamic_cast<const TableView*>(&v) && v.isVisibleOnScreen(); });
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        auto table = std::dynamic_pointer_cast<TableView>(*it);
        if (!driver.reaches(table) || row < 0 || row >= table->numberOfRowsInSection(0)) continue;
        auto ip = IndexPath::forRow(row, 0);
        driver.scrollTableTo(table, ip);
        return table->cellForRowAtIndexPath(ip);
    }
    return nullptr;
}

bool TerminalFrontEnd::swipe(const std::string& direction, const std::string& query) {
    TestDriver driver;
    auto root = driver.root();
    if (!root) {
        fail("swipe: no screen");
        return false;
    }
    std::shared_ptr<View> view;
    if (query.empty()) {
        root->layoutIfNeeded();
        view = root->hitTest(root->bounds().center());
    } else {
        view = driver.findScrolling(query);
        if (!view) view = rowNumbered(query);
        if (view && !driver.reaches(view)) driver.scrollIntoView(view);
    }
    if (!view) {
        fail(query.empty() ? "swipe: nothing on the screen takes a swipe"
                           : "swipe: no view shows '" + query + "'");
        return false;
    }
    using D = SwipeGestureRecognizer::Direction;
    using S = TestDriver::Direction;
    struct Way {
        const char* name;
        unsigned bit;
        S shows;  // a finger moving left brings what lies to the right into view
    };
    const Way ways[] = {{"left", D::Left, S::Right},
                        {"right", D::Right, S::Left},
                        {"up", D::Up, S::Down},
                        {"down", D::Down, S::Up}};
    for (const auto& way : ways) {
        if (direction != way.name) continue;
        if (driver.swipe(view, way.bit)) return true;
        // With no recogniser for it, the swipe drags the scroll view under the finger.
        if (driver.scrollPage(view, way.shows)) return true;
    }
    fail("swipe: nothing there takes a swipe " + direction);
    return false;
}

bool TerminalFrontEnd::type(const std::string& query, const std::string& text) {
    TestDriver driver;
    auto view = driver.find(query);
    if (!view) {
        fail("type: no view shows '" + query + "'");
        return false;
    }
    if (!driver.type(view, text)) {
        fail("type: '" + query + "' takes no text");
        return false;
    }
    return true;
}

bool TerminalFrontEnd::clear(const std::string& query) {
    TestDriver driver;
    auto field = std::dynamic_pointer_cast<TextField>(driver.find(query));
    if (!field) {
        fail("clear: no text field shows '" + query + "'");
        return false;
    }
    // A person taps into the field and deletes, one character at a time.
    if (!field->isFirstResponder()) driver.tap(field);
    while (!field->text().empty())
        if (!field->deleteBackward()) break;
    return true;
}

bool TerminalFrontEnd::move(int from, int to) {
    TestDriver driver;
    auto found = driver.findAll([](const View& v) {
        auto table = dynamic_cast<const TableView*>(&v);
        return table && table->isEditing() && v.isVisibleOnScreen();
    });
    std::shared_ptr<TableView> table;
    for (auto it = found.rbegin(); it != found.rend() && !table; ++it)
        if (driver.reaches(*it)) table = std::dynamic_pointer_cast<TableView>(*it);
    if (!table) {
        fail("move: no list is being edited");
        return false;
    }
    int rows = table->numberOfRowsInSection(0);
    if (from > rows || to > rows) {
        fail("move: the list has " + std::to_string(rows) + " rows");
        return false;
    }
    // The finger on the row's grip ends the typing in that row.
    if (auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(from - 1, 0))) {
        auto fields = TestDriver().findAll([&](const View& v) {
            return dynamic_cast<const TextField*>(&v) && v.isDescendantOfView(cell.get());
        });
        for (const auto& v : fields) std::static_pointer_cast<TextField>(v)->resignFirstResponder();
    }
    if (!table->userMoveRow(IndexPath::forRow(from - 1, 0), IndexPath::forRow(to - 1, 0))) {
        fail("move: row " + std::to_string(from) + " does not move");
        return false;
    }
    return true;
}

bool TerminalFrontEnd::pressReturn(const std::string& query) {
    TestDriver driver;
    auto field = std::dynamic_pointer_cast<TextField>(driver.find(query));
    if (!field) {
        fail("return: no text field shows '" + query + "'");
        return false;
    }
    if (!field->isFirstResponder() && !field->becomeFirstResponder()) {
        fail("return: '" + query + "' takes no typing");
        return false;
    }
    field->pressReturn();
    return true;
}

bool TerminalFrontEnd::pick(const TerminalCommand& c) {
    TestDriver driver;
    std::shared_ptr<DatePicker> picker;
    if (!c.target.empty()) {
        picker = std::dynamic_pointer_cast<DatePicker>(driver.find(c.target));
    } else {
        auto found = driver.findAll([](const View& v) {
            return dynamic_cast<const DatePicker*>(&v) && v.isVisibleOnScreen();
        });
        // Front-most: the one a person sees.
        for (auto it = found.rbegin(); it != found.rend() && !picker; ++it)
            if (driver.reaches(*it)) picker = std::dynamic_pointer_cast<DatePicker>(*it);
    }
    if (!picker) {
        fail("pick: no date picker" + (c.target.empty() ? std::string() : " '" + c.target + "'"));
        return false;
    }
    if (!picker->isEnabled()) {
        fail("pick: the date picker is disabled");
        return false;
    }
    picker->pickDay(c.year, c.month, c.day);
    return true;
}

void TerminalFrontEnd::step(double seconds) {
    auto& loop = base::RunLoop::main();
    if (options_.fast) {
        // Replies and results on their way arrive before the clock moves on, however busy the
        // machine is.
        loop.advanceWhenQuiet(seconds, options_.fastHoldSeconds);
    } else {
        loop.runUntil(nullptr, seconds);
    }
    printScreenIfChanged();
}

void TerminalFrontEnd::wait(double seconds) {
    double stepLength = options_.fast ? 1.0 : options_.pollSeconds;
    double left = seconds;
    while (left > 1e-9 && !quit_) {
        double s = std::min(stepLength, left);
        step(s);
        left -= s;
    }
}

bool TerminalFrontEnd::waitUntilShown(const std::string& text, double seconds,
                                      const std::string& how) {
    double stepLength = options_.fast ? 1.0 : options_.pollSeconds;
    double left = seconds;
    auto shown = [&] {
        if (how == "anywhere") return shows(text);
        if (how == "row") return showsInRow(text);
        if (how == "gone") return !shows(text);
        return showsUncovered(text);
    };
    while (!shown()) {
        if (left <= 1e-9 || quit_) {
            if (how == "gone") {
                fail("until: the screen still showed '" + text + "'");
                return false;
            }
            const char* where = how == "anywhere" ? "" : how == "row" ? " in a row" : " uncovered";
            fail(std::string("until: the screen did not show '") + text + "'" + where + " in time");
            return false;
        }
        double s = std::min(stepLength, left);
        step(s);
        left -= s;
    }
    return true;
}

// Real time whatever the clock: a settled launch is one whose replies and results are in, which
// only the loop can tell.
bool TerminalFrontEnd::settle(double seconds) {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                              std::chrono::duration<double>(seconds));
    auto left = [&] { return std::chrono::duration<double>(deadline - Steady::now()).count(); };
    auto& app = Application::shared();
    auto& loop = base::RunLoop::main();
    bool settled = false;
    while (!quit_) {
        if (!app.hasRunAfterFirstScreen()) {
            if (left() <= 0) break;
            loop.runUntil([&] { return app.hasRunAfterFirstScreen() || quit_; }, left());
            continue;
        }
        // What the quiet loop ran may have left more for after the first screen. Work counts as
        // hung only once it is older than the whole wait, not than what is left of it.
        if (loop.runUntilQuiet(std::max(0.0, left())) && app.hasRunAfterFirstScreen() &&
            base::WorkInFlight::countStartedWithin(seconds) == 0) {
            settled = true;
            break;
        }
        if (left() <= 0) break;
    }
    printScreenIfChanged();
    if (!settled && !quit_) fail("settle: the launch had not settled in time");
    return settled;
}

bool TerminalFrontEnd::shows(const std::string& text) const {
    TestDriver driver;
    if (driver.find(text)) return true;
    // A class name as the screen prints it: for content that has no text, such as pictures.
    return !driver.findAll([&](const View& v) { return v.className() == text; }).empty();
}

bool TerminalFrontEnd::showsUncovered(const std::string& text) const {
    TestDriver driver;
    auto seen = [&](const std::shared_ptr<View>& view) {
        return driver.isInsideRoot(view) && !driver.coverOf(view);
    };
    auto candidates = tapCandidates(text);
    if (std::any_of(candidates.begin(), candidates.end(), seen)) return true;
    // A class name as the screen prints it: for content that has no text, such as pictures.
    auto ofClass = driver.findAll([&](const View& v) { return v.className() == text; });
    return std::any_of(ofClass.begin(), ofClass.end(), seen);
}

bool TerminalFrontEnd::showsInRow(const std::string& text) const {
    TestDriver driver;
    for (const auto& view : driver.findAllNamed(text)) {
        for (auto v = view->superview(); v; v = v->superview()) {
            if (dynamic_cast<const TableViewCell*>(v.get()) && driver.isInsideRoot(view))
                return true;
        }
    }
    return false;
}

void TerminalFrontEnd::printScreenIfChanged() {
    printLogLines();
    auto window = Application::shared().keyWindow();
    std::string screen = window ? Renderer::describe(window) : std::string("(no key window)\n");
    if (printedOnce_ && screen == lastScreen_) return;
    printedOnce_ = true;
    lastScreen_ = screen;
    double at = base::Clock::current()->uptime() - startUptime_;
    char header[64];
    std::snprintf(header, sizeof header, "--- screen at %.1f s ---\n", at);
    out_ << header << printable(screen, true);
    out_.flush();
}

std::shared_ptr<base::log::Sink> TerminalFrontEnd::logSink() {
    if (!logLines_) logLines_ = std::make_shared<LogLines>();
    return logLines_;
}

void TerminalFrontEnd::printLogLines() {
    if (!logLines_) return;
    for (const auto& line : logLines_->take()) out_ << printable(line) << "\n";
}

void TerminalFrontEnd::note(const std::string& line) {
    printLogLines();
    out_ << printable(line) << "\n";
    out_.flush();
}

void TerminalFrontEnd::fail(const std::string& message) {
    printLogLines();
    ++failures_;
    out_ << "error: " << printable(message) << "\n";
    out_.flush();
}

void TerminalFrontEnd::finish() {
    if (finished_) return;
    finished_ = true;
    Application::shared().terminate();
    base::RunLoop::main().runPending();
    printLogLines();
}

}  // namespace ui

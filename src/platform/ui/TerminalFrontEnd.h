#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"

namespace base::log {
class Sink;
}

namespace ui {

class NavigationController;
class View;
class ViewController;

// One line of the front end's command language, parsed.
struct TerminalCommand {
    enum class Kind {
        None,  // a blank line or a comment ("# ...")
        Tap,
        Back,
        Scroll,
        Swipe,
        Type,
        Clear,
        Move,
        Return,
        Wait,
        Until,
        Settle,
        Expect,
        Background,
        Foreground,
        Open,
        Push,
        Screenshot,
        Check,
        Device,
        Pick,
        Notifications,
        Notify,
        Rotate,
        Service,  // a command a service below the front end registered (target: its word)
        Help,
        Quit,
    };
    Kind kind = Kind::None;
    std::string target;  // tap/type/return/until/expect/scroll/swipe: the view or text (scroll and
                         // swipe: may be empty); open: the URL; push: the payload as JSON;
                         // screenshot: the file; device: its name; check: the screen's name
    std::string text;    // type: what is typed; scroll/swipe: the direction (up|down|left|right);
                         // pick: the day, yyyy-mm-dd
    double seconds = 0;  // wait / until / settle
    int index = 1;       // notify: which pending notification, from 1; move: the row, from 1
    int toIndex = 1;     // move: where the row goes, from 1
    int year = 0, month = 0, day = 0;  // pick

    // The command, or a line saying what is wrong with it.
    static base::Result<TerminalCommand> parse(const std::string& line);
};

// Drives the key window as a person would, from a terminal or a script: reads commands line by
// line, prints the key window's screen as `Renderer::describe` text whenever it differs from the
// last one printed, and prints extra lines (sounds) as they come. Main thread only.
class TerminalFrontEnd {
  public:
    // A longer command line is refused with an error line.
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    struct Options {
        // `wait` moves the manual clock in one-second steps instead of waiting in real time.
        bool fast = false;
        // Fast steps move the clock only once the loop is quiet and no outside work (requests,
        // connections, worker operations) is in flight; a piece of work holds the clock for at
        // most this much real time, after which it counts as hung.
        double fastHoldSeconds = 5;
        // How often the screen is looked at while waiting in real time.
        double pollSeconds = 0.1;
        // Script runs echo each command as "> command".
        bool echoCommands = true;
    };

    explicit TerminalFrontEnd(std::ostream& out);
    TerminalFrontEnd(std::ostream& out, Options options);
    ~TerminalFrontEnd();
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    // The commands, one a line, for `help` and the README.
    static std::string helpText();
    // Text as the terminal shows it: control characters (C0, DEL, C1) written as escapes
    // (\n, \x1b, \u009b), so that no text from outside moves the cursor, clears the
    // screen or speaks to the terminal; line breaks kept when asked. So are the characters that
    // show nothing (format characters, default-ignorables, noncharacters: \u202e, \ufffe) and
    // the combining marks past the fourth on one character. Invalid UTF-8 reads U+FFFD.
    static std::string printable(std::string_view text, bool keepLineBreaks = false);
    // "phone4" (320x568), "phone35" (320x480), "tablet" (768x1024) or "tablet landscape"
    // (1024x768); false for another name.
    static bool applyDevice(const std::string& name);

    // A command word of a device service the front end cannot see (the location, in svc): the
    // rest of the line goes to the handler, whose error fails the command. Registered at start-up;
    // a later registration replaces the word's handler.
    using ServiceCommand = std::function<base::Status(const std::string& arguments)>;
    static void registerServiceCommand(const std::string& word, const std::string& help,
                                       ServiceCommand handler);

    // A script to run instead of reading the terminal; read whole, so that a leading "device"
    // line can choose the device before the first screen exists.
    base::Status loadScript(const std::string& path);
    void setScript(std::vector<std::string> lines);
    bool hasScript() const { return script_.has_value(); }
    // Applies and drops a leading "device" line of the script. Call before the launch.
    base::Status applyLeadingDevice();

    // After the launch: runs the script, or reads the file descriptor on the main run loop
    // (timers keep running meanwhile) until `quit` or the end of input. Returns the exit status:
    // 1 when a script command failed, else 0.
    int run(int inputFd = 0);
    int runScript();
    int runInteractive(int inputFd);

    // One command line; false (after an error line) when it failed.
    bool execute(const std::string& line);
    // Prints the key window's screen when it differs from the last one printed.
    void printScreenIfChanged();
    // A line of its own (a sound), printed at once.
    void note(const std::string& line);
    // A log output that puts records into the transcript ("[warning] ..."), after the command
    // that caused them; records from other threads wait for the next line printed.
    std::shared_ptr<base::log::Sink> logSink();

    bool isQuitRequested() const { return quit_; }
    int failedCount() const { return failures_; }

  private:
    bool perform(const TerminalCommand& command);
    // The views `tap` may take for the query, in order of preference.
    std::vector<std::shared_ptr<View>> tapCandidates(const std::string& query) const;
    bool tap(const std::string& query);
    bool back();
    std::optional<bool> closeFrontChoice();
    bool pressBackOrCloseButton();
    bool pressButtonNamed(std::initializer_list<std::string_view> names);
    bool scroll(const std::string& direction, const std::string& query);
    bool swipe(const std::string& direction, const std::string& query);
    std::shared_ptr<View> rowNumbered(const std::string& query);
    bool type(const std::string& query, const std::string& text);
    bool clear(const std::string& query);
    bool move(int from, int to);
    bool pressReturn(const std::string& query);
    bool pick(const TerminalCommand& c);
    void listNotifications();
    bool notify(int index);
    void push(const base::Value& payload);
    void wait(double seconds);
    // `how`: "" anywhere on the screen, "tappable" uncovered, "row" in a row of a list, "gone"
    // until the screen no longer shows it.
    bool waitUntilShown(const std::string& text, double seconds, const std::string& how = "");
    bool settle(double seconds);
    bool shows(const std::string& text) const;
    bool showsUncovered(const std::string& text) const;
    bool showsInRow(const std::string& text) const;
    void step(double seconds);
    void fail(const std::string& message);
    void printLogLines();
    void finish();
    void readInput();
    void takeInput(std::string_view bytes);
    void drainInput();

    class LogLines;

    std::ostream& out_;
    Options options_;
    std::shared_ptr<LogLines> logLines_;
    std::optional<std::vector<std::string>> script_;
    std::string lastScreen_;
    bool printedOnce_ = false;
    double startUptime_ = 0;
    bool quit_ = false;
    bool finished_ = false;
    bool screenShown_ = false;
    int failures_ = 0;

    // Terminal input.
    int inputFd_ = -1;
    base::RunLoop::SourceId inputSource_ = 0;
    std::string inputBuffer_;  // the line being read
    std::deque<std::string> pendingLines_;
    bool inputEnded_ = false;
    bool busy_ = false;
};

}  // namespace ui

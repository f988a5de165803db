#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// Links that only the person at the terminal can follow: the terminal's `open <url>` hands a
// link of a registered scheme and host to its handler, and to nothing else. They open screens
// and services that have no other way in (a mail through the relay, the log viewer), so nothing
// an outsider controls may reach them: Application::openURL, the delegate's URL handling, pushes,
// pages and offers never look here. Main thread.
//
//   ui::TerminalLinks::registerHandler("corvana", "qv", [](const ui::TerminalLinks::Link& link) {
//       if (link.path == "rate") ...;                 // corvana://qv/rate?force=1
//       auto fields = link.parameters();              // {"force": "1"}
//   });
class TerminalLinks {
  public:
    struct Link {
        std::string scheme;  // lower case
        std::string host;    // lower case
        std::string path;    // after the host's "/", without the query; may be empty
        std::string query;   // after "?", still encoded

        // The decoded query fields ("+" reads as a space); a field without "=" or that cannot
        // be decoded is left out.
        std::map<std::string, std::string> parameters() const;
    };
    using Handler = std::function<void(const Link&)>;
    // One link a registration takes, for `help`: the path after the host with the fields it
    // reads ("open/dialogs?workout_id=<id>"), and what it opens.
    struct Entry {
        std::string path;
        std::string what;
    };

    // "<scheme>://<host>[/<path>][?query]"; none for anything else.
    static std::optional<Link> parse(const std::string& url);

    // Every link of the scheme and host goes to the handler (any case); a later registration
    // replaces it, an empty handler removes it. `entries` names the links it takes.
    static void registerHandler(const std::string& scheme, const std::string& host, Handler handler,
                                std::vector<Entry> entries = {});
    // The named links of every registration, "<scheme>://<host>/<path>" and what each opens,
    // by scheme and host, in each registration's order.
    static std::vector<Entry> listed();
    static bool isRegistered(const std::string& scheme, const std::string& host);

    // The terminal's `open`: true when the link is of a registered scheme and host (its handler
    // ran, whatever it made of the link).
    static bool open(const std::string& url);
};

}  // namespace ui

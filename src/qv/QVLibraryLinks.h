#pragma once

#include <map>
#include <optional>
#include <string>

// Links that open the utility library's screens and services from outside, as a person at the
// terminal reaches them: "<scheme>://qv/<what>?<parameters>" with any scheme.
//   rate            the rate prompt of the shared QVRate (force=1: skip the requirements)
//   mail            a mail through the relay (email, subject, text); an alert tells the result
//   screens         the library's containers and base screens (QVLibraryScreensController)
//   log             the log viewer of a context (context, default 0) over the top screen
//   select          a QVSingleSelectController (items: comma-separated, index); an alert tells
//                   the choice
//   date            a QVDateController (start: seconds since 1970, mode=time); an alert tells
//                   the date in seconds
// Main thread.
class QVLibraryLinks {
  public:
    static constexpr const char* kHost = "qv";

    struct Link {
        std::string what;   // the path after the host
        std::string query;  // after "?", still encoded
    };
    // "<scheme>://qv/<what>[?query]"; none for any other link.
    static std::optional<Link> parse(const std::string& url);

    // True when the link is one of the library's (then it is handled, even when its
    // parameters are wrong: they are logged).
    static bool handleURL(const std::string& url);

    // The decoded query fields of a link; a field that cannot be decoded is left out.
    static std::map<std::string, std::string> parameters(const std::string& query);
};

#pragma once

#include <string>

// Links that open the utility library's screens and services from the terminal only
// (`open corvana://qv/<what>?<parameters>`, through ui::TerminalLinks; nothing else reaches them):
//   rate            the rate prompt of the shared QVRate (force=1: skip the requirements)
//   mail            a mail through the relay (email, subject, text); an alert tells the result
//                   and, when the relay could not be asked, why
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

    // Makes "<scheme>://qv/..." terminal links (the application passes its own scheme).
    static void registerTerminalLinks(const std::string& scheme);
};

#pragma once

#include <optional>
#include <string>

// Links that open the application's screens that nothing else opens, as a person at the
// terminal reaches them: "<scheme>://app/open/<screen>" with any scheme. Taken only from the
// terminal's `open` command; a link opens its screen and does nothing more.
//   measure     the measure-system screen, pushed on the front stack
//   calendar    the workout event in the calendar's editor (after calendar access)
// Main thread.
class DXScreenLinks {
  public:
    static constexpr const char* kHost = "app";
    static constexpr const char* kOpenPrefix = "open/";

    // The screen named by "<scheme>://app/open/<screen>"; none for any other link.
    static std::optional<std::string> parse(const std::string& url);

    // True when the link is one of these (then it is handled; an unknown screen is logged).
    static bool handleURL(const std::string& url);
};

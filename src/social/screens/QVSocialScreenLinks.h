#pragma once

#include <string>

// Links that open social screens nothing in the application opens, from the terminal only (`open
// corvana://social/<what>`, through ui::TerminalLinks; nothing else reaches them):
//   collage    the before/after collage over the top screen; an alert tells the size of the
//              picture made
//   lastuser   the continue-as-last-user sign-in for the shared last login, presented as the
//              flow presents a sign-in
// Main thread.
class QVSocialScreenLinks {
  public:
    static constexpr const char* kHost = "social";
    static constexpr const char* kCollagePath = "collage";
    static constexpr const char* kLastUserPath = "lastuser";

    // Makes "<scheme>://social/..." terminal links (the application passes its own scheme).
    static void registerTerminalLinks(const std::string& scheme);
    // The last-user sign-in over the front-most screen.
    static void openLastUserLogin();
};

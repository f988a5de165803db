#pragma once

#include <string>

// Screens of the social library that nothing in the application opens, reached only from the
// terminal (`open <scheme>://social/<screen>`, through ui::TerminalLinks; never from a server, a
// push, a page or an offer):
//   lastuser   the continue-as-last-user sign-in for the shared last login
class QVSocialScreenLinks {
  public:
    static constexpr const char* kHost = "social";
    static void registerTerminalLinks(const std::string& scheme);
    // The last-user sign-in over the front-most screen, as the flow presents a sign-in.
    static void openLastUserLogin();
};

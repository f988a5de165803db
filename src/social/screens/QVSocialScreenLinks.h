#pragma once

#include <string>

// Links that open social screens nothing in the application opens, from the terminal only (`open
// corvana://social/<what>`, through ui::TerminalLinks; nothing else reaches them):
//   collage   the before/after collage over the top screen; an alert tells the size of the
//             picture made
// Main thread.
class QVSocialScreenLinks {
  public:
    static constexpr const char* kHost = "social";
    static constexpr const char* kCollagePath = "collage";

    // Makes "<scheme>://social/..." terminal links (the application passes its own scheme).
    static void registerTerminalLinks(const std::string& scheme);
};

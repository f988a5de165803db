#pragma once

#include <string>

// The social screens at start-up: photo capture for the flow, and the links that open screens
// nothing in the application opens, from the terminal only (`open corvana://social/<what>`,
// through ui::TerminalLinks; nothing else reaches them):
//   collage   the before/after collage over the top screen; an alert tells the size of the
//             picture made
// Main thread.
class QVSocialScreenLinks {
  public:
    static constexpr const char* kHost = "social";
    static constexpr const char* kCollagePath = "collage";

    // Installs photo capture as the flow's capture sheet.
    static void installScreens();
    // Makes "<scheme>://social/..." terminal links (the application passes its own scheme).
    static void registerTerminalLinks(const std::string& scheme);
};

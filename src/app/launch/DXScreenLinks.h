#pragma once

#include <string>

// Links that open the application's screens that nothing else opens, as a person at the
// terminal reaches them: "<scheme>://app/open/<screen>", through ui::TerminalLinks (taken only
// from the terminal's `open`). A link opens its screen and does nothing more.
//   measure     the measure-system screen, pushed on the front stack
//   builder     the workout builder's catalogue, pushed
//   readyworkout?workout_id=<group id>   the ready-workout screen of that workout, pushed
//   download    the download-all screen, pushed
//   calendar    the workout event in the calendar's editor (after calendar access)
//   share       the share sheet with the application's invitation, over the top screen
//   shareactivity  the activity share popup, over the top screen
//   dialogs?workout_id=<group id>
//               that workout, downloaded as its info screen does, in the player with its timed
//               questions (tempo 2, the light-mode question allowed)
// Main thread.
class DXScreenLinks {
  public:
    static constexpr const char* kHost = "app";

    // Makes "<scheme>://app/open/..." terminal links (the application passes its own scheme).
    static void registerTerminalLinks(const std::string& scheme);
};

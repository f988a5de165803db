#pragma once

#include <map>
#include <optional>
#include <string>

// Posted when an internal link asks to open a workout; user info {"workout_id": number}.
constexpr const char* kDeepLinkOpenWorkout = "urlHandlerGotOpenWorkoutCommand";

// Internal links of the application's own scheme: "<scheme>://<any
// host>/<action>/<object>?k=v&...". The one command it knows, open/workouts with "workout_id",
// becomes kDeepLinkOpenWorkout. Main thread.
class DXQVCURLHandler {
  public:
    static constexpr const char* kWorkoutIdKey = "workout_id";
    static constexpr const char* kOpenAction = "open";
    static constexpr const char* kWorkoutsObject = "workouts";

    using Params = std::map<std::string, std::string>;

    // True when some application can open the URL (then it is parsed and dispatched here).
    static bool handleInternalURL(const std::string& url);
    // Parses and dispatches. A URL without a query, or whose path has fewer than two
    // segments, does nothing.
    static void openURL(const std::string& url);
    // Runs the command, if any. A "workout_id" that is not a 32-bit decimal number is ignored.
    static void handleOnObject(const std::string& object, const std::string& action,
                               const Params& params);

    // The key=value parts of a query; malformed parts are dropped, later keys win, values are
    // percent-decoded (a part whose value does not decode is dropped too).
    static Params parametersFromQuery(const std::string& query);
};

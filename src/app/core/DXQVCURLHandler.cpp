/*
 * Handles links into the application that ask to open a workout. A link is split into path and
 * query, the path gives action and object, and the query gives the workout id. When all of them
 * fit, a notification carrying the id is posted, and its observers do the opening. Links that do
 * not fit are dropped.
 */
#include "app/core/DXQVCURLHandler.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/Value.h"
#include "platform/ui/Application.h"

namespace {

struct LinkParts {
    std::string path;
    std::optional<std::string> query;
};

// Path and query of "<scheme>:[//authority]<path>[?query][#fragment]".
std::optional<LinkParts> splitLink(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string rest = url.substr(colon + 1);
    // The fragment goes first, because a '?' after '#' belongs to the fragment and must not start
    // a query.
    if (auto hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
    LinkParts parts;
    if (auto question = rest.find('?'); question != std::string::npos) {
        parts.query = rest.substr(question + 1);
        rest.erase(question);
    }
    if (base::text::startsWith(rest, "//")) {
        auto slash = rest.find('/', 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    parts.path = std::move(rest);
    return parts;
}

// Only a whole decimal number in the 32-bit range counts as an id.
std::optional<std::int32_t> workoutIdFrom(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a minus sign but not a plus, so a leading plus is stepped over here.
    if (*first == '+') ++first;
    std::int32_t id = 0;
    auto [end, error] = std::from_chars(first, last, id);
    // Requiring the parse to reach the end rejects "12a", and the error code rejects 2147483648,
    // one above the range.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return id;
}

}  // namespace

// True means the platform can open the URL, not that a workout was found in it; openURL reports
// nothing back.
bool DXQVCURLHandler::handleInternalURL(const std::string& url) {
    if (!ui::Application::shared().canOpenURL(url)) return false;
    openURL(url);
    return true;
}

DXQVCURLHandler::Params DXQVCURLHandler::parametersFromQuery(const std::string& query) {
    Params params;
    for (const std::string& part : base::text::split(query, "&")) {
        std::vector<std::string> pair = base::text::split(part, "=");
        // A pair needs exactly one '=', so "a" and "a=b=c" are both skipped. Only the value is
        // percent-decoded, and a repeated key keeps its last usable value.
        if (pair.size() != 2) continue;
        std::optional<std::string> value = base::text::percentDecode(pair[1]);
        if (!value) continue;
        params[pair[0]] = std::move(*value);
    }
    return params;
}

void DXQVCURLHandler::openURL(const std::string& url) {
    std::optional<LinkParts> parts = splitLink(url);
    if (!parts || !parts->query) return;
    Params params = parametersFromQuery(*parts->query);
    // "/<action>/<object>": piece 0 is the empty one before the leading slash.
    std::vector<std::string> pieces = base::text::split(parts->path, "/");
    if (pieces.size() < 3) {
        LOG_DEBUG("url handler: no action and object in the path of an internal link");
        return;
    }
    // For "/act/obj" the pieces are "", "act" and "obj", so the object is piece 2 and the action
    // piece 1; further pieces are ignored.
    handleOnObject(pieces[2], pieces[1], params);
}

void DXQVCURLHandler::handleOnObject(const std::string& object, const std::string& action,
                                     const Params& params) {
    // Object and action match in any letter case, but the id's key in the query must match
    // exactly.
    if (base::text::lowercase(object) != kWorkoutsObject) return;
    if (base::text::lowercase(action) != kOpenAction) return;
    auto it = params.find(kWorkoutIdKey);
    if (it == params.end()) return;
    std::optional<std::int32_t> workoutId = workoutIdFrom(it->second);
    if (!workoutId) {
        LOG_WARNING("url handler: ignoring a workout link whose id is not a number");
        return;
    }
    base::NotificationCenter::defaultCenter().post(
        kDeepLinkOpenWorkout, nullptr, base::Value::dictionary({{kWorkoutIdKey, *workoutId}}));
}

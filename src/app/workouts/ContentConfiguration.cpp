/*
 * Looks up the content address with a built-in default, then strips however many slashes end it.
 */
#include "app/workouts/ContentConfiguration.h"

#include "platform/base/Environment.h"

std::string ContentConfiguration::contentBaseURL() {
    std::string url = base::environmentValue(kContentURLVariable, kDefaultContentURL);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

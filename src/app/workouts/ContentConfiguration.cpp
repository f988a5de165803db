#include "app/workouts/ContentConfiguration.h"

#include <cstdlib>

std::string ContentConfiguration::contentBaseURL() {
    const char* env = std::getenv(kContentURLVariable);
    std::string url = env && *env ? std::string(env) : std::string(kDefaultContentURL);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

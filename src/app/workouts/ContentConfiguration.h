#pragma once

#include <string>

// Where the exercise sounds and videos come from. Plain HTTP, as the content server speaks it.
// Read on every call, so tests and local runs can point it at a peer first.
class ContentConfiguration {
  public:
    static constexpr const char* kDefaultContentURL = "http://content.corvana.test";  // placeholder
    static constexpr const char* kContentURLVariable = "CORVANA_CONTENT_URL";

    // The base address without a trailing slash.
    static std::string contentBaseURL();
};

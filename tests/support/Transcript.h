#pragma once

// What a terminal transcript of corvana tells: its failed commands, each on a line of its own
// that starts with "error:". Log lines may carry the word too, after their own prefix.
#include <cstddef>
#include <string>

namespace testsupport {

// The last `n` characters of a transcript or log, for a failure's message.
inline std::string tail(const std::string& s, std::size_t n = 8000) {
    return s.substr(s.size() > n ? s.size() - n : 0);
}

// Where the first failed command's line starts, or npos.
inline std::size_t commandError(const std::string& transcript, std::size_t from = 0) {
    for (auto at = transcript.find("error:", from); at != std::string::npos;
         at = transcript.find("error:", at + 1)) {
        if (at == 0 || transcript[at - 1] == '\n') return at;
    }
    return std::string::npos;
}

}  // namespace testsupport

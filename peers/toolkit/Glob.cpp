/*
 * Matches greedily from left to right and remembers just the last star, so that a mismatch has one
 * place to go back to.
 */
#include "toolkit/Glob.h"

namespace peers {

bool globMatch(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Let the last star take one more character and try again.
            p = star + 1;
            // For "*ab" on "aab" the star first takes nothing, fails at the second "a", then takes
            // one character and matches.
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Text is used up; anything but trailing stars left in the pattern means no match.
    return p == pattern.size();
}

}  // namespace peers

#pragma once

// What a terminal transcript of corvana tells: its failed commands, each on a line of its own
// that starts with "error:". Log lines may carry the word too, after their own prefix.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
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

// Each failed command with the screen printed before it; the transcript's end when none failed.
inline std::string failures(const std::string& transcript) {
    std::string out;
    for (auto at = commandError(transcript); at != std::string::npos;
         at = commandError(transcript, at + 1)) {
        auto from = at > 3000 ? at - 3000 : 0;
        out += transcript.substr(from, transcript.find('\n', at) - from) + "\n----\n";
    }
    return out.empty() ? tail(transcript) : out;
}

// Whether a run of corvana on a script finished in time (`status` holds its exit status) with
// status 0 and no failed command. Check with ASSERT_TRUE.
inline ::testing::AssertionResult ranCleanly(const std::optional<int>& status,
                                             const std::string& transcript) {
    if (!status)
        return ::testing::AssertionFailure() << "corvana did not finish:\n"
                                             << tail(transcript, 4000);
    if (*status != 0)
        return ::testing::AssertionFailure() << "corvana ended with status " << *status << ":\n"
                                             << failures(transcript);
    if (commandError(transcript) != std::string::npos)
        return ::testing::AssertionFailure() << "a command failed:\n" << failures(transcript);
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport

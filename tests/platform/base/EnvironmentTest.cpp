/*
 * Checks that reading an environment variable treats an empty value like a missing one, both with
 * and without a fallback. Each case first puts the process environment into the state it needs.
 */
#include "platform/base/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace base {
namespace {

constexpr const char* kName = "CORVANA_TEST_ENVIRONMENT_VALUE";

TEST(Environment, AnEmptyVariableCountsAsNotSet) {
    struct Case {
        const char* name;
        const char* value;  // null: not set
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"not set", nullptr, std::nullopt},
        {"empty", "", std::nullopt},
        {"set", "https://127.0.0.1:8443", "https://127.0.0.1:8443"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 1 allows overwriting, so no case depends on what the previous one left behind.
        if (c.value)
            setenv(kName, c.value, 1);
        else
            unsetenv(kName);
        EXPECT_EQ(environmentValue(kName), c.expected);
        EXPECT_EQ(environmentValue(kName, "fallback"), c.expected.value_or("fallback"));
    }
    unsetenv(kName);
}

}  // namespace
}  // namespace base

/*
 * Exercises BASE_TRY, which yields the value of a successful result or returns its error from the
 * enclosing function. A three-step chain with a selectable failure records the steps that ran,
 * showing that nothing runs after the first error. The remaining tests cover the error's user
 * info, single evaluation, and passing an error between functions of different result types.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Error.h"

namespace base {
namespace {

// Three steps of different result types, each of which can be made to fail; BASE_TRY chains
// them and records which ran.
class TryChain {
  public:
    // Steps are numbered from 1, so 0 lets the whole chain succeed.
    explicit TryChain(int failingStep) : failingStep_(failingStep) {}

    // On success 21 is parsed, checked and doubled to give "42". The second step yields no value,
    // so its BASE_TRY stands as a plain statement; the third yields a unique_ptr, which has to be
    // moved out of the result.
    Result<std::string> run() {
        int parsed = BASE_TRY(parse());
        BASE_TRY(check(parsed));
        std::unique_ptr<int> doubled = BASE_TRY(twice(parsed));
        return std::to_string(*doubled);
    }

    // Each step adds its name before deciding whether to fail, so the failing step is listed too.
    std::vector<std::string> ran;

  private:
    Result<int> parse() {
        ran.push_back("parse");
        if (failingStep_ == 1) return Error("parse", 1, Value::dictionary({{"at", 4}}));
        return 21;
    }
    Status check(int value) {
        ran.push_back("check");
        if (failingStep_ == 2) return Error("check", 2);
        // Code 99 stands apart from the step numbers, so a value damaged on its way from the first
        // step can't pass for a requested failure.
        if (value != 21) return Error("check", 99);
        return {};
    }
    Result<std::unique_ptr<int>> twice(int value) {  // move-only value
        ran.push_back("twice");
        if (failingStep_ == 3) return Error("twice", 3);
        return std::make_unique<int>(value * 2);
    }

    int failingStep_;
};

TEST(BaseTryTest, YieldsValuesAndReturnsTheFirstError) {
    struct Case {
        const char* name;
        int failingStep;
        std::vector<std::string> ran;
        std::string domain;  // empty: success
    };
    const Case cases[] = {
        {"all succeed", 0, {"parse", "check", "twice"}, ""},
        {"value step fails", 1, {"parse"}, "parse"},
        {"void step fails", 2, {"parse", "check"}, "check"},
        {"move-only step fails", 3, {"parse", "check", "twice"}, "twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TryChain chain(c.failingStep);
        auto result = chain.run();
        EXPECT_EQ(chain.ran, c.ran);
        if (c.domain.empty()) {
            ASSERT_TRUE(result.ok()) << result.error().description();
            EXPECT_EQ(*result, "42");
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().domain(), c.domain);
            // Each step uses its own number as the error code, so the code must equal the step
            // chosen to fail.
            EXPECT_EQ(result.error().code(), c.failingStep);
        }
    }
}

TEST(BaseTryTest, PassesTheErrorOnWhole) {
    auto result = TryChain(1).run();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().userInfo()["at"], Value(4));  // user info travels with it
}

// The counter would reach 2 if the macro expanded its argument twice. The sum is 4 for "kept" plus
// 5 for "named".
TEST(BaseTryTest, EvaluatesOnceAndLeavesANamedResultIntact) {
    int calls = 0;
    auto make = [&]() -> Result<std::string> {
        ++calls;
        return std::string("kept");
    };
    Result<std::string> named = std::string("named");
    auto use = [&]() -> Result<std::size_t> {
        std::string fromCall = BASE_TRY(make());
        std::string fromNamed = BASE_TRY(named);  // a copy: `named` still holds its value
        return fromCall.size() + fromNamed.size();
    };
    auto total = use();
    ASSERT_TRUE(total.ok());
    EXPECT_EQ(*total, 9u);
    EXPECT_EQ(calls, 1);
    // Moving the string out of the named result would leave it ok but probably empty, so its text
    // is checked as well.
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(*named, "named");
}

// The inner result holds an int and the enclosing function returns a Status, so only the error can
// cross over. The lambda is called on the spot, and the flag shows that the line after the failing
// step was never reached.
TEST(BaseTryTest, StatusFunctionsPropagateValueErrors) {
    auto failing = []() -> Result<int> { return Error("D", 7); };
    bool reached = false;
    auto status = [&]() -> Status {
        int v = BASE_TRY(failing());
        reached = v != 0;
        return {};
    }();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), Error("D", 7));
    EXPECT_FALSE(reached);
}

}  // namespace
}  // namespace base

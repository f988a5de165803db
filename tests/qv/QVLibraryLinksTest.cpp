/*
 * Checks how a library link is split into action and query, and how such a query is decoded into
 * named parameters.
 */
#include <gtest/gtest.h>

#include "qv/QVLibraryLinks.h"

namespace {

TEST(QVLibraryLinksTest, OnlyTheLibrarysHostIsTaken) {
    struct Case {
        const char* url;
        bool taken;
        const char* what;
        const char* query;
    };
    // The host decides, in either case, and not the scheme; a link with no action or no scheme is
    // refused.
    const Case cases[] = {
        {"corvana://qv/rate", true, "rate", ""},
        {"corvana://QV/rate?force=1", true, "rate", "force=1"},
        {"other://qv/mail?email=a", true, "mail", "email=a"},
        {"corvana://open/workout?id=3", false, "", ""},
        {"corvana://qv", false, "", ""},
        {"qv/rate", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto link = QVLibraryLinks::parse(c.url);
        ASSERT_EQ(link.has_value(), c.taken);
        if (!link) continue;
        EXPECT_EQ(link->what, c.what);
        EXPECT_EQ(link->query, c.query);
    }
}

TEST(QVLibraryLinksTest, ParametersAreDecodedOneFieldEach) {
    auto params = QVLibraryLinks::parameters(
        "email=ann%40x.test&text=Hi%26email%3Dx&subject=a+b&bad=%zz&flag");
    EXPECT_EQ(params["email"], "ann@x.test");
    EXPECT_EQ(params["text"], "Hi&email=x");
    EXPECT_EQ(params["subject"], "a b");
    EXPECT_EQ(params.count("bad"), 0u);
    EXPECT_EQ(params.count("flag"), 0u);
}

}  // namespace

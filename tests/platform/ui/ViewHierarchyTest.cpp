#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/ui/View.h"

using namespace ui;

#ifndef NDEBUG

// Views belong to the main thread: changing the hierarchy from a worker aborts in debug builds,
// naming the call.
TEST(ViewHierarchy, ChangesFromAnotherThreadAbort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 320, 480});
    auto first = std::make_shared<View>(gfx::Rect{0, 0, 10, 10});
    auto second = std::make_shared<View>(gfx::Rect{0, 0, 10, 10});
    root->addSubview(first);
    root->addSubview(second);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"addSubview", [&] { root->addSubview(std::make_shared<View>()); }},
        {"insertSubview", [&] { root->insertSubview(std::make_shared<View>(), 0); }},
        {"removeFromSuperview", [&] { first->removeFromSuperview(); }},
        {"bringSubviewToFront", [&] { root->bringSubviewToFront(first); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(std::thread(c.change).join(),
                     std::string(c.name) + " must run on the main thread");
    }
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{first, second}));
}

#endif

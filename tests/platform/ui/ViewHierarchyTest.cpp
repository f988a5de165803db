/*
 * Checks the links between views and their parents: who may change them, when they are set and
 * cleared, and how points, hits and layout passes travel through them. Card supplies a three-level
 * tree, itself, inner and leaf, for the parent and coordinate tests, and LayoutCounter counts the
 * layout passes that reach a view.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/ui/View.h"

using namespace ui;

#ifndef NDEBUG

// Views belong to the main thread: changing the hierarchy from a worker aborts in debug builds,
// naming the call.
TEST(ViewHierarchy, ChangesFromAnotherThreadAbort) {
    // This style runs the death test in a freshly started process, which suits statements that
    // create threads.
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
        // The abort happens in a child process; join() keeps that child waiting until the worker
        // has reached the check.
        EXPECT_DEATH(std::thread(c.change).join(),
                     std::string(c.name) + " must run on the main thread");
    }
    // The changes were tried in child processes, so the tree here must still hold its two views in
    // order.
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{first, second}));
}

#endif

namespace {
// A view that builds its subviews in its constructor, before anything owns it.
struct Card : View {
    Card() : View(gfx::Rect{10, 20, 100, 50}) {
        // Members are initialised before the constructor body, so inner and leaf exist here, but
        // no shared_ptr owns the card yet: the parent link has to work without one.
        addSubview(inner);
        inner->addSubview(leaf);
    }
    std::shared_ptr<View> inner = std::make_shared<View>(gfx::Rect{5, 5, 50, 30});
    std::shared_ptr<View> leaf = std::make_shared<View>(gfx::Rect{1, 2, 10, 10});
};
}  // namespace

TEST(ViewHierarchy, SubviewsAddedInAConstructorKnowTheirParent) {
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 320, 480});
    auto card = std::make_shared<Card>();
    root->addSubview(card);

    EXPECT_EQ(card->inner->superview(), card);
    EXPECT_TRUE(card->leaf->isDescendantOfView(root.get()));
    // The origins add up on the way to the root: 1 + 5 + 10 = 16 across and 2 + 5 + 20 = 27 down.
    EXPECT_EQ(card->leaf->convertPointToView({0, 0}, root.get()), (gfx::Point{16, 27}));
    // One point inside the leaf's corner, where card and inner lie as well: the deepest view wins.
    EXPECT_EQ(root->hitTest({17, 28}), card->leaf);

    card->inner->removeFromSuperview();
    EXPECT_EQ(card->inner->superview(), nullptr);
    // The leaf still sits in inner, but the chain upwards now ends there.
    EXPECT_FALSE(card->leaf->isDescendantOfView(root.get()));
}

TEST(ViewHierarchy, ASubviewOutlivingItsParentHasNone) {
    std::shared_ptr<View> leaf;
    {
        auto card = std::make_shared<Card>();
        // Despite its name the variable keeps inner, which outlives the card because of this
        // reference.
        leaf = card->inner;
    }
    EXPECT_EQ(leaf->superview(), nullptr);
    EXPECT_EQ(leaf->window(), nullptr);
    // With no target view the conversion stops below the topmost view's own origin: the result is
    // 1, 2 and not 6, 7.
    EXPECT_EQ(leaf->subviews().front()->convertPointToView({0, 0}, nullptr), (gfx::Point{1, 2}));
}

namespace {
struct LayoutCounter : View {
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};
}  // namespace

// A hidden view (a closed side menu) is laid out once it shows, not before: what it holds
// measures nothing while nobody sees it.
TEST(ViewHierarchy, AHiddenViewIsLaidOutOnceItShows) {
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 320, 480});
    auto menu = std::make_shared<View>(gfx::Rect{0, 0, 272, 480});
    auto list = std::make_shared<LayoutCounter>();
    menu->addSubview(list);
    root->addSubview(menu);
    menu->setHidden(true);
    root->layoutIfNeeded();
    EXPECT_EQ(list->layouts, 0);

    menu->setHidden(false);
    root->layoutIfNeeded();
    // The layout skipped while hidden was still pending and runs once; the next pass finds nothing
    // to do.
    EXPECT_EQ(list->layouts, 1);
    root->layoutIfNeeded();
    EXPECT_EQ(list->layouts, 1);
}

/*
 * Exercises a pool that keeps cells by identifier and hands them out again. A cell goes back with
 * enqueue; dequeue returns only what was kept, while dequeueOrMake falls back to the registered
 * factory or layout, and then to a plain cell with a log line. The fixture registers "A" and "B"
 * before each test, and the tests follow cells by pointer identity and by createdCount.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"

using namespace ui;

namespace {

// The same pool serves tables and collections: every case runs for both cell classes.
template <class Cell>
class ReusePoolTest : public ::testing::Test {
  protected:
    // A type distinct from Cell, so a dynamic cast can tell which factory made a cell.
    class Custom : public Cell {
      public:
        std::string className() const override { return "Custom"; }
    };

    void SetUp() override {
        pool.registerFactory("A", [] { return std::make_shared<Custom>(); });
        pool.registerFactory("B", [] { return std::make_shared<Cell>(); });
    }

    ReusePool<Cell> pool;
};

using CellClasses = ::testing::Types<TableViewCell, CollectionViewCell>;
TYPED_TEST_SUITE(ReusePoolTest, CellClasses);

}  // namespace

TYPED_TEST(ReusePoolTest, DequeueGivesBackAKeptCellOfTheIdentifierPreparedForReuse) {
    // The fixture is a dependent base class here, so its member is only found through this->.
    auto& pool = this->pool;
    auto list = std::make_shared<View>();
    auto cell = pool.dequeueOrMake("A");
    list->addSubview(cell);
    // Both flags are set so that their being clear after the dequeue proves the cell was prepared
    // for reuse.
    cell->setSelected(true);
    cell->setHighlighted(true);

    pool.enqueue(cell);
    EXPECT_EQ(cell->superview(), nullptr) << "a kept cell leaves the screen";
    EXPECT_EQ(pool.dequeue("B"), nullptr) << "only cells of the same identifier";
    auto again = pool.dequeue("A");
    EXPECT_EQ(again, cell);
    EXPECT_FALSE(again->isSelected());
    EXPECT_FALSE(again->isHighlighted());
    EXPECT_EQ(pool.dequeue("A"), nullptr) << "handed out once";

    pool.enqueue(cell);
    EXPECT_EQ(pool.dequeueOrMake("A"), cell);
    // The first dequeueOrMake made the cell and the second got it back from the pool, so the count
    // stays at 1.
    EXPECT_EQ(pool.createdCount(), 1);
}

TYPED_TEST(ReusePoolTest, TheRegisteredClassMakesNewCellsWhenNoneIsKept) {
    using Custom = typename TestFixture::Custom;
    auto& pool = this->pool;
    auto first = pool.dequeueOrMake("A");
    // The first cell is still in use and was never enqueued, so a second one has to be made.
    auto second = pool.dequeueOrMake("A");
    EXPECT_NE(first, second);
    EXPECT_NE(std::dynamic_pointer_cast<Custom>(first), nullptr);
    EXPECT_EQ(first->reuseIdentifier(), "A");
    EXPECT_EQ(pool.createdCount(), 2);

    // Neither earlier cell was given back, so the next request must run the new factory and cannot
    // be met by a kept Custom.
    pool.registerFactory("A", [] { return std::make_shared<TypeParam>(); });
    EXPECT_EQ(std::dynamic_pointer_cast<Custom>(pool.dequeueOrMake("A")), nullptr)
        << "a later registration replaces the earlier one";
}

TYPED_TEST(ReusePoolTest, ARegisteredLayoutFileMakesTheCell) {
    uitest::TestBundle bundle;
    // The layout's root has to be of the cell class under test, so its name is asked from a
    // temporary instance and pasted into the JSON.
    const std::string cls = TypeParam().className();
    bundle.layout("GridCell", R"({"class": ")" + cls + R"(", "frame": [0, 0, 100, 60],
        "subviews": [{"class": "Label", "text": "Cell text"}]})");
    auto& pool = this->pool;
    pool.registerLayout("GridCell", "Grid");

    auto cell = pool.dequeueOrMake("Grid");
    EXPECT_EQ(cell->frame(), (gfx::Rect{0, 0, 100, 60}));
    EXPECT_EQ(cell->reuseIdentifier(), "Grid");
    EXPECT_EQ(TestDriver(cell).texts(), std::vector<std::string>{"Cell text"});
}

TYPED_TEST(ReusePoolTest, WhatCannotBeMadeGivesAPlainCellAndALogLine) {
    uitest::TestBundle bundle;
    auto& pool = this->pool;
    // A factory for a view that is no cell can be registered without complaint; the mismatch shows
    // when a cell is requested.
    pool.registerFactory("Label", [] { return std::make_shared<Label>(); });
    pool.registerLayout("MissingCell", "Missing");
    struct Case {
        const char* identifier;
        const char* logged;
    };
    for (const Case& c : {Case{"Unknown", "no cell registered for the identifier 'Unknown'"},
                          Case{"Label", "'Label' is not of the list's cell class"},
                          Case{"Missing", "registration of 'Missing' made no cell"}}) {
        SCOPED_TRACE(c.identifier);
        // A new capture for each case, so a line logged for an earlier identifier cannot satisfy
        // this check.
        uitest::LogCapture log;
        auto cell = pool.dequeueOrMake(c.identifier);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->className(), TypeParam().className());
        // Even the fallback cell carries the requested identifier, so it can be enqueued and found
        // again like any other.
        EXPECT_EQ(cell->reuseIdentifier(), c.identifier);
        EXPECT_TRUE(log.contains(c.logged));
    }
    // The loop did make a cell for "Unknown", but it was handed out and never enqueued, so the
    // pool holds none.
    EXPECT_EQ(pool.dequeue("Unknown"), nullptr) << "dequeue alone never makes a cell";
}

TYPED_TEST(ReusePoolTest, ACellWithoutAnIdentifierIsNotKept) {
    auto& pool = this->pool;
    auto list = std::make_shared<View>();
    auto cell = std::make_shared<TypeParam>();
    list->addSubview(cell);
    // The cell is taken off its superview all the same, although the pool does not keep it.
    pool.enqueue(cell);
    EXPECT_EQ(cell->superview(), nullptr);
    EXPECT_EQ(pool.dequeue(""), nullptr);
}

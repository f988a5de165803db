#include <gtest/gtest.h>

#include "qv/QVTableView.h"

namespace {

// Rows per section; counts how often a cell was asked for; reuses through dequeueCell.
class Source : public QVTableViewDelegate {
  public:
    explicit Source(std::vector<int> rows, bool headers = false)
        : rows_(std::move(rows)), headers_(headers) {}
    std::optional<int> numberOfSectionInTableView(QVTableView&) override {
        return int(rows_.size());
    }
    std::optional<int> numberOfRowsForSection(QVTableView&, int s) override {
        return rows_[std::size_t(s)];
    }
    std::shared_ptr<ui::View> headerViewForSection(QVTableView&, int) override {
        if (!headers_) return nullptr;
        return std::make_shared<ui::View>(gfx::Rect{7, 7, 30, 20});
    }
    std::shared_ptr<QVTableViewCell> cellViewForIndexPath(QVTableView& table,
                                                          const ui::IndexPath&) override {
        ++asked;
        auto cell = table.dequeueCell();
        if (cell) handedOut.push_back(cell);
        return cell ? cell : std::make_shared<QVTableViewCell>();
    }
    int asked = 0;
    std::vector<std::shared_ptr<QVTableViewCell>> handedOut;

  private:
    std::vector<int> rows_;
    bool headers_;
};

// Answers only the required message.
class Bare : public QVTableViewDelegate {
  public:
    std::shared_ptr<QVTableViewCell> cellViewForIndexPath(QVTableView&,
                                                          const ui::IndexPath&) override {
        ++asked;
        return std::make_shared<QVTableViewCell>();
    }
    int asked = 0;
};

TEST(QVTableViewTest, GeometryOfListsAndStrips) {
    struct Case {
        const char* name;
        int orientation;
        std::vector<int> rows;
        gfx::Size content;
        ui::IndexPath probe;
        gfx::Rect frame;
    };
    const Case cases[] = {
        {"vertical, 10 rows", 0, {10}, {200, 850}, {0, 3}, {0, 290, 200, 80}},
        {"vertical, 2 and 3 rows", 0, {2, 3}, {200, 500}, {1, 0}, {0, 260, 200, 80}},
        {"horizontal, 5 rows: row 3", 1, {5}, {600, 210}, {0, 3}, {200, 130, 200, 80}},
        {"horizontal, 5 rows: row 4", 1, {5}, {600, 210}, {0, 4}, {400, 50, 200, 80}},
        {"horizontal, 3 and 4 rows", 1, {3, 4}, {800, 210}, {1, 0}, {400, 50, 200, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<QVTableView>(gfx::Rect{0, 0, 200, 300});
        auto source = std::make_shared<Source>(c.rows, true);
        table->setOrientation(c.orientation);
        table->setTableViewDelegate(source);
        table->reloadData();
        EXPECT_EQ(table->contentSize(), c.content);
        EXPECT_EQ(table->frameForCellWithIndexPath(c.probe), c.frame);
        ASSERT_EQ(table->headers().size(), c.rows.size());
        float second = c.rows.size() > 1 ? table->sections()[1].sectionOffset : 0;
        gfx::Point origin = table->headers().back()->frame().origin;
        EXPECT_EQ(c.orientation == 1 ? origin.x : origin.y, second);
    }
}

TEST(QVTableViewTest, OnlyTheRequiredAnswerGivesOneEmptySection) {
    auto table = std::make_shared<QVTableView>(gfx::Rect{0, 0, 200, 300});
    auto bare = std::make_shared<Bare>();
    table->setTableViewDelegate(bare);
    table->reloadData();
    EXPECT_EQ(table->contentSize(), (gfx::Size{200, 50}));
    EXPECT_EQ(bare->asked, 0);
    // Before any reload and without sections an update places nothing.
    auto fresh = std::make_shared<QVTableView>(gfx::Rect{0, 0, 200, 300});
    fresh->setTableViewDelegate(bare);
    fresh->updateVisibleCells();
    EXPECT_TRUE(fresh->allCells().empty());
}

TEST(QVTableViewTest, PlacesTheVisibleRunAndStopsAtTheFirstCellOutside) {
    struct Case {
        const char* name;
        int orientation;
        gfx::Rect bounds;
        std::vector<ui::IndexPath> placed;
    };
    const Case cases[] = {
        // Rows at 50, 130, 210; the frame of row 2 only touches y 210: not visible, ends the walk.
        {"vertical, touching edge", 0, {0, 0, 200, 210}, {{0, 0}, {0, 1}, {0, 2}}},
        // Taller than the header, not taller than header + row: top cell, then the one below.
        {"horizontal, one row tall", 1, {0, 0, 600, 100}, {{0, 0}, {0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<QVTableView>(c.bounds);
        auto source = std::make_shared<Source>(std::vector<int>{6});
        table->setOrientation(c.orientation);
        table->setTableViewDelegate(source);
        table->reloadData();
        std::vector<ui::IndexPath> placed;
        for (const auto& cell : table->allCells()) placed.push_back(*cell->indexPath());
        EXPECT_EQ(placed, c.placed);
    }
}

TEST(QVTableViewTest, ScrolledOutCellsAreReusedInFirstGotOrderAndNeverTwiceInOneUpdate) {
    auto table = std::make_shared<QVTableView>(gfx::Rect{0, 0, 200, 300});
    auto source = std::make_shared<Source>(std::vector<int>{40});
    table->setTableViewDelegate(source);
    table->reloadData();
    auto first = table->allCells();
    ASSERT_EQ(first.size(), 5u);  // rows 0-3 visible (50..370), row 4 ends the walk
    // More than a screen down: the cells that went out of view queue up in first-got order.
    table->setContentOffset({0, 1000});
    EXPECT_EQ(table->cellQueue(), first);
    // A queued cell still answers for its old position.
    EXPECT_EQ(table->cellWithIndexPath({0, 0}), first.front());

    // Further down, five new positions take the five queued cells, each once.
    source->handedOut.clear();
    table->setContentOffset({0, 2000});
    EXPECT_EQ(source->handedOut, first);
    for (int r = 24; r <= 28; ++r) {
        SCOPED_TRACE(r);
        auto cell = table->cellWithIndexPath({0, r});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->indexPath(), (ui::IndexPath{0, r}));
    }
    EXPECT_FALSE(table->cellWithIndexPath({0, 0}));  // reused for another position
    EXPECT_EQ(table->dequeueCell(), table->cellQueue().front());
}

TEST(QVTableViewTest, AQueuedCellBackInViewKeepsItsPosition) {
    auto table = std::make_shared<QVTableView>(gfx::Rect{0, 0, 200, 300});
    auto source = std::make_shared<Source>(std::vector<int>{40});
    table->setTableViewDelegate(source);
    table->reloadData();
    table->updateVisibleCells();  // row 4 (the one below the window) is now queued
    ASSERT_EQ(table->cellQueue().size(), 1u);
    auto below = table->cellQueue().front();
    // Down by one row: row 4 is visible again, row 5 needs a cell of its own.
    table->setContentOffset({0, 80});
    EXPECT_EQ(table->cellWithIndexPath({0, 4}), below);
    auto next = table->cellWithIndexPath({0, 5});
    ASSERT_TRUE(next);
    EXPECT_NE(next, below);
    EXPECT_EQ(next->frame(), table->frameForCellWithIndexPath({0, 5}));
    EXPECT_EQ(below->frame(), table->frameForCellWithIndexPath({0, 4}));
}

}  // namespace

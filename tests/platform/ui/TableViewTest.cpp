/*
 * Checks a table view against a source of a thousand numbered rows: which cells exist, how taps
 * select, how batched updates animate, and where scrolling ends. The fixture gives one shared
 * object to the table as both source and delegate and reloads, so its tests begin with rows 0 to 9
 * showing. Tests then edit the strings and tell the table separately; the two have to agree when
 * an update ends, or the table reloads.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"

using namespace ui;

namespace {

class Rows : public TableViewDataSource, public TableViewDelegate {
  public:
    explicit Rows(int n) {
        for (int i = 0; i < n; ++i) rows.push_back("Row " + std::to_string(i));
    }
    int numberOfRowsInSection(TableView&, int) override { return int(rows.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                         const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell", ip);
        cell->textLabel()->setText(rows[std::size_t(ip.row)]);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        selected.push_back(ip.row);
    }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        if (ip.row == 3) return std::nullopt;  // row 3 cannot be chosen
        return ip;
    }
    // The string goes first and the table hears of it second, because the table compares the
    // source's new count with the rows it was told about.
    void commitEditingStyle(TableView& t, TableViewEditingStyle, const IndexPath& ip) override {
        rows.erase(rows.begin() + ip.row);
        t.deleteRowsAtIndexPaths({ip}, TableViewRowAnimation::Fade);
    }
    std::vector<std::string> rows;
    std::vector<int> selected;
};

class Table : public ::testing::Test {
  protected:
    void SetUp() override {
        table = std::make_shared<TableView>(gfx::Rect{0, 0, 320, 440});
        // Registered before the first reload: the source dequeues by this identifier and uses the
        // cell at once.
        table->registerClass("Cell", [] { return std::make_shared<TableViewCell>(); });
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->reloadData();
    }
    std::vector<int> visibleRows() {
        std::vector<int> out;
        for (auto& ip : table->indexPathsForVisibleRows()) out.push_back(ip.row);
        return out;
    }
    std::shared_ptr<Rows> rows = std::make_shared<Rows>(1000);
    std::shared_ptr<TableView> table;
};

// Half-open, so range(0, 10) is 0 to 9, ten rows.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

}  // namespace

TEST_F(Table, MakesCellsOnlyForVisibleRowsAndReusesThem) {
    EXPECT_EQ(visibleRows(), range(0, 10));  // 440 / 44
    EXPECT_EQ(table->createdCellCount(), 10);
    EXPECT_EQ(table->contentSize().height, 44000);

    TestDriver driver(table);
    // A hundred drags of 220 points make 22000, and 22000 / 44 puts row 500 at the top.
    for (int i = 0; i < 100; ++i) driver.scroll(table, {0, 220});
    EXPECT_EQ(table->contentOffset().y, 22000);
    EXPECT_EQ(visibleRows(), range(500, 510));
    EXPECT_LE(table->createdCellCount(), 16);  // visible plus a few in the reuse pool
    EXPECT_TRUE(driver.shows("Row 505"));
    EXPECT_FALSE(driver.shows("Row 5"));

    table->setContentOffset({0, 22022});  // half rows at both ends
    // 22022 / 44 is 500.5 and (22022 + 440) / 44 is 510.5, so eleven rows show, the first and last
    // by half.
    EXPECT_EQ(visibleRows(), range(500, 511));
    table->setContentOffset({0, 1e9});
    table->layoutIfNeeded();
    EXPECT_EQ(table->contentOffset().y, 44000 - 440) << "clamped to the end by the drag only";
}

TEST_F(Table, TapSelectsThroughTheDelegate) {
    TestDriver driver(table);
    EXPECT_TRUE(driver.tap("Row 2"));
    // The tap lands, but the delegate answers nullopt for row 3, so nothing is reported and row 2
    // stays selected.
    EXPECT_TRUE(driver.tap("Row 3"));
    EXPECT_EQ(rows->selected, (std::vector<int>{2}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_TRUE(driver.tap("Row 4"));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    auto cell = table->cellForRowAtIndexPath({0, 4});
    EXPECT_EQ(table->indexPathForCell(cell), (IndexPath{0, 4}));
}

TEST_F(Table, BatchedDeleteAndInsertAnimate) {
    auto row0 = table->cellForRowAtIndexPath({0, 0});
    auto row1 = table->cellForRowAtIndexPath({0, 1});
    rows->rows.erase(rows->rows.begin());
    // Index 4 counts in the list after the removal: Row 1, Row 2, Row 3, Row 4, New. Deletions are
    // named by old positions and insertions by new ones, and the total stays 1000.
    rows->rows.insert(rows->rows.begin() + 4, "New");
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({{0, 4}}, TableViewRowAnimation::Fade);
    table->endUpdates();

    EXPECT_TRUE(table->isAnimatingUpdates());
    EXPECT_EQ(table->disappearingCellCount(), 1u);
    EXPECT_EQ(row0->superview(), table) << "the deleted row fades out where it was";
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), row1) << "the next row moved up, same cell";
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4})->textLabel()->text(), "New");
    EXPECT_EQ(visibleRows(), range(0, 10));

    // Moving the clock by the whole duration ends the fade, and with it the faded cell leaves the
    // table.
    base::RunLoop::main().advance(TableView::kUpdateAnimationDuration);
    EXPECT_FALSE(table->isAnimatingUpdates());
    EXPECT_EQ(table->disappearingCellCount(), 0u);
    EXPECT_EQ(row0->superview(), nullptr);
}

TEST_F(Table, InconsistentUpdateFallsBackToReload) {
    uitest::LogCapture log;
    // One row is reported gone while the source still counts 1000, so the table logs the mismatch
    // and shows what the source has.
    table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);  // data unchanged
    EXPECT_TRUE(log.contains("invalid table update"));
    table->deleteRowsAtIndexPaths({{0, 5000}}, TableViewRowAnimation::Fade);
    EXPECT_EQ(visibleRows(), range(0, 10));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1000);
    EXPECT_TRUE(table->rectForRowAtIndexPath({3, 0}).isNull());
    EXPECT_EQ(table->cellForRowAtIndexPath({0, -1}), nullptr);
}

TEST_F(Table, DeletingThroughEditingAndScrollingToARow) {
    EXPECT_TRUE(table->commitDeleteRow({0, 1}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 999);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "Row 2");
    table->scrollToRowAtIndexPath({0, 900}, TableViewScrollPosition::Top, false);
    EXPECT_EQ(visibleRows().front(), 900);
    // Row 998 begins at 43912, but 999 rows end at 43956 and the offset stops at 43956 - 440 =
    // 43516, which leaves the row at the bottom.
    table->scrollToRowAtIndexPath({0, 998}, TableViewScrollPosition::Top, false);
    EXPECT_EQ(visibleRows().back(), 998) << "the last row cannot go past the end";
}

TEST(TableCells, FromALayoutFileTemplate) {
    uitest::TestBundle bundle;
    bundle.layout("List", R"({"class": "TableView", "frame": [0, 0, 320, 200], "rowHeight": 50,
        "cells": [{"class": "TableViewCell", "reuseIdentifier": "Workout", "frame": [0, 0, 320, 50],
                   "subviews": [{"class": "Label", "outlet": "name", "frame": [10, 0, 300, 50]}]}]})");
    auto loaded = LayoutLoader::load("List", nullptr);
    ASSERT_TRUE(loaded) << loaded.error().localizedDescription();
    auto table = std::dynamic_pointer_cast<TableView>(*loaded);
    ASSERT_TRUE(table);
    struct Source : TableViewDataSource {
        int numberOfRowsInSection(TableView&, int) override { return 3; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                             const IndexPath& ip) override {
            auto cell = t.dequeueReusableCellWithIdentifier("Workout", ip);
            for (auto& v : cell->subviews()) {
                // The label is found by its outlet name, as the cell was built from the template
                // and the source holds no pointer to it.
                if (auto l = std::dynamic_pointer_cast<Label>(v); l && l->outletName() == "name") {
                    l->setText("Workout " + std::to_string(ip.row));
                }
            }
            return cell;
        }
    };
    auto source = std::make_shared<Source>();
    table->setDataSource(source);
    TestDriver driver(table);
    EXPECT_TRUE(driver.shows("Workout 2"));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->reuseIdentifier(), "Workout");
}

// A list above a control ends on a whole row: the height is cut back to the top of the row it
// would cut, from its top and with a header or an inset above the rows.
TEST_F(Table, HeightEndingOnWholeRow) {
    struct Case {
        const char* name;
        int rows;
        double header;
        double insetTop;
        double height;
        double expected;
    };
    // With rows of 44 points: 460 holds ten, so 440; below the header 244.5 points hold five, so
    // 135.5 + 220 = 355.5; below the inset 80 hold one, so 20 + 44 = 64. Three rows end at 132,
    // well inside 460, and a height of 30 holds no whole row, so both come back unchanged.
    const Case cases[] = {
        {"a row ends there", 1000, 0, 0, 440, 440},
        {"cuts the eleventh row", 1000, 0, 0, 460, 440},
        {"below a header", 1000, 135.5, 0, 380, 355.5},
        {"below an inset", 1000, 0, 20, 100, 64},
        {"all rows fit", 3, 0, 0, 460, 460},
        {"a first row taller than the height", 1000, 0, 0, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so growing back from 3 to 1000 leaves empty strings; the
        // count is what matters here.
        rows->rows.resize(std::size_t(c.rows));
        table->setTableHeaderView(
            c.header > 0 ? std::make_shared<View>(gfx::Rect{0, 0, 320, c.header}) : nullptr);
        table->setContentInset({c.insetTop, 0, 0, 0});
        table->reloadData();
        EXPECT_EQ(table->heightEndingOnWholeRow(c.height), c.expected);
    }
}

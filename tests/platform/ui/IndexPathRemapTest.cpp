/*
 * Checks how a batch of deletes, inserts and moves carries old index paths to new ones. Each case
 * in the list runs the parameterised test once: it either looks for a part of an error text or
 * compares the returned map with expected pairs and with old paths that must be absent. A separate
 * test applies such a map to a set of selected paths.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "platform/ui/IndexPathRemap.h"

using namespace ui;

namespace {

// The cases below fill these fields by position, so the order here and there must match. Deletes
// and move sources are paths in the old layout, inserts and move targets are paths in the new one.
struct RemapCase {
    const char* name;
    std::vector<int> oldCounts;
    std::vector<IndexPath> deletes, inserts;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    std::vector<int> newCounts;
    std::map<IndexPath, IndexPath> expected;  // only the paths checked
    std::vector<IndexPath> gone;              // old paths with no place afterwards
    const char* error;                        // a part of the error, or null when it fits
};

class IndexPathRemapTest : public ::testing::TestWithParam<RemapCase> {};

TEST_P(IndexPathRemapTest, MapsOldPathsOrRejects) {
    const auto& c = GetParam();
    std::string error;
    // The callback indexes newCounts without a bounds check, so a case needs an entry for each
    // section the remap asks about.
    auto got = remapIndexPaths(
        c.oldCounts, c.deletes, c.inserts, c.moves,
        [&](int s) { return c.newCounts[std::size_t(s)]; }, "row", error);
    if (c.error) {
        EXPECT_FALSE(got);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    // The map is dereferenced below, so a refused batch has to end the test here.
    ASSERT_TRUE(got) << error;
    for (const auto& [from, to] : c.expected) {
        auto it = got->find(from);
        ASSERT_NE(it, got->end()) << from.description();
        EXPECT_EQ(it->second, to) << from.description();
    }
    for (const auto& ip : c.gone) EXPECT_EQ(got->count(ip), 0u) << ip.description();
}

// In the delete case four rows lose row 1, so old rows 2 and 3 land on 1 and 2. In the last case
// two rows and one insert make 3 while the callback reports 2, and the message must hold both
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Batches, IndexPathRemapTest,
    ::testing::Values(
        RemapCase{
            "nothing", {3}, {}, {}, {}, {3}, {{{0, 0}, {0, 0}}, {{0, 2}, {0, 2}}}, {}, nullptr},
        RemapCase{"delete shifts the rest up",
                  {4},
                  {{0, 1}},
                  {},
                  {},
                  {3},
                  {{{0, 0}, {0, 0}}, {{0, 2}, {0, 1}}, {{0, 3}, {0, 2}}},
                  {{0, 1}},
                  nullptr},
        RemapCase{"insert shifts the rest down",
                  {2},
                  {},
                  {{0, 0}},
                  {},
                  {3},
                  {{{0, 0}, {0, 1}}, {{0, 1}, {0, 2}}},
                  {},
                  nullptr},
        RemapCase{"delete and insert at the same place",
                  {3},
                  {{0, 1}},
                  {{0, 1}},
                  {},
                  {3},
                  {{{0, 0}, {0, 0}}, {{0, 2}, {0, 2}}},
                  {{0, 1}},
                  nullptr},
        RemapCase{"move across sections",
                  {2, 1},
                  {},
                  {},
                  {{{0, 0}, {1, 1}}},
                  {1, 2},
                  {{{0, 0}, {1, 1}}, {{0, 1}, {0, 0}}, {{1, 0}, {1, 0}}},
                  {},
                  nullptr},
        RemapCase{"deleting past the end", {2}, {{0, 2}}, {}, {}, {1}, {}, {}, "deleting a row"},
        RemapCase{
            "deleting in a missing section", {2}, {{1, 0}}, {}, {}, {2}, {}, {}, "does not exist"},
        RemapCase{"inserting past the end", {2}, {}, {{0, 3}}, {}, {3}, {}, {}, "out of range"},
        RemapCase{"counts that do not add up",
                  {2},
                  {},
                  {{0, 0}},
                  {},
                  {2},
                  {},
                  {},
                  "section 0 has 2 rows, the updates make 3"}),
    [](const auto& info) {
        std::string n = info.param.name;
        // gtest takes letters, digits and underscores in these names, so "move across sections"
        // becomes move_across_sections. Two names must still differ after the replacement.
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(IndexPathRemap, SelectionFollowsAndDropsDeleted) {
    // Old row 1 has no entry, so it drops out of the selection.
    std::map<IndexPath, IndexPath> oldToNew{{{0, 0}, {0, 1}}, {{0, 2}, {0, 0}}};
    EXPECT_EQ(remapIndexPathSet({{0, 0}, {0, 1}, {0, 2}}, oldToNew),
              (std::set<IndexPath>{{0, 0}, {0, 1}}));
}

}  // namespace

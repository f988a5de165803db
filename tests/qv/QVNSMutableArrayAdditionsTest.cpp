/*
 * Checks sorting an array of dictionaries by a key path, with nested, absent and equal keys, and
 * that copying a base::Value yields an independent tree.
 */
#include <gtest/gtest.h>

#include "qv/QVNSMutableArrayAdditions.h"

namespace {

// Puts the rank one level down, so that "info.rank" has to be followed through two dictionaries.
base::Value item(const char* name, base::Value rank) {
    return base::Dictionary{{"name", name}, {"info", base::Dictionary{{"rank", std::move(rank)}}}};
}

std::vector<std::string> names(const base::Array& array) {
    std::vector<std::string> out;
    for (const auto& v : array) out.push_back(v["name"].stringValue());
    return out;
}

TEST(QVNSMutableArrayAdditionsTest, SortsByKeyPath) {
    // The starting order b, A, c, a is sorted by none of the keys, and "a" has a null rank. By
    // bytes "A" (65) precedes "a" (97); without case the two are equal and keep their source
    // order.
    const base::Array source{item("b", 2), item("A", 10), item("c", 2.5), item("a", base::Value())};
    struct Case {
        const char* what;
        const char* keyPath;
        bool ascending;
        bool caseInsensitive;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"numbers through a nested key, absent first",
         "info.rank",
         true,
         false,
         {"a", "b", "c", "A"}},
        {"descending", "info.rank", false, false, {"A", "c", "b", "a"}},
        {"strings by bytes", "name", true, false, {"A", "a", "b", "c"}},
        {"strings without case keep their order when equal",
         "name",
         true,
         true,
         {"A", "a", "b", "c"}},
        {"a missing key leaves the order", "nothing", true, false, {"b", "A", "c", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sorting works in place, so each case gets its own copy.
        base::Array array = source;
        QVNSMutableArrayAdditions::sortByKeyPath(array, c.keyPath, c.ascending, c.caseInsensitive);
        EXPECT_EQ(names(array), c.expected);
    }
}

TEST(QVNSMutableArrayAdditionsTest, CopiesAreDeep) {
    base::Value source = base::Array{base::Dictionary{{"list", base::Array{1, 2}}}};
    base::Value copy = source;
    base::Value& inner = copy.getArray()->at(0);
    // Changes a list two levels down in the copy; a shared inner list would make the source grow
    // to three as well.
    inner["list"].getArray()->push_back(3);
    EXPECT_EQ(source.getArray()->at(0)["list"].getArray()->size(), 2u);
    EXPECT_EQ(inner["list"].getArray()->size(), 3u);
}

}  // namespace

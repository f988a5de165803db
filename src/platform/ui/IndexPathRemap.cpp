/*
 * Works out where old index paths land after a batch of updates, by replaying the batch on lists
 * that remember each element's old path. Removals come first, then additions in ascending order,
 * then a check against the data source's counts; a failure at any stage sets `error` and returns
 * nothing. The number of sections stays that of `oldCounts`.
 */
#include "platform/ui/IndexPathRemap.h"

#include <algorithm>

namespace ui {

std::optional<std::map<IndexPath, IndexPath>> remapIndexPaths(
    const std::vector<int>& oldCounts, const std::vector<IndexPath>& deletes,
    const std::vector<IndexPath>& inserts,
    const std::vector<std::pair<IndexPath, IndexPath>>& moves,
    const std::function<int(int)>& newCount, const std::string& noun, std::string& error) {
    // A set, so a path both deleted and moved from is taken out once.
    std::set<IndexPath> removed(deletes.begin(), deletes.end());
    for (const auto& [from, to] : moves) removed.insert(from);
    for (const auto& ip : removed) {
        if (ip.section < 0 || ip.section >= int(oldCounts.size()) || ip.row < 0 ||
            ip.row >= oldCounts[std::size_t(ip.section)]) {
            error = "deleting " + std::string(noun == "item" ? "an " : "a ") + noun +
                    " that does not exist: " + ip.description();
            return std::nullopt;
        }
    }
    // For each new section, the old index path each new element comes from (none for an insert).
    std::vector<std::vector<std::optional<IndexPath>>> sources(oldCounts.size());
    for (std::size_t s = 0; s < oldCounts.size(); ++s) {
        for (int r = 0; r < oldCounts[s]; ++r) {
            IndexPath ip{int(s), r};
            if (!removed.count(ip)) sources[s].push_back(ip);
        }
    }
    std::vector<std::pair<IndexPath, std::optional<IndexPath>>> added;
    for (const auto& ip : inserts) added.emplace_back(ip, std::nullopt);
    for (const auto& [from, to] : moves) added.emplace_back(to, from);
    // Ascending order lets each position count the additions before it. With two rows left,
    // inserts at 3 and 2 work because 2 goes in first.
    std::sort(added.begin(), added.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [ip, source] : added) {
        // A row equal to the current size is allowed and appends.
        if (ip.section < 0 || ip.section >= int(sources.size()) || ip.row < 0 ||
            ip.row > int(sources[std::size_t(ip.section)].size())) {
            error = "inserting " + std::string(noun == "item" ? "an " : "a ") + noun +
                    " out of range: " + ip.description();
            return std::nullopt;
        }
        auto& list = sources[std::size_t(ip.section)];
        list.insert(list.begin() + ip.row, source);
    }
    for (std::size_t s = 0; s < sources.size(); ++s) {
        // A negative count from the data source is treated as 0.
        int now = std::max(0, newCount(int(s)));
        if (now != int(sources[s].size())) {
            error = "section " + std::to_string(s) + " has " + std::to_string(now) + " " + noun +
                    "s, the updates make " + std::to_string(sources[s].size());
            return std::nullopt;
        }
    }
    std::map<IndexPath, IndexPath> oldToNew;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        for (std::size_t r = 0; r < sources[s].size(); ++r) {
            // With three rows, deleting [0, 1] and inserting [0, 0] leaves the sources none, [0,
            // 0], [0, 2], so [0, 0] maps to [0, 1] and [0, 2] stays. Inserted elements have no old
            // path and get no entry.
            if (sources[s][r]) oldToNew[*sources[s][r]] = IndexPath{int(s), int(r)};
        }
    }
    return oldToNew;
}

std::set<IndexPath> remapIndexPathSet(const std::set<IndexPath>& paths,
                                      const std::map<IndexPath, IndexPath>& oldToNew) {
    std::set<IndexPath> out;
    for (const auto& ip : paths) {
        if (auto it = oldToNew.find(ip); it != oldToNew.end()) out.insert(it->second);
    }
    return out;
}

}  // namespace ui

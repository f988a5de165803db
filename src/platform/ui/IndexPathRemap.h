#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace ui {

// Where every surviving old index path lands after a batch of deletes, inserts and moves,
// as tables and collections apply them: deletes (and move sources) come out of the old
// counts, then inserts (and move targets) go in in index-path order. `newCount(section)` is
// the data source's count afterwards; `noun` ("row", "item") names the elements in `error`.
// Empty, with `error` set, when the batch does not fit the counts.
std::optional<std::map<IndexPath, IndexPath>> remapIndexPaths(
    const std::vector<int>& oldCounts, const std::vector<IndexPath>& deletes,
    const std::vector<IndexPath>& inserts,
    const std::vector<std::pair<IndexPath, IndexPath>>& moves,
    const std::function<int(int)>& newCount, const std::string& noun, std::string& error);

// The set with each member moved to where `oldToNew` puts it; members it drops are gone.
std::set<IndexPath> remapIndexPathSet(const std::set<IndexPath>& paths,
                                      const std::map<IndexPath, IndexPath>& oldToNew);

// Lookups over the index-path-to-cell map of the cells on screen.
template <class Cell>
std::vector<std::shared_ptr<Cell>> cellsOf(
    const std::map<IndexPath, std::shared_ptr<Cell>>& visible) {
    std::vector<std::shared_ptr<Cell>> out;
    for (const auto& [ip, cell] : visible) out.push_back(cell);
    return out;
}

template <class Cell>
std::vector<IndexPath> indexPathsOf(const std::map<IndexPath, std::shared_ptr<Cell>>& visible) {
    std::vector<IndexPath> out;
    for (const auto& [ip, cell] : visible) out.push_back(ip);
    return out;
}

template <class Cell>
std::shared_ptr<Cell> cellAt(const std::map<IndexPath, std::shared_ptr<Cell>>& visible,
                             const IndexPath& ip) {
    auto it = visible.find(ip);
    return it == visible.end() ? nullptr : it->second;
}

template <class Cell>
std::optional<IndexPath> indexPathOfCell(const std::map<IndexPath, std::shared_ptr<Cell>>& visible,
                                         const std::shared_ptr<Cell>& cell) {
    for (const auto& [ip, c] : visible) {
        if (c == cell) return ip;
    }
    return std::nullopt;
}

}  // namespace ui

/*
 * Names one element by section and row, with an order usable for sorting and map keys.
 */
#pragma once

#include <compare>
#include <string>

namespace ui {

// A row (or item) in a section.
struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return {section, row}; }
    static IndexPath forItem(int item, int section) { return {section, item}; }
    int item() const { return row; }

    // Compares in field order, section before row: [0, 9] sorts before [1, 0].
    auto operator<=>(const IndexPath&) const = default;
    std::string description() const {
        return std::string("[").append(std::to_string(section)) + ", " + std::to_string(row) + "]";
    }
};

}  // namespace ui

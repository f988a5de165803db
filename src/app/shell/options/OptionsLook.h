#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Color.h"

namespace ui {
class TableViewCell;
class View;
}  // namespace ui

// What the options, language and measure-system rows share: the cell from its layout file, the
// separator along the bottom of a row, and the selected background.
class OptionsLook {
  public:
    static constexpr const char* kSeparatorColor = "#e9e9ec";

    // The first object of the layout file, when it is a cell.
    static std::shared_ptr<ui::TableViewCell> loadCell(const std::string& layoutName);
    // A line from `left` to the right edge along the bottom: 0.5 point high on a 2x screen,
    // 1 point otherwise.
    static void addSeparator(ui::TableViewCell& cell, double left);
};

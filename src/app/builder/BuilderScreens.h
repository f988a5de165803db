#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/ui/LayoutLoader.h"

class RealtimeTimedLesson;
namespace ui {
class NavigationController;
class TableViewCell;
}  // namespace ui

// A row of a builder screen from its layout file; a plain row when the file is missing.
template <class Cell>
std::shared_ptr<Cell> loadBuilderCell(const std::string& layout) {
    Cell::registerClass();
    auto loaded = ui::LayoutLoader::load(layout, nullptr);
    if (!loaded) {
        LOG_ERROR("builder: cannot load {}: {}", layout, loaded.error().description());
        return std::make_shared<Cell>();
    }
    auto cell = std::dynamic_pointer_cast<Cell>(loaded.value());
    return cell ? cell : std::make_shared<Cell>();
}

// A builder row shows this colour ("#rrggbb") behind its content while selected or pressed.
void setSelectedBackgroundColor(ui::TableViewCell& cell, const char* hex);

// The player over built steps (tempo 2, no light-mode change, no delegate), pushed on the stack;
// a workout the player refuses shows the refusal instead.
void pushBuiltWorkoutPlayer(const std::shared_ptr<ui::NavigationController>& stack,
                            const std::vector<RealtimeTimedLesson>& lessons);

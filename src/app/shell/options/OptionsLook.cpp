/*
 * Builds the parts the option rows share. Callers load a cell and then add the separator, and
 * where wanted the background, once when the cell is made, so reuse doesn't pile up lines.
 */
#include "app/shell/options/OptionsLook.h"

#include "app/look/UIColorCustomColor.h"
#include "platform/base/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// Both failures, a layout that won't load and a first object that isn't a cell, give a plain cell;
// callers check the type before styling it.
std::shared_ptr<ui::TableViewCell> OptionsLook::loadCell(const std::string& layoutName) {
    auto loaded = ui::LayoutLoader::load(layoutName, nullptr);
    if (!loaded) {
        LOG_ERROR("options: cannot load {}: {}", layoutName, loaded.error().description());
        return std::make_shared<ui::TableViewCell>();
    }
    auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(loaded.value());
    return cell ? cell : std::make_shared<ui::TableViewCell>();
}

void OptionsLook::addSelectedBackground(ui::TableViewCell& cell) {
    auto background = std::make_shared<ui::View>();
    background->setBackgroundColor(UIColorCustomColor::colorWithHex(kSeparatorColor));
    cell.setSelectedBackgroundView(background);
}

void OptionsLook::addSeparator(ui::TableViewCell& cell, double left) {
    const auto size = cell.contentView()->bounds().size;
    const double height = ui::Device::current().scale() == 2 ? 0.5 : 1;
    // In a 320 by 60 row with left 15 on a 2x screen this is x 15, y 59.5, width 305, height 0.5.
    auto line = std::make_shared<ui::View>(
        gfx::Rect{left, size.height - height, size.width - left, height});
    line->setBackgroundColor(UIColorCustomColor::colorWithHex(kSeparatorColor));
    // Keeps the line at the bottom and both side margins fixed when the row is resized after
    // loading.
    line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                              ui::Autoresizing::FlexibleTopMargin);
    cell.contentView()->addSubview(line);
}

/*
 * Places tab buttons from left to right, each sized by its normal background image or by the
 * default size.
 */
#include "qv/QVTabBar.h"

#include "platform/gfx/Image.h"

std::shared_ptr<QVTabBar> QVTabBar::create(std::vector<std::shared_ptr<QVTabBarItem>> items) {
    auto bar = std::make_shared<QVTabBar>();
    double x = 0;
    for (const auto& item : items) {
        auto image = item->backgroundImageForState(ui::ControlState::Normal);
        gfx::Size size = image ? image->size() : gfx::Size{kDefaultItemWidth, kDefaultItemHeight};
        item->setFrame({x, 0, size.width, size.height});
        item->setAdjustsImageWhenHighlighted(false);
        bar->addSubview(item);
        // Images 80 and 50 wide start at 0 and 80.
        x += size.width;
    }
    bar->items_ = std::move(items);
    return bar;
}

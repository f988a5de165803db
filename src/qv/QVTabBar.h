#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// A tab button: its normal background image gives its size, selected marks the current tab.
class QVTabBarItem : public ui::Button {
  public:
    static std::shared_ptr<QVTabBarItem> create() { return std::make_shared<QVTabBarItem>(); }
    std::string className() const override { return "QVTabBarItem"; }
};

// The bar of tab buttons, side by side from the left.
class QVTabBar : public ui::View {
  public:
    static constexpr double kDefaultItemWidth = 60;
    static constexpr double kDefaultItemHeight = 44;

    // A bar of zero frame with the buttons laid out (60 × 44 for a button without a background).
    static std::shared_ptr<QVTabBar> create(std::vector<std::shared_ptr<QVTabBarItem>> items);
    std::string className() const override { return "QVTabBar"; }
    const std::vector<std::shared_ptr<QVTabBarItem>>& items() const { return items_; }

  private:
    std::vector<std::shared_ptr<QVTabBarItem>> items_;
};

#include "app/shell/menu/LeftViewController_iPhone.h"

#include "platform/ui/Device.h"

LeftViewController_iPhone::LeftViewController_iPhone(const std::string& nibName)
    : LeftMenuViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

std::shared_ptr<LeftViewController_iPhone> LeftViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<LeftViewController_iPhone>(nibName);
}

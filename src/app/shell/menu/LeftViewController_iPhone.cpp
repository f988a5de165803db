#include "app/shell/menu/LeftViewController_iPhone.h"

#include "platform/ui/Device.h"

LeftViewController_iPhone::LeftViewController_iPhone(const std::string& nibName)
    : LeftMenuViewController(nibName + (ui::Device::current().isTallPhone() ? "_5" : "_4")) {}

std::shared_ptr<LeftViewController_iPhone> LeftViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<LeftViewController_iPhone>(nibName);
}

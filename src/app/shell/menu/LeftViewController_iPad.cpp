#include "app/shell/menu/LeftViewController_iPad.h"

LeftViewController_iPad::LeftViewController_iPad(const std::string& nibName)
    : LeftMenuViewController(nibName) {}

std::shared_ptr<LeftViewController_iPad> LeftViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<LeftViewController_iPad>(nibName);
}

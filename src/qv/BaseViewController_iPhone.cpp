/*
 * Puts a shared background image behind a phone screen's content and keeps it upright. The base
 * class must have made the view first, since loadView uses it unchecked.
 */
#include "qv/BaseViewController_iPhone.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "qv/CBTrackerUtils.h"

void BaseViewController_iPhone::loadView() {
    QVViewController::loadView();
    const auto& root = viewIfLoaded();
    auto background =
        std::make_shared<ui::ImageView>(CBTrackerUtils::getPNGImage(kBackgroundImageName));
    background->setFrame(root->bounds());
    root->addSubview(background);
    // A weak reference: the view tree owns the image view, so backGroundView() gives null once
    // that is gone.
    backGround_ = background;
}

bool BaseViewController_iPhone::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
    return orientation == ui::InterfaceOrientation::Portrait;
}

void BaseViewController_iPhone::addRightSmallRoundedButtonWithTitle(const std::string& title) {
    navigationItem()->setRightBarButtonItem(nullptr);
    navigationItem()->setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>(title, ui::BarButtonItem::Style::Bordered, nullptr));
}

#include "app/achievements/DXShareViewController.h"

#include <cmath>

#include "app/core/DXULocalizationManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"

namespace {

// The key's text in the language bundle; the layout's own text stays when there is none.
void setTextForKey(ui::Label& label, const std::string& key) {
    const std::string text = DXULocalizationManager::shared()->localizedStringForKey(key);
    if (!text.empty() && text != key) label.setText(text);
}

}  // namespace

void DXShareViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("titleLabel", titleLabel_);
    binder.outlet("closeButton", closeButton_);
    binder.action("didClose", this, &DXShareViewController::didClose);
}

void DXShareViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (titleLabel_) setTextForKey(*titleLabel_, kTitleKey);
}

// Phone

std::shared_ptr<DXShareViewController_iPhone> DXShareViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<DXShareViewController_iPhone>(nibName);
}

DXShareViewController_iPhone::DXShareViewController_iPhone(const std::string& nibName)
    : DXShareViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

void DXShareViewController_iPhone::didClose() {
    if (auto d = delegate()) d->shareViewControllerDidClose();
}

// Tablet

std::shared_ptr<DXShareViewController_iPad> DXShareViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<DXShareViewController_iPad>(nibName);
}

DXShareViewController_iPad::DXShareViewController_iPad(const std::string& nibName)
    : DXShareViewController(nibName) {}

void DXShareViewController_iPad::didClose() {
    auto host = popupHost_.lock();
    if (!host) host = std::dynamic_pointer_cast<ui::ViewController>(delegate());
    if (!host) return;
    ui::PopupPresenter::dismissPopupViewController(host, ui::PopupAnimation::Fade);
}

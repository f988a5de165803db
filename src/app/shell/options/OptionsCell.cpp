#include "app/shell/options/OptionsCell.h"

#include <mutex>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewRegistry.h"

void OptionsCell::registerClass() {
    static std::once_flag registered;
    std::call_once(registered, [] { ui::ViewRegistry::registerClass<OptionsCell>(kClassName); });
}

void OptionsCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("cellTitle", cellTitle_);
    b.outlet("cellSubTitle", cellSubTitle_);
    b.outlet("cellSwitch", cellSwitch_);
    b.outlet("accsesoryImage", accsesoryImage_);
    b.action("switchValueChanged", [this](const std::shared_ptr<ui::View>& sender) {
        if (onSwitchChanged) onSwitchChanged(std::dynamic_pointer_cast<ui::Switch>(sender));
    });
}

#include "app/shell/options/ChangeLangCell.h"

#include <mutex>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRegistry.h"

void ChangeLangCell::registerClass() {
    static std::once_flag registered;
    std::call_once(registered, [] { ui::ViewRegistry::registerClass<ChangeLangCell>(kClassName); });
}

void ChangeLangCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("cellTitle", cellTitle_);
    b.outlet("cellArrowImage", cellArrowImage_);
}

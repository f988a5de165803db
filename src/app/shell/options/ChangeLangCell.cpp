/*
 * Registers the row class once under the name layout files refer to, and connects the title and
 * check-mark views from the loaded layout.
 */
#include "app/shell/options/ChangeLangCell.h"

#include <mutex>

#include "platform/base/Once.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRegistry.h"

void ChangeLangCell::registerClass() {
    static base::Once registered;
    registered([] { ui::ViewRegistry::registerClass<ChangeLangCell>(kClassName); });
}

void ChangeLangCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("cellTitle", cellTitle_);
    b.outlet("cellArrowImage", cellArrowImage_);
}

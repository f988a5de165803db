#include "app/shell/menu/LeftMenuViewController.h"

#include "platform/ui/View.h"

void LeftMenuViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("backFon", backFon_, false);
}

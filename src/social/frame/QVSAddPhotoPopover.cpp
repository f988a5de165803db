/*
 * Builds a screen-sized table as the popover's view and casts it back, giving null for another
 * view type.
 */
#include "social/frame/QVSAddPhotoPopover.h"

#include "platform/ui/Device.h"
#include "platform/ui/TableView.h"

std::shared_ptr<ui::TableView> QVSAddPhotoPopover::tableView() {
    return std::dynamic_pointer_cast<ui::TableView>(view());
}

void QVSAddPhotoPopover::loadView() {
    setView(std::make_shared<ui::TableView>(ui::Device::current().screenBounds()));
}

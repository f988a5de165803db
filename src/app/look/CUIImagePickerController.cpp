/*
 * Asks the current device on each call, so a tablet refuses both portrait orientations and a phone
 * accepts them.
 */
#include "app/look/CUIImagePickerController.h"

#include "platform/ui/Device.h"

bool CUIImagePickerController::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
    if (!ui::Device::current().isPad()) return true;
    return orientation == ui::InterfaceOrientation::LandscapeLeft ||
           orientation == ui::InterfaceOrientation::LandscapeRight;
}

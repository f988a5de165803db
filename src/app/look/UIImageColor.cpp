/*
 * Makes a solid image, reading the current device's scale on each call.
 */
#include "app/look/UIImageColor.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"

std::shared_ptr<gfx::Image> UIImageColor::imageWithColor(gfx::Color color, gfx::Size size) {
    return gfx::Image::filled(color, size, ui::Device::current().scale());
}

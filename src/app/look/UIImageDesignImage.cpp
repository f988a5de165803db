/*
 * Builds artwork file names from a bare name, so callers pass neither prefix nor extension: "menu"
 * on a tablet is looked up as "iPad_menu.png".
 */
#include "app/look/UIImageDesignImage.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"

std::shared_ptr<gfx::Image> UIImageDesignImage::iPhoneImageNamed(const std::string& name) {
    return gfx::Image::named("iPhone_" + name + ".png");
}

std::shared_ptr<gfx::Image> UIImageDesignImage::iPadImageNamed(const std::string& name) {
    return gfx::Image::named("iPad_" + name + ".png");
}

std::shared_ptr<gfx::Image> UIImageDesignImage::pngImageNamed(const std::string& name) {
    return ui::Device::current().isPad() ? iPadImageNamed(name) : iPhoneImageNamed(name);
}

#include "app/look/UIImageColor.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"

std::shared_ptr<gfx::Image> UIImageColor::imageWithColor(gfx::Color color, gfx::Size size) {
    gfx::Context ctx(size, ui::Device::current().scale(), false);
    ctx.setFillColor(color);
    ctx.fillRect({0, 0, size.width, size.height});
    return ctx.makeImage();
}

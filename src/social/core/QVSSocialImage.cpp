#include "social/core/QVSSocialImage.h"

#include <algorithm>

#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageAdditions.h"
#include "platform/ui/Device.h"

namespace {

int orientationNumber(gfx::Image::Orientation o) {
    return static_cast<int>(o);
}

std::shared_ptr<base::OperationQueue> loadQueue() {
    static auto queue = std::make_shared<base::OperationQueue>();
    return queue;
}

}  // namespace

std::shared_ptr<gfx::Image> QVSSocialImage::collageImageBefore(const gfx::Image& before,
                                                               gfx::Rect beforeCropRect,
                                                               const gfx::Image& after,
                                                               gfx::Rect afterCropRect) {
    const gfx::Size half{302, 612};
    auto first = gfx::RawBitmap::fromImage(before);
    auto second = gfx::RawBitmap::fromImage(after);
    if (!first || !second) return nullptr;
    auto left = gfx::processCGImage(*first, beforeCropRect, orientationNumber(before.orientation()),
                                    half, true);
    auto right = gfx::processCGImage(*second, afterCropRect, orientationNumber(after.orientation()),
                                     half, true);
    if (!left || !right) return nullptr;
    gfx::Context context({612, 612}, 1, true);
    if (!context.isValid()) return nullptr;
    context.setFillColor(gfx::Color::white());
    context.fillRect({{0, 0}, {612, 612}});
    context.drawImage(*left, gfx::Rect{{0, 0}, half});
    context.drawImage(*right, gfx::Rect{{310, 0}, half});
    return context.takeImage();
}

void QVSSocialImage::backgroundLoad(const std::string& path, gfx::Size targetSize, bool rounded,
                                    std::function<void(std::shared_ptr<gfx::Image>)> completion) {
    const double scale = ui::Device::current().scale();
    loadQueue()->addOperation([path, targetSize, rounded, scale, completion] {
        gfx::Size size{targetSize.width * scale, targetSize.height * scale};
        std::shared_ptr<gfx::Image> image;
        if (auto file = gfx::Image::fromFile(path)) image = gfx::resizeToSize(*file, size);
        if (rounded) {
            gfx::Context context(size, scale, false);
            if (context.isValid()) {
                double radius = std::min(size.width, size.height) / 2;
                context.addRoundedRect({{0, 0}, size}, radius);
                context.clip();
                if (image) context.drawImage(*image, gfx::Rect{{0, 0}, size});
                image = context.takeImage();
            }
        }
        base::postToMain([completion, image] {
            if (completion) completion(image);
        });
    });
}

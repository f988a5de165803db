#pragma once

#include <string>

#include "platform/base/Files.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/svc/Camera.h"
#include "platform/svc/PhotoLibrary.h"

namespace testsupport {

// A picture in the test's photo library folder, split in a red left and a blue right half so a
// crop shows which part was taken; its asset URL.
inline std::string addLibraryPicture(const std::string& name, int width, int height) {
    std::string folder = svc::PhotoLibrary::defaultFolder();
    (void)base::files::createDirectories(folder);
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            bool left = x < width / 2;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = 255;
        }
    auto image = gfx::Image::fromRgba(width, height, rgba);
    (void)image->writePng(base::files::join(folder, name));
    return svc::PhotoLibrary::urlForFileName(name);
}

// The camera takes a green picture of this size.
inline void setCameraPicture(int width, int height) {
    std::string path = base::files::join(base::files::home(), "camera.png");
    (void)gfx::Image::filled(gfx::Color{0, 1, 0, 1}, {double(width), double(height)})
        ->writePng(path);
    svc::Camera::setPicture(path);
}

}  // namespace testsupport

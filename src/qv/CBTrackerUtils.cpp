/*
 * Finds image files in the main bundle, in a folder chosen by device kind, and prefers the
 * double-resolution file when the screen scale is 2. The device kind and scale are shared by the
 * whole process and guarded by a mutex, so setDevice should run before images are looked up. A
 * missing bundle or file gives an empty path, and then a null image.
 */
#include "qv/CBTrackerUtils.h"

#include <mutex>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/SharedSlot.h"
#include "platform/gfx/Image.h"

namespace {

// Until setDevice is called, lookups behave as on a phone with a scale of 2.
struct Device {
    std::mutex mutex;
    bool isPad = false;
    double scale = 2.0;
};

Device& device() {
    static base::SharedSlot<Device> slot;
    return *slot.get();
}

const char* imageFolder() {
    return CBTrackerUtils::isIPad() ? CBTrackerUtils::kTabletImageFolder
                                    : CBTrackerUtils::kPhoneImageFolder;
}

std::optional<std::string> find(std::string_view name, std::string_view type) {
    auto bundle = base::Bundle::main();
    if (!bundle) return std::nullopt;
    return bundle->pathForResource(name, type, imageFolder());
}

}  // namespace

void CBTrackerUtils::setDevice(bool isPad, double scale) {
    std::lock_guard lock(device().mutex);
    device().isPad = isPad;
    device().scale = scale;
}

bool CBTrackerUtils::isIPad() {
    std::lock_guard lock(device().mutex);
    return device().isPad;
}

double CBTrackerUtils::screenScale() {
    std::lock_guard lock(device().mutex);
    return device().scale;
}

std::string CBTrackerUtils::initWithContentsOfResolutionIndependentFile(const std::string& path) {
    if (screenScale() != 2.0) return path;
    auto extension = base::files::pathExtension(path);
    auto name = base::files::lastPathComponent(base::files::deletingPathExtension(path));
    auto folder = base::files::deletingLastPathComponent(path);
    auto candidate = base::files::join(folder, name + "@2x." + extension);
    return base::files::exists(candidate) ? candidate : path;
}

std::optional<std::string> CBTrackerUtils::pngImagePath(std::string_view name) {
    auto path = find(name, "png");
    if (!path) path = find(std::string(name) + "@2x", "png");
    if (!path) return std::nullopt;
    return initWithContentsOfResolutionIndependentFile(*path);
}

std::optional<std::string> CBTrackerUtils::jpgImagePath(std::string_view name) {
    auto path = find(name, "jpg");
    if (!path) return std::nullopt;
    return initWithContentsOfResolutionIndependentFile(*path);
}

std::shared_ptr<gfx::Image> CBTrackerUtils::getPNGImage(std::string_view name) {
    auto path = pngImagePath(name);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

std::shared_ptr<gfx::Image> CBTrackerUtils::getJPGImage(std::string_view name) {
    auto path = jpgImagePath(name);
    return path ? gfx::Image::fromFile(*path) : nullptr;
}

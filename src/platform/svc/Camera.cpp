/*
 * Resolves a picture path, preferring the one set in code over the environment variable, and
 * decodes that file anew for each shot.
 */
#include "platform/svc/Camera.h"

#include "platform/base/Environment.h"
#include "platform/base/Files.h"
#include "platform/base/SharedSlot.h"
#include "platform/gfx/Image.h"

namespace svc {

namespace {

struct CameraState {
    std::string picture;  // set by a test; empty: the environment's
};

CameraState& cameraState() {
    static base::SharedSlot<CameraState> slot;
    return *slot.get();
}

}  // namespace

std::string Camera::picturePath() {
    if (!cameraState().picture.empty()) return cameraState().picture;
    return base::environmentValue(kPictureVariable, "");
}

void Camera::setPicture(const std::string& path) {
    cameraState().picture = path;
}

bool Camera::isAvailable() {
    std::string path = picturePath();
    return !path.empty() && base::files::exists(path);
}

std::optional<Camera::Shot> Camera::takePicture() {
    if (!isAvailable()) return std::nullopt;
    // isAvailable checks just that the file exists, so one that cannot be decoded passes it and
    // still yields no shot here.
    auto image = gfx::Image::fromFileDecoded(picturePath());
    if (!image) return std::nullopt;
    return Shot{image, base::Value::dictionary({{"Orientation", 1}})};
}

}  // namespace svc

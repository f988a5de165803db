#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace gfx {
class Image;
}

namespace svc {

// The device camera. There is none here: the stand-in "takes" a configured picture file, from
// $CORVANA_CAMERA_PICTURE or `setPicture` (a test). Without one the camera is unavailable.
// Main thread.
class Camera {
  public:
    static constexpr const char* kPictureVariable = "CORVANA_CAMERA_PICTURE";

    struct Shot {
        std::shared_ptr<gfx::Image> image;
        base::Value metadata;  // what the camera records with it ({"Orientation": 1})
    };

    static bool isAvailable();
    // The picture a press of the shutter gives; none while the camera is unavailable.
    static std::optional<Shot> takePicture();
    // The picture file to take; empty: back to the environment's.
    static void setPicture(const std::string& path);
    static std::string picturePath();
};

}  // namespace svc

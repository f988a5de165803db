#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

// Photo capture: camera, albums and the before/after collage. The platform has no camera or
// album, so a capture records what was asked and picks nothing.
class QVSCaptureController {
  public:
    using Completion = std::function<void(std::shared_ptr<gfx::Image>)>;

    struct Request {
        std::weak_ptr<ui::ViewController> from;
        gfx::Size size;
        bool beforeAfterEnabled = false;
        gfx::Rect fromRect;
    };

    static std::shared_ptr<QVSCaptureController> captureImageFromController(
        const std::shared_ptr<ui::ViewController>& controller, gfx::Size size,
        bool beforeAfterEnabled, gfx::Rect fromRect, Completion completion);

    // The captures asked for in this process, oldest first.
    static std::vector<Request> requests();

    const Request& request() const { return request_; }

  private:
    Request request_;
    Completion completion_;
};

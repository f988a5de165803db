/*
 * Turns each capture call into a controller that holds the request and its completion, and adds a
 * copy of the request to a process-wide log that can be read back.
 */
#include "social/frame/QVSCaptureController.h"

#include "platform/base/SharedSlot.h"

namespace {
struct Log {
    std::vector<QVSCaptureController::Request> requests;
};
base::SharedSlot<Log>& log() {
    static base::SharedSlot<Log> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVSCaptureController> QVSCaptureController::captureImageFromController(
    const std::shared_ptr<ui::ViewController>& controller, gfx::Size size, bool beforeAfterEnabled,
    gfx::Rect fromRect, Completion completion) {
    auto capture = std::make_shared<QVSCaptureController>();
    capture->request_ = {controller, size, beforeAfterEnabled, fromRect};
    capture->completion_ = std::move(completion);
    // The request refers to its controller weakly, so the log keeps no screen alive.
    log().get()->requests.push_back(capture->request_);
    return capture;
}

std::vector<QVSCaptureController::Request> QVSCaptureController::requests() {
    return log().get()->requests;
}

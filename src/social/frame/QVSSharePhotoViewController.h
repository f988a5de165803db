#pragma once

#include <functional>
#include <memory>
#include <string>

#include "social/frame/QVSViewController.h"

namespace gfx {
class Image;
}

// The share-photo screen for one image. Thin for now: titled, holding the image.
class QVSSharePhotoViewController : public QVSViewController {
  public:
    static constexpr const char* kTitle = "Share photo";

    explicit QVSSharePhotoViewController(std::shared_ptr<gfx::Image> image)
        : image_(std::move(image)) {
        setTitle(kTitle);
    }
    std::string className() const override { return "QVSSharePhotoViewController"; }

    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    // The value sent with the screen's analytics events.
    int gaValue() const { return gaValue_; }
    void setGAValue(int value) { gaValue_ = value; }
    // Runs after the upload has started, before the screen is dismissed.
    void setOnCompletion(std::function<void()> completion) {
        onCompletion_ = std::move(completion);
    }

  private:
    std::shared_ptr<gfx::Image> image_;
    int gaValue_ = 0;
    std::function<void()> onCompletion_;
};

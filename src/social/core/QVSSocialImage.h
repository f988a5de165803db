#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

// UIImage(Social): the before/after collage and pictures loaded off the main thread for cells.
class QVSSocialImage {
  public:
    // Each picture cut by its crop rectangle, scaled to 302 × 612 and turned upright, side by
    // side on a white 612 × 612 picture (8 white pixels between them); none when either picture
    // has no bitmap.
    static std::shared_ptr<gfx::Image> collageImageBefore(const gfx::Image& before,
                                                          gfx::Rect beforeCropRect,
                                                          const gfx::Image& after,
                                                          gfx::Rect afterCropRect);

    // Loads the file on a worker, fills `targetSize` points at the screen's scale (rounded: a
    // rounded rectangle whose corner radius is the smaller side), and hands the picture to
    // `completion` on the main loop. A missing file gives none, or when rounded a transparent
    // picture of the size.
    static void backgroundLoad(const std::string& path, gfx::Size targetSize, bool rounded,
                               std::function<void(std::shared_ptr<gfx::Image>)> completion);
};

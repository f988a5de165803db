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

    // Held by whoever waits for a picture of backgroundLoad: a load whose ticket is let go
    // before a worker takes it up is dropped, decoded never, its completion never called.
    struct LoadTicket {};
    using Ticket = std::shared_ptr<LoadTicket>;

    // Loads the file on a worker, decoded at no more than the size it shows at, fills
    // `targetSize` points at the screen's scale (rounded: a rounded rectangle whose corner radius
    // is the smaller side), and hands the picture to `completion` on the main loop. A missing
    // file gives none, or when rounded a transparent picture of the size. A cell keeps the
    // ticket while it shows the same picture and lets it go when it leaves the screen.
    [[nodiscard]] static Ticket backgroundLoad(
        const std::string& path, gfx::Size targetSize, bool rounded,
        std::function<void(std::shared_ptr<gfx::Image>)> completion);
};

// One picture a cell loads with backgroundLoad: a new load replaces the one before (dropped when
// not begun); while the cell is off the screen a load not begun yet is dropped, and it starts
// again when the cell comes back.
class QVSCellPictureLoad {
  public:
    void start(const std::string& path, gfx::Size targetSize, bool rounded,
               std::function<void(std::shared_ptr<gfx::Image>)> completion);
    void cancel();
    void setOnScreen(bool onScreen);
    bool isPending() const;

  private:
    struct Pending;
    void run();
    std::shared_ptr<Pending> pending_;
    bool onScreen_ = true;
};

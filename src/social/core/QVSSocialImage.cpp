/*
 * Builds a before/after collage and loads pictures on a small worker queue for cells that may
 * scroll away or change their picture. A load lives as long as the ticket it returned: the worker
 * checks it before decoding, after decoding and again on the main loop. The cell loader keeps its
 * request together with that ticket, so replacing, cancelling or destroying the request drops the
 * load. Going off screen lets go of the ticket alone, and the kept request runs again on return.
 */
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

// Two at once: a page of thumbnails decodes in a few milliseconds, and scrolling a grid fast
// must not hold a decoded photo per core.
std::shared_ptr<base::OperationQueue> loadQueue() {
    // The lambda runs once, on the first call, so all loads share one queue and its limit.
    static auto queue = [] {
        auto q = std::make_shared<base::OperationQueue>();
        q->setMaxConcurrentOperationCount(2);
        return q;
    }();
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
    // The left half's 302 pixels and the gap of 8 make 310, and 310 + 302 = 612 ends at the right
    // edge.
    context.drawImage(*right, gfx::Rect{{310, 0}, half});
    return context.takeImage();
}

QVSSocialImage::Ticket QVSSocialImage::backgroundLoad(
    const std::string& path, gfx::Size targetSize, bool rounded,
    std::function<void(std::shared_ptr<gfx::Image>)> completion) {
    const double scale = ui::Device::current().scale();
    auto ticket = std::make_shared<LoadTicket>();
    // The task takes the ticket weakly: a strong reference in it would keep the ticket alive, and
    // letting go of it could no longer drop the load.
    loadQueue()->addOperation(
        [path, targetSize, rounded, scale, completion, wanted = std::weak_ptr(ticket)] {
            if (wanted.expired()) return;
            // Points become pixels here: 50 × 40 points at scale 2 are loaded as 100 × 80.
            gfx::Size size{targetSize.width * scale, targetSize.height * scale};
            std::shared_ptr<gfx::Image> image;
            if (auto file = gfx::Image::fromFileToFill(path, size))
                image = gfx::resizeToSize(*file, size);
            if (rounded) {
                // `size` is in pixels already, as the unrounded picture's.
                gfx::Context context(size, 1, false);
                if (context.isValid()) {
                    // Half the smaller side: 100 × 60 pixels give a radius of 30, and a square
                    // comes out as a circle.
                    double radius = std::min(size.width, size.height) / 2;
                    context.addRoundedRect({{0, 0}, size}, radius);
                    // The clip must be set before the picture is drawn, or its corners stay
                    // square.
                    context.clip();
                    if (image) context.drawImage(*image, gfx::Rect{{0, 0}, size});
                    image = context.takeImage();
                }
            }
            if (wanted.expired()) return;
            base::postToMain([completion, image, wanted] {
                if (completion && !wanted.expired()) completion(image);
            });
        });
    return ticket;
}

struct QVSCellPictureLoad::Pending {
    std::string path;
    gfx::Size targetSize;
    bool rounded = false;
    std::function<void(std::shared_ptr<gfx::Image>)> completion;
    QVSSocialImage::Ticket ticket;
};

void QVSCellPictureLoad::start(const std::string& path, gfx::Size targetSize, bool rounded,
                               std::function<void(std::shared_ptr<gfx::Image>)> completion) {
    // A new object for each request gives it an identity that an older load's callback can be told
    // apart by.
    pending_ = std::make_shared<Pending>();
    pending_->path = path;
    pending_->targetSize = targetSize;
    pending_->rounded = rounded;
    pending_->completion = std::move(completion);
    if (onScreen_) run();
}

void QVSCellPictureLoad::run() {
    // Held weakly because the request owns the ticket: a strong reference in the queued callback
    // would keep both alive after cancel().
    std::weak_ptr<Pending> weak = pending_;
    pending_->ticket =
        QVSSocialImage::backgroundLoad(pending_->path, pending_->targetSize, pending_->rounded,
                                       [this, weak](std::shared_ptr<gfx::Image> image) {
                                           // The owner outlives its loads only while they are its
                                           // current one.
                                           auto done = weak.lock();
                                           // `done` is tested first: once the loader is destroyed
                                           // its request is gone too, and `pending_` must not be
                                           // read through `this`.
                                           if (!done || done != pending_) return;
                                           auto completion = std::move(done->completion);
                                           // Cleared before the completion runs, so the completion
                                           // may call start() without its new request being wiped
                                           // afterwards.
                                           pending_.reset();
                                           if (completion) completion(std::move(image));
                                       });
}

void QVSCellPictureLoad::cancel() {
    pending_.reset();
}

void QVSCellPictureLoad::setOnScreen(bool onScreen) {
    if (onScreen_ == onScreen) return;
    onScreen_ = onScreen;
    if (!pending_) return;
    if (onScreen)
        run();
    else
        pending_->ticket.reset();
}

bool QVSCellPictureLoad::isPending() const {
    return pending_ != nullptr;
}

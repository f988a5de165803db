/*
 * Resizes and rounds pictures through the gfx helpers, and turns library assets or camera pictures
 * into scaled images handed to a completion. Without saving, the picture is processed directly and
 * the completion runs before the call returns. With saving, the picture goes into the photo
 * library first and the URL of the stored asset is passed to processImageWithURL, so the result is
 * made from the saved copy.
 */
#include "qv/QVUIImageAdditions.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageAdditions.h"
#include "platform/svc/PhotoLibrary.h"
#include "platform/ui/Device.h"

std::shared_ptr<gfx::Image> QVUIImageAdditions::resizeToSize(const gfx::Image& image,
                                                             gfx::Size size) {
    return gfx::resizeToSize(image, size, ui::Device::current().scale());
}

std::shared_ptr<gfx::Image> QVUIImageAdditions::roundedImage(const gfx::Image& image) {
    return gfx::roundedImage(image);
}

void QVUIImageAdditions::processImageWithURL(const std::string& url, gfx::Rect cropRect,
                                             gfx::Size scaledSize,
                                             std::shared_ptr<svc::PhotoLibrary> library,
                                             Completion completion) {
    if (!library) library = std::make_shared<svc::PhotoLibrary>();
    // Both callbacks share this one slot. The first to answer swaps nullptr into it before calling
    // out, so the completion runs at most once even if both callbacks fire.
    auto done = std::make_shared<Completion>(std::move(completion));
    library->assetForURL(
        url,
        [library, done, cropRect, scaledSize](std::optional<svc::PhotoLibrary::Asset> asset) {
            // Checked before processing, so no bitmap is scaled when no completion was given or it
            // was already used.
            if (!*done) return;
            std::shared_ptr<gfx::Image> result;
            if (asset)
                result = gfx::processCGImage(asset->bitmap, cropRect, asset->orientation,
                                             scaledSize, true);
            std::exchange(*done, nullptr)(result);
        },
        [library, done](const base::Error&) {
            if (*done) std::exchange(*done, nullptr)(nullptr);
        });
}

void QVUIImageAdditions::processWithScaledSize(const gfx::Image& image, gfx::Size scaledSize,
                                               const base::Value& metadata, bool saveToLibrary,
                                               Completion completion,
                                               std::shared_ptr<svc::PhotoLibrary> library) {
    const auto bitmap = gfx::RawBitmap::fromImage(image);
    const int orientation = static_cast<int>(image.orientation());
    if (!saveToLibrary) {
        auto result =
            bitmap ? gfx::processCGImage(*bitmap, gfx::Rect::null(), orientation, scaledSize, true)
                   : nullptr;
        if (completion) completion(result);
        return;
    }
    // Without a bitmap there is nothing to save, so the library is not opened.
    if (!bitmap) {
        if (completion) completion(nullptr);
        return;
    }
    if (!library) library = std::make_shared<svc::PhotoLibrary>();
    library->writeImageToSavedPhotosAlbum(
        *bitmap, orientation, metadata,
        [library, scaledSize, completion = std::move(completion)](
            const std::string& url, const std::optional<base::Error>& error) {
            if (error) {
                if (completion) completion(nullptr);
                return;
            }
            // Passing the same handle on keeps it in use for the read as well as the save.
            processImageWithURL(url, gfx::Rect::null(), scaledSize, library, completion);
        });
}

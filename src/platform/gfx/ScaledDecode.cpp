#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/base/Log.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/LibTurboJpeg.h"

namespace gfx::detail {

namespace {

// A side at the codec's DCT scale of n eighths, rounded up as the codec rounds it.
int eighths(int side, int n) {
    return int((std::int64_t(side) * n + 7) / 8);
}

std::uint32_t meanOfFour(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) +
                                  ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

}  // namespace

bool isJpeg(const std::uint8_t* bytes, std::size_t size) {
    return size > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<std::pair<int, int>> jpegDecodedSize(int width, int height, int targetWidth,
                                                   int targetHeight, long long maxPixels) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (targetWidth <= 0 || targetHeight <= 0) targetWidth = width, targetHeight = height;
    std::optional<int> pick;
    for (int n = 8; n >= 1; --n) {
        const long long w = eighths(width, n), h = eighths(height, n);
        if (w * h > maxPixels) continue;
        const bool covers = w >= targetWidth && h >= targetHeight;
        if (pick && !covers) break;
        pick = n;
        if (!covers) break;
    }
    if (!pick) return std::nullopt;
    return std::pair{eighths(width, *pick), eighths(height, *pick)};
}

std::shared_ptr<Bitmap> decodeJpegAtSize(const std::uint8_t* bytes, std::size_t size, int width,
                                         int height) {
    const engine::LibTurboJpeg& tj = engine::turboJpeg();
    tjhandle handle = tj.tjInitDecompress();
    if (!handle) return nullptr;
    struct Closer {
        tjhandle handle;
        ~Closer() { engine::turboJpeg().tjDestroy(handle); }
    } closer{handle};
    auto* jpeg = const_cast<unsigned char*>(bytes);  // the interface is not const-correct
    const auto length = static_cast<unsigned long>(size);
    int fullWidth = 0, fullHeight = 0, subsampling = 0, colorspace = 0;
    if (tj.tjDecompressHeader3(handle, jpeg, length, &fullWidth, &fullHeight, &subsampling,
                               &colorspace) != 0)
        return nullptr;
    // The codec picks its scale from the size asked for: it must be one of its own for this frame.
    bool scaled = false;
    for (int n = 1; n <= 8 && !scaled; ++n)
        scaled = eighths(fullWidth, n) == width && eighths(fullHeight, n) == height;
    if (!scaled || width <= 0 || height <= 0) return nullptr;
    auto bitmap = pooledBitmap(width, height);
    // BGRA in memory is the drawing code's native-endian ARGB, opaque. A warning (a file cut
    // short, a damaged stretch) ends the decode: such a picture is not shown half grey.
    if (tj.tjDecompress2(handle, jpeg, length,
                         reinterpret_cast<unsigned char*>(bitmap->pixels.data()), width, width * 4,
                         height, TJPF_BGRA, TJFLAG_FASTDCT | TJFLAG_STOPONWARNING) != 0) {
        // Some pictures (CMYK) need another decoder; a damaged one gives up here too.
        LOG_DEBUG("JPEG decode failed: {}", tj.tjGetErrorStr2(handle));
        return nullptr;
    }
    return bitmap;
}

std::shared_ptr<Bitmap> halvedToFill(std::shared_ptr<Bitmap> bitmap, int targetWidth,
                                     int targetHeight) {
    while (bitmap && bitmap->width / 2 >= std::max(targetWidth, 1) &&
           bitmap->height / 2 >= std::max(targetHeight, 1)) {
        const int w = bitmap->width / 2, h = bitmap->height / 2;
        auto half = pooledBitmap(w, h);
        const std::uint32_t* in = bitmap->pixels.data();
        std::uint32_t* out = half->pixels.data();
        const std::size_t stride = std::size_t(bitmap->width);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* top = in + std::size_t(2 * y) * stride;
            const std::uint32_t* bottom = top + stride;
            for (int x = 0; x < w; ++x)
                out[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                    meanOfFour(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
        }
        bitmap = std::move(half);
    }
    return bitmap;
}

}  // namespace gfx::detail

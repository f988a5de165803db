#include <algorithm>
#include <cstdint>

#include "platform/base/Log.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/LibTurboJpeg.h"

namespace gfx::detail {

namespace {

// The smallest of the codec's scales at which a width × height picture still covers the target.
tjscalingfactor jpegScaleToFill(int width, int height, int targetWidth, int targetHeight) {
    int count = 0;
    const tjscalingfactor* factors = engine::turboJpeg().tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    double bestRatio = 1;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        const double ratio = double(f.num) / f.denom;
        if (ratio > 1 || ratio >= bestRatio) continue;
        if (TJSCALED(width, f) < targetWidth || TJSCALED(height, f) < targetHeight) continue;
        best = f;
        bestRatio = ratio;
    }
    return best;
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

std::shared_ptr<Bitmap> decodeJpegToFill(const std::uint8_t* bytes, std::size_t size,
                                         int targetWidth, int targetHeight) {
    const engine::LibTurboJpeg& tj = engine::turboJpeg();
    tjhandle handle = tj.tjInitDecompress();
    if (!handle) return nullptr;
    struct Closer {
        tjhandle handle;
        ~Closer() { engine::turboJpeg().tjDestroy(handle); }
    } closer{handle};
    auto* jpeg = const_cast<unsigned char*>(bytes);  // the interface is not const-correct
    const auto length = static_cast<unsigned long>(size);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tj.tjDecompressHeader3(handle, jpeg, length, &width, &height, &subsampling, &colorspace) !=
        0)
        return nullptr;
    const tjscalingfactor f = jpegScaleToFill(width, height, targetWidth, targetHeight);
    const int w = TJSCALED(width, f), h = TJSCALED(height, f);
    if (w <= 0 || h <= 0) return nullptr;
    auto bitmap = pooledBitmap(w, h);
    // BGRA in memory is the drawing code's native-endian ARGB, opaque.
    if (tj.tjDecompress2(handle, jpeg, length,
                         reinterpret_cast<unsigned char*>(bitmap->pixels.data()), w, w * 4, h,
                         TJPF_BGRA, TJFLAG_FASTDCT) != 0) {
        // Some pictures (CMYK) need another decoder; a damaged one gives up here too.
        LOG_DEBUG("scaled JPEG decode failed: {}", tj.tjGetErrorStr2(handle));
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

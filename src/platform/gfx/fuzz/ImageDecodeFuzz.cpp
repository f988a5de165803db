// libFuzzer target: whole picture decoding, as pictures from the package, the photo library, a
// download or a web page are decoded: decoded now (`fromData`), and for a place of 150 × 150
// pixels as a feed thumbnail is (`fromFileToFill`, through a file). Whatever the bytes, a picture
// comes out within the decoding budget at the size it announces, or none does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gfx/Image.h"

namespace {

constexpr long long kBudget = 2048LL * 2048;

void check(const std::shared_ptr<gfx::Image>& image) {
    if (!image) return;
    const long long w = image->pixelWidth(), h = image->pixelHeight();
    if (w <= 0 || h <= 0 || w * h > kBudget) std::abort();
    // Every pixel is there to be read.
    (void)image->pixel(int(w - 1), int(h - 1));
    if (image->rgba().size() != std::size_t(w * h * 4)) std::abort();
}

const std::string& scratchPath() {
    static const std::string path = "/tmp/image_decode_fuzz." + std::to_string(getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const base::Data bytes(data, data + size);
    check(gfx::Image::fromData(bytes));
    {
        std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto thumbnail = gfx::Image::fromFileToFill(scratchPath(), {150, 150});
    check(thumbnail);
    unlink(scratchPath().c_str());
    return 0;
}

// libFuzzer target: a JPEG's header, as pictures from the package, the photo library or the
// network are sized before they are decoded. Every size stb's own header read gives, the header
// walk gives as well; stb reads zeros past the end, so the walk is given them too. Cut short, the
// walk gives the same size or none.
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/gfx/JpegHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<std::uint8_t> padded(data, data + size);
    padded.resize(size + 1024);
    const auto walked = gfx::jpegSize(data, size);
    const auto walkedPadded = gfx::jpegSize(padded.data(), padded.size());
    if (walked && walked != walkedPadded) std::abort();
    if (walked && (walked->first <= 0 || walked->second <= 0)) std::abort();
    int w = 0, h = 0, channels = 0;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8 &&
        stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
        if (walkedPadded != std::pair{w, h}) std::abort();
    }
    return 0;
}

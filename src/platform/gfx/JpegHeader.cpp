#include "platform/gfx/JpegHeader.h"

namespace gfx {

namespace {

int read16(const std::uint8_t* p) {
    return (int(p[0]) << 8) | int(p[1]);
}

bool isReadFrame(std::uint8_t marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

// Segments that may come before the frame and are skipped whole.
bool isSkipped(std::uint8_t marker) {
    return marker == 0xC4 || marker == 0xDB || marker == 0xDD || marker == 0xFE ||
           (marker >= 0xE0 && marker <= 0xEF);
}

std::optional<std::pair<int, int>> frameSize(const std::uint8_t* segment, std::size_t length) {
    // Length, precision, height, width, component count, then three bytes a component.
    if (length < 8) return std::nullopt;
    const int height = read16(segment + 3), width = read16(segment + 5);
    const int components = segment[7];
    if (segment[2] != 8 || height == 0 || width == 0) return std::nullopt;
    if (components != 1 && components != 3 && components != 4) return std::nullopt;
    if (length != std::size_t(8 + 3 * components)) return std::nullopt;
    for (int c = 0; c < components; ++c) {
        const std::uint8_t* component = segment + 8 + 3 * c;
        const int h = component[1] >> 4, v = component[1] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4 || component[2] > 3) return std::nullopt;
    }
    return std::pair{width, height};
}

}  // namespace

std::optional<std::pair<int, int>> jpegSize(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at < size) {
        // Some writers pad after a segment: the next marker is looked for past it.
        while (at < size && data[at] != 0xFF) ++at;
        while (at < size && data[at] == 0xFF) ++at;  // fill bytes
        if (at + 3 > size) return std::nullopt;
        const std::uint8_t marker = data[at];
        const std::uint8_t* segment = data + at + 1;
        const std::size_t length = std::size_t(read16(segment));
        if (length < 2 || length > size - (at + 1)) return std::nullopt;
        if (isReadFrame(marker)) return frameSize(segment, length);
        if (!isSkipped(marker)) return std::nullopt;
        at += 1 + length;
    }
    return std::nullopt;
}

}  // namespace gfx

#pragma once

// The screen benchmarks' reference: an image to PNG the plain way, its straight RGBA bytes
// through libpng's simplified writer at its defaults.
#include <png.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/Image.h"

inline std::vector<std::uint8_t> plainPng(const gfx::Image& image) {
    const std::vector<std::uint8_t> rgba = image.rgba();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.pixelWidth());
    png.height = png_uint_32(image.pixelHeight());
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

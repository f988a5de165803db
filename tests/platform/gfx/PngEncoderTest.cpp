// PNG files the encoder writes, read back by zlib and libpng on their own: every chunk's CRC,
// the stream's checksum and the pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Image.h"

using gfx::Image;
using gfx::PngCompression;

namespace {

// Straight RGBA: gradients, flat runs and noise, so that every row filter has rows it suits.
std::vector<std::uint8_t> mixedPixels(int w, int h, std::uint8_t alpha, bool lastTranslucent) {
    std::vector<std::uint8_t> px;
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            const bool noisy = (y / 4) % 3 == 2;
            const bool flat = (y / 4) % 3 == 1;
            px.push_back(std::uint8_t(noisy  ? seed >> 16
                                      : flat ? 200
                                             : x * 255 / std::max(1, w - 1)));
            px.push_back(std::uint8_t(noisy ? seed >> 8 : flat ? 30 : y * 7));
            px.push_back(std::uint8_t(noisy ? seed >> 24 : flat ? 90 : 255 - x));
            px.push_back(alpha);
        }
    }
    if (lastTranslucent) px.back() = 128;
    return px;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct Parsed {
    int width = 0, height = 0, colorType = -1;
    std::vector<std::uint8_t> rows;  // the inflated stream: filter byte and row, per row
};

// Walks the chunks checking each CRC, then inflates the joined IDAT data (zlib checks the
// stream's Adler-32); none with a failure noted.
std::optional<Parsed> parse(const base::Data& png) {
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return std::nullopt;
    }
    Parsed out;
    std::vector<std::uint8_t> stream;
    bool ended = false;
    for (std::size_t at = 8; at < png.size();) {
        if (at + 12 > png.size()) {
            ADD_FAILURE() << "chunk cut short at " << at;
            return std::nullopt;
        }
        const std::uint32_t length = bigEndian(&png[at]);
        const std::uint8_t* type = &png[at + 4];
        const std::string name(type, type + 4);
        if (at + 12 + length > png.size()) {
            ADD_FAILURE() << name << " runs past the end";
            return std::nullopt;
        }
        const std::uint8_t* data = type + 4;
        if (crc32(0, type, 4 + length) != bigEndian(data + length)) {
            ADD_FAILURE() << name << " has a wrong CRC";
            return std::nullopt;
        }
        if (name == "IHDR") {
            out.width = int(bigEndian(data));
            out.height = int(bigEndian(data + 4));
            out.colorType = data[9];
            EXPECT_EQ(data[8], 8);  // bits per channel
        } else if (name == "IDAT") {
            stream.insert(stream.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    const int channels = out.colorType == 6 ? 4 : 3;
    uLongf size = uLongf(out.height) * (uLongf(out.width) * uLongf(channels) + 1);
    out.rows.resize(size + 1);  // one more, to see that the stream holds nothing beyond the rows
    uLongf got = uLongf(out.rows.size());
    if (uncompress(out.rows.data(), &got, stream.data(), uLong(stream.size())) != Z_OK ||
        got != size) {
        ADD_FAILURE() << "the image data does not inflate to " << size << " bytes";
        return std::nullopt;
    }
    out.rows.resize(size);
    return out;
}

// The pixels as libpng reads them, straight RGBA.
std::vector<std::uint8_t> decodeWithLibpng(const base::Data& data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return {};
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

TEST(PngEncoder, WritesValidFilesWithThePixels) {
    struct Case {
        const char* what;
        int width, height;
        std::uint8_t alpha;
        bool lastTranslucent;
        PngCompression compression;
        int colorType;
    } cases[] = {
        {"opaque, fast", 37, 29, 255, false, PngCompression::Fast, 2},
        {"opaque, small", 37, 29, 255, false, PngCompression::Small, 2},
        {"translucent, fast", 37, 29, 200, false, PngCompression::Fast, 6},
        {"translucent, small", 37, 29, 200, false, PngCompression::Small, 6},
        {"opaque but the last pixel", 64, 48, 255, true, PngCompression::Fast, 6},
        {"opaque but the last pixel, small", 64, 48, 255, true, PngCompression::Small, 6},
        {"one pixel", 1, 1, 255, false, PngCompression::Fast, 2},
        {"one column, small", 1, 40, 255, false, PngCompression::Small, 2},
        {"a screen", 640, 1136, 255, false, PngCompression::Fast, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = Image::fromRgba(c.width, c.height,
                                     mixedPixels(c.width, c.height, c.alpha, c.lastTranslucent));
        ASSERT_TRUE(image);
        auto png = image->pngData(c.compression);
        ASSERT_TRUE(png);
        auto parsed = parse(*png);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->width, c.width);
        EXPECT_EQ(parsed->height, c.height);
        EXPECT_EQ(parsed->colorType, c.colorType);
        // What the encoder was given, unpremultiplied as the bitmap holds it.
        EXPECT_EQ(decodeWithLibpng(*png), image->rgba());
    }
}

// Rows that do not compress at all still fit the fast form's output.
TEST(PngEncoder, NoiseStillEncodes) {
    std::vector<std::uint8_t> rgba;
    std::uint32_t seed = 99;
    for (int i = 0; i < 400 * 300; ++i) {
        seed = seed * 1103515245 + 12345;
        rgba.insert(rgba.end(), {std::uint8_t(seed >> 24), std::uint8_t(seed >> 16),
                                 std::uint8_t(seed >> 8), 255});
    }
    auto image = Image::fromRgba(400, 300, rgba);
    ASSERT_TRUE(image);
    auto png = image->pngData(PngCompression::Fast);
    ASSERT_TRUE(png);
    ASSERT_TRUE(parse(*png));
    EXPECT_EQ(decodeWithLibpng(*png), image->rgba());
}

TEST(PngEncoder, FastLeavesRowsUnfilteredAndSmallFiltersThem) {
    auto image = Image::fromRgba(50, 36, mixedPixels(50, 36, 255, false));
    auto fast = parse(*image->pngData(PngCompression::Fast));
    auto small = parse(*image->pngData(PngCompression::Small));
    ASSERT_TRUE(fast && small);
    const std::size_t line = 50 * 3 + 1;
    std::vector<int> fastFilters, smallFilters;
    for (std::size_t at = 0; at < fast->rows.size(); at += line)
        fastFilters.push_back(fast->rows[at]);
    for (std::size_t at = 0; at < small->rows.size(); at += line)
        smallFilters.push_back(small->rows[at]);
    EXPECT_EQ(fastFilters, std::vector<int>(36, 0));
    // Gradient rows predict from their left neighbours, flat rows from the row above.
    EXPECT_NE(std::count(smallFilters.begin(), smallFilters.end(), 0), 36);
}

// Buffers kept between encodings, on one thread and on several, leave nothing of one image in
// the next.
TEST(PngEncoder, RepeatedAndConcurrentEncodingsAgree) {
    auto large = Image::fromRgba(300, 200, mixedPixels(300, 200, 255, false));
    auto small = Image::fromRgba(20, 10, mixedPixels(20, 10, 180, false));
    const auto first = large->pngData();
    ASSERT_TRUE(first && small->pngData());
    EXPECT_EQ(large->pngData(), first);
    std::vector<std::optional<base::Data>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result, &large, &small] {
            (void)small->pngData(PngCompression::Small);
            result = large->pngData();
        });
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, first);
}

}  // namespace

/*
 * Checks how the size of a JPEG is read from its header alone. Byte sequences are glued together
 * from small segments, with a frame builder supplying the part that carries the size, and each is
 * passed to the parser once. Streams the decoder could not handle must give no size, even when a
 * well-formed frame follows the bad part.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/JpegHeader.h"

using gfx::jpegSize;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Meant for shortening only: a size beyond the end would pad with zeros.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

const Bytes kStart = {0xFF, 0xD8};
// A segment's length counts its own two bytes but not the marker, so 6 covers those two and the
// four letters.
const Bytes kApp0 = {0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
const Bytes kTables = {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01, 0xFF, 0xC4, 0x00, 0x03, 0x10};
const Bytes kComment = {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};

// A frame of 640 x 480 (or as given): marker, 8 bits, three components sampled 2x2, 1x1, 1x1.
Bytes frame(std::uint8_t marker = 0xC0, std::uint8_t precision = 8, int height = 480,
            std::vector<Bytes> components = {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}}) {
    // The length is 8 plus 3 for each component, 17 for the default three. Height is split into
    // high and low bytes, 480 being 0x01E0, and the width is fixed at 0x0280, which is 640.
    Bytes out = {0xFF,
                 marker,
                 0,
                 std::uint8_t(8 + 3 * components.size()),
                 precision,
                 std::uint8_t(height >> 8),
                 std::uint8_t(height),
                 0x02,
                 0x80,
                 std::uint8_t(components.size())};
    for (const auto& c : components) out.insert(out.end(), c.begin(), c.end());
    return out;
}

}  // namespace

TEST(JpegHeader, SizeOfTheFrameTheDecoderReads) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::pair<int, int>> size;
    };
    const std::pair<int, int> vga{640, 480};
    // Several refused rows put a good frame after the fault, so a parser that skipped ahead to it
    // would fail. The cut at 9 bytes keeps the start marker and seven bytes of the frame, ending
    // just before the width.
    const Case cases[] = {
        {"baseline after tables and a comment", cat({kStart, kApp0, kTables, kComment, frame()}),
         vga},
        {"extended", cat({kStart, frame(0xC1)}), vga},
        {"progressive", cat({kStart, kApp0, frame(0xC2)}), vga},
        {"grey", cat({kStart, frame(0xC0, 8, 480, {{1, 0x11, 0}})}), vga},
        {"four components",
         cat({kStart,
              frame(0xC0, 8, 480, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}})}),
         vga},
        {"fill bytes before a marker", cat({kStart, {0xFF, 0xFF}, kApp0, frame()}), vga},
        {"padding after a segment", cat({kStart, kApp0, {0x00, 0x17}, frame()}), vga},
        {"lossless", cat({kStart, frame(0xC3)}), std::nullopt},
        {"arithmetic coding", cat({kStart, frame(0xC9)}), std::nullopt},
        {"12 bits a sample", cat({kStart, frame(0xC0, 12)}), std::nullopt},
        {"no height", cat({kStart, frame(0xC0, 8, 0)}), std::nullopt},
        {"two components", cat({kStart, frame(0xC0, 8, 480, {{1, 0x11, 0}, {2, 0x11, 0}})}),
         std::nullopt},
        {"sampling factor 5", cat({kStart, frame(0xC0, 8, 480, {{1, 0x51, 0}})}), std::nullopt},
        {"table number 4", cat({kStart, frame(0xC0, 8, 480, {{1, 0x11, 4}})}), std::nullopt},
        {"a scan before any frame", cat({kStart, {0xFF, 0xDA, 0x00, 0x02}, frame()}), std::nullopt},
        {"an unknown segment", cat({kStart, {0xFF, 0xCC, 0x00, 0x02}, frame()}), std::nullopt},
        {"a segment past the end", cat({kStart, {0xFF, 0xE1, 0x40, 0x00}, frame()}), std::nullopt},
        {"a segment length under two", cat({kStart, {0xFF, 0xE1, 0x00, 0x01}, frame()}),
         std::nullopt},
        {"cut inside the frame", cut(cat({kStart, frame()}), 9), std::nullopt},
        {"no start marker", cat({kApp0, frame()}), std::nullopt},
        {"only the start marker", kStart, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals checks both whether a size was found and its value. The last row
        // passes a length of 0, where data() may be null.
        EXPECT_EQ(jpegSize(c.bytes.data(), c.bytes.size()), c.size);
    }
}

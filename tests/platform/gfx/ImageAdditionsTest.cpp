/*
 * Tests scaling, rounding, cropping and turning of bitmaps, using pictures painted in four plain
 * colours so that a sampled pixel tells which part of the source landed there. The geometry is
 * first checked as bare numbers and then through drawn results. The orientation tests turn a drawn
 * image into a raw bitmap, process it and compare the outcome with an ordinary drawing of the same
 * picture. Inputs that cannot give a bitmap must yield an empty result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageAdditions.h"

namespace {

using gfx::Color;
using gfx::Image;
using gfx::RawBitmap;
using gfx::Rect;
using gfx::Size;

// The order matters: both picture builders paint by index, and the tests look up the expected
// colour by the same index.
const Color kColours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};

// Four quadrants of different colours (top left, top right, bottom left, bottom right).
std::shared_ptr<Image> quadrants(int width, int height) {
    gfx::Context context({double(width), double(height)});
    const double w = width / 2.0, h = height / 2.0;
    const Rect parts[] = {{0, 0, w, h}, {w, 0, w, h}, {0, h, w, h}, {w, h, w, h}};
    for (int i = 0; i < 4; ++i) {
        context.setFillColor(kColours[i]);
        context.fillRect(parts[i]);
    }
    return context.makeImage();
}

// Vertical bands of `band` pixels in the four colours.
std::shared_ptr<Image> bands(int band, int height) {
    gfx::Context context({4.0 * band, double(height)});
    for (int i = 0; i < 4; ++i) {
        context.setFillColor(kColours[i]);
        context.fillRect({double(i * band), 0, double(band), double(height)});
    }
    return context.makeImage();
}

// Allows 25 steps a channel for blending and rounding. Two different entries of kColours differ by
// 255 in at least one channel, so they cannot be confused.
bool near(const Color& a, const Color& b) {
    return std::abs(a.red8() - b.red8()) < 26 && std::abs(a.green8() - b.green8()) < 26 &&
           std::abs(a.blue8() - b.blue8()) < 26 && std::abs(a.alpha8() - b.alpha8()) < 26;
}

TEST(ImageAdditions, ResizeFillsTheTargetCentred) {
    // The larger of the two side ratios is the scale, and the overhang is split evenly. For 200 x
    // 100 into 100 x 100 the scale is max(0.5, 1) = 1, so x is (100 - 200) / 2 = -50.
    EXPECT_EQ(gfx::resizeDrawRect({200, 100}, {100, 100}), (Rect{-50, 0, 200, 100}));
    EXPECT_EQ(gfx::resizeDrawRect({100, 200}, {100, 100}), (Rect{0, -50, 100, 200}));
    EXPECT_EQ(gfx::resizeDrawRect({100, 100}, {40, 20}), (Rect{0, -10, 40, 40}));

    // Bands of 50: the middle two remain.
    auto resized = gfx::resizeToSize(*bands(50, 100), {100, 100});
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->pixelWidth(), 100);
    // The source is drawn from x = -50, so pixel 10 shows source column 60, in the second band,
    // and pixel 90 shows column 140, in the third.
    EXPECT_TRUE(near(resized->pixel(10, 50), kColours[1]));
    EXPECT_TRUE(near(resized->pixel(90, 50), kColours[2]));
    EXPECT_FALSE(gfx::resizeToSize(*bands(50, 100), {0, 100}));
    EXPECT_FALSE(gfx::resizeToSize(*bands(50, 100), {100, 0}));
}

TEST(ImageAdditions, RoundedImageOfASquareIsACircle) {
    auto square = Image::filled(kColours[0], {40, 40});
    auto round = gfx::roundedImage(*square);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->size(), (Size{40, 40}));
    EXPECT_EQ(round->pixel(20, 20).alpha8(), 255);
    // The circle has radius 20 around (20, 20). This pixel lies about 21.9 from the centre, while
    // (20, 1) lies about 18.5 from it.
    EXPECT_EQ(round->pixel(4, 4).alpha8(), 0) << "corner cut";
    EXPECT_EQ(round->pixel(20, 1).alpha8(), 255) << "edge middle kept";
}

TEST(ImageAdditions, CropTakesTheCentredStripAtSinglePrecisionScale) {
    const auto g = gfx::processGeometry(1000, 1000, Rect::null(), 0, {302, 612}, true);
    // The scale is max(302 / 1000, 612 / 1000), held as a float, hence the exact comparison with a
    // float literal. The source strip is then 302 / 0.612 = 493.46 wide and takes the full height.
    EXPECT_EQ(g.scale, 0.612f);
    EXPECT_NEAR(g.sourceRect.width(), 493.46, 0.01);
    EXPECT_NEAR(g.sourceRect.height(), 1000, 0.01);
    EXPECT_NEAR(g.sourceRect.x(), (1000 - 493.46) / 2, 0.01);
    EXPECT_NEAR(g.sourceRect.y(), 0, 0.01);

    const auto inside = gfx::processGeometry(1000, 800, {100, 100, 400, 400}, 0, {100, 50}, true);
    // The scale is max(100 / 400, 50 / 400) = 0.25, so 400 x 200 of the crop is used. Centring
    // adds (400 - 200) / 2 to the crop's own y of 100.
    EXPECT_EQ(inside.sourceRect, (Rect{100, 200, 400, 200}));
    const auto sideways = gfx::processGeometry(1000, 1000, Rect::null(), 3, {302, 612}, true);
    // A sideways orientation swaps the sides of the drawing, since it is turned before it meets
    // the target.
    EXPECT_EQ(sideways.drawSize, (Size{612, 302}));

    // A crop of no area takes the whole bitmap, as a null one does.
    for (const Rect crop : {Rect{50, 50, 0, 0}, Rect{10, 10, 0, 300}, Rect{0, 0, 300, 0}}) {
        SCOPED_TRACE(crop.description());
        const auto empty = gfx::processGeometry(1000, 1000, crop, 0, {302, 612}, true);
        EXPECT_EQ(empty.scale, g.scale);
        EXPECT_EQ(empty.sourceRect, g.sourceRect);
    }
}

// The upright result looks as the platform shows the photo with its orientation. The two
// mirrored sideways orientations follow the drawing maps as given (y, x) and (sw - y, sh - x),
// which come out turned by a half turn against the platform's own drawing.
TEST(ImageAdditions, EveryOrientationComesOutUpright) {
    for (int o = 0; o < 8; ++o) {
        SCOPED_TRACE(o);
        // These orientations swap width and height. The target is swapped with them so that the 60
        // x 40 source is halved without cropping and all four quadrants stay in view.
        const bool sideways = o == 2 || o == 3 || o == 6 || o == 7;
        auto source = quadrants(60, 40);
        auto raw = RawBitmap::fromImage(*source);
        ASSERT_TRUE(raw);
        const Size target = sideways ? Size{20, 30} : Size{30, 20};
        auto processed = gfx::processCGImage(*raw, Rect::null(), o, target, true);
        ASSERT_TRUE(processed);
        EXPECT_EQ(processed->orientation(), Image::Orientation::Up);
        EXPECT_EQ(processed->pixelWidth(), int(target.width));
        EXPECT_EQ(processed->pixelHeight(), int(target.height));
        // The reference is the same picture tagged with the orientation and drawn by the other
        // path. The cast needs the loop's numbers to match the enum's values.
        auto shown = gfx::resizeToSize(*source->withScale(1, Image::Orientation(o)), target);
        ASSERT_TRUE(shown);
        const int w = int(target.width), h = int(target.height);
        // One point near the middle of each quadrant, away from the borders where scaling mixes
        // colours.
        for (const auto& [x, y] : {std::pair{w / 4, h / 4},
                                   {3 * w / 4, h / 4},
                                   {w / 4, 3 * h / 4},
                                   {3 * w / 4, 3 * h / 4}}) {
            const bool halfTurn = o == 6 || o == 7;
            // In a 20 x 30 target, for example, (5, 7) is compared with the reference at (14, 22).
            const int sx = halfTurn ? w - 1 - x : x;
            const int sy = halfTurn ? h - 1 - y : y;
            EXPECT_TRUE(near(processed->pixel(x, y), shown->pixel(sx, sy)))
                << "at " << x << "," << y;
        }
    }
}

TEST(ImageAdditions, SidewaysPhotoFillsTheTargetUpright) {
    auto raw = RawBitmap::fromImage(*quadrants(1000, 1000));
    for (int o : {2, 3}) {
        SCOPED_TRACE(o);
        auto processed = gfx::processCGImage(*raw, Rect::null(), o, {302, 612}, true);
        ASSERT_TRUE(processed);
        EXPECT_EQ(processed->size(), (Size{302, 612}));
        EXPECT_EQ(processed->orientation(), Image::Orientation::Up);
        // Opaque pixels in two opposite corners show that the turned drawing reached both ends of
        // the target.
        EXPECT_EQ(processed->pixel(0, 0).alpha8(), 255);
        EXPECT_EQ(processed->pixel(301, 611).alpha8(), 255);
    }
}

TEST(ImageAdditions, WithoutRotationTheOrientationStays) {
    auto raw = RawBitmap::fromImage(*quadrants(60, 40));
    auto processed = gfx::processCGImage(*raw, Rect::null(), 3, {30, 20}, false);
    ASSERT_TRUE(processed);
    // With the last argument false the pixels are only scaled, so orientation 3 passes on as a
    // tag, the target is not swapped and the top left stays red.
    EXPECT_EQ(processed->orientation(), Image::Orientation::Right);
    EXPECT_EQ(processed->scale(), 1);
    EXPECT_EQ(processed->pixelWidth(), 30);
    EXPECT_TRUE(near(processed->pixel(5, 5), kColours[0]));
}

TEST(ImageAdditions, BytesPerRowFollowTheComponentSize) {
    EXPECT_EQ(RawBitmap::bytesPerRowFor(32, 302), 1208u);
    EXPECT_EQ(RawBitmap::bytesPerRowFor(64, 302), 2416u);
    // A fractional width is rounded up to whole pixels before multiplying: 303 x 8 = 2424, whereas
    // 302.5 x 8 would give 2420. Below, 9 bits are rounded up to 2 bytes.
    EXPECT_EQ(RawBitmap::bytesPerRowFor(64, 302.5), 2424u);
    EXPECT_EQ(RawBitmap::bytesPerRowFor(1, 9), 2u);

    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        auto raw = RawBitmap::fromImage(*quadrants(60, 40), bits);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->bitsPerPixel, 4 * bits);
        auto processed = gfx::processRawBitmap(*raw, Rect::null(), 0, {30, 20}, true);
        ASSERT_TRUE(processed);
        EXPECT_EQ(processed->bitsPerComponent, bits);
        // Rows carry no padding: 30 pixels of four components take 120 bytes at 8 bits and 240 at
        // 16.
        EXPECT_EQ(processed->bytesPerRow, std::size_t(30 * 4 * bits / 8));
        auto image = processed->toImage();
        ASSERT_TRUE(image);
        EXPECT_TRUE(near(image->pixel(5, 5), kColours[0]));
        EXPECT_TRUE(near(image->pixel(25, 15), kColours[3]));
    }
}

TEST(ImageAdditions, BitmapsThatCannotBeMadeGiveNone) {
    EXPECT_FALSE(RawBitmap::create(0, 10, 8));
    EXPECT_FALSE(RawBitmap::create(10, 10, 12));
    // The sides multiply to 2^40 pixels, so the size must be refused before any memory is asked
    // for on the strength of a wrapped product.
    EXPECT_FALSE(RawBitmap::create(1 << 20, 1 << 20, 8));
    RawBitmap shortRows = *RawBitmap::create(4, 4, 8);
    // Sixteen pixels cannot fit in 10 bytes, so toImage() has to compare the buffer with the
    // stated dimensions before reading it.
    shortRows.bytes.resize(10);
    EXPECT_FALSE(shortRows.toImage());
    auto raw = RawBitmap::fromImage(*quadrants(60, 40));
    EXPECT_FALSE(gfx::processRawBitmap(*raw, Rect::null(), 0, {0, 20}, true));
    EXPECT_FALSE(gfx::processRawBitmap(*raw, {100, 100, 10, 10}, 0, {30, 20}, true))
        << "crop outside the bitmap";
}

}  // namespace

/*
 * Checks the image helpers: lookup by device, filling with a colour, scaling and cropping, turning
 * upright, content modes and loading from a file. Tests of pixels build small images whose colours
 * are known at each position, pass them through a helper and read back size, scale and chosen
 * pixels. Tests that need files write them below one base directory first. The current device and
 * the main bundle are shared state, so a test that depends on them sets them before calling the
 * helper.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/look/UIImageColor.h"
#include "app/look/UIImageDXImgFromColor.h"
#include "app/look/UIImageDesignImage.h"
#include "app/look/UIImageScaling.h"
#include "platform/base/Bundle.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"

namespace {

namespace fs = std::filesystem;
using Orientation = gfx::Image::Orientation;

// The system's temporary directory is used when the variable is unset. A variable set to an empty
// string is not null and gives an empty path, which makes the files relative to the working
// directory.
fs::path home() {
    const char* h = std::getenv("CORVANA_HOME");
    return h ? fs::path(h) : fs::temp_directory_path();
}

// An image whose columns are bands of the given colours, `band` pixels wide each.
std::shared_ptr<gfx::Image> bands(const std::vector<gfx::Color>& colours, double band,
                                  double height) {
    // Scale 1 makes points and pixels the same, so tests can work out pixel positions from the
    // band width: four bands of 50 give 200 pixels, and band i covers 50 * i up to 50 * (i + 1).
    gfx::Context ctx({band * colours.size(), height}, 1);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        ctx.setFillColor(colours[i]);
        ctx.fillRect({band * i, 0, band, height});
    }
    return ctx.makeImage();
}

// A 4 x 3 bitmap with a different colour in each pixel, so that any turn or flip shows.
std::shared_ptr<gfx::Image> marked() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Red depends on the column and green on the row, so no two pixels match. Values stay
            // within a byte: at x = 3, y = 2 they are 180, 200 and 200 - 60 - 60 = 80. Alpha is
            // opaque.
            rgba.insert(rgba.end(), {std::uint8_t(x * 60), std::uint8_t(y * 100),
                                     std::uint8_t(200 - x * 20 - y * 30), 255});
        }
    }
    return gfx::Image::fromRgba(4, 3, rgba);
}

}  // namespace

TEST(DesignImage, LooksUpTheDeviceImageWithoutFallingBack) {
    fs::path dir = home() / "bundle";
    fs::create_directories(dir);
    // Each name gets a file for one device only, so a lookup that fell back to the other device's
    // file would return an image where null is expected. The prefix before the underscore is what
    // selects the device.
    ASSERT_TRUE(bands({gfx::Color::red()}, 2, 2)->writePng((dir / "iPhone_play.png").string()));
    ASSERT_TRUE(bands({gfx::Color::blue()}, 2, 2)->writePng((dir / "iPad_stop.png").string()));
    // The lookups below search the main bundle, so it has to point at the new directory before the
    // first of them.
    base::Bundle::setMain(base::Bundle::atPath(dir.string()));

    ui::Device::current().setPhone(568);
    auto phone = UIImageDesignImage::pngImageNamed("play");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->pixel(0, 0), gfx::Color::red());
    EXPECT_EQ(UIImageDesignImage::pngImageNamed("stop"), nullptr);

    ui::Device::current().setPad();
    EXPECT_EQ(UIImageDesignImage::pngImageNamed("play"), nullptr);
    ASSERT_TRUE(UIImageDesignImage::pngImageNamed("stop"));
    // The device is still a pad here: this call asks for the phone image whatever the current
    // device is.
    EXPECT_TRUE(UIImageDesignImage::iPhoneImageNamed("play"));
}

TEST(ColorImage, FillsTheSizeAtTheScreenScaleAndKeepsTransparency) {
    ui::Device::current().setPhone(568, 2);
    auto image = UIImageColor::imageWithColor(gfx::Color(1, 0, 0, 0.5), {320, 50});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (gfx::Size{320, 50}));
    EXPECT_EQ(image->pixelWidth(), 640);
    // At screen scale 2 the 320 x 50 point image has 640 x 100 pixels, so (639, 99) is the last
    // one and shows the fill reaches the far corner. An alpha of 0.5 falls between two byte
    // values, hence the tolerance.
    EXPECT_TRUE(image->pixel(639, 99).isClose(gfx::Color(1, 0, 0, 0.5), 2.0 / 255));

    auto dot = UIImageDXImgFromColor::imageWithColor(gfx::Color::green());
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->size(), (gfx::Size{1, 1}));
    auto pixel = UIImageScaling::imageWithColor(gfx::Color::green());
    ASSERT_TRUE(pixel);
    EXPECT_EQ(pixel->pixelWidth(), 1);
    // Scale is 1 although the screen was set to 2, so this helper makes one real pixel, not one
    // point.
    EXPECT_EQ(pixel->scale(), 1);
}

TEST(Scaling, ScaleAndCropKeepsTheCentre) {
    // 200 x 100 in four 50-wide bands into 100 x 100: scaled 1:1, drawn from x = -50.
    auto image =
        bands({gfx::Color::red(), gfx::Color::green(), gfx::Color::blue(), gfx::Color::yellow()},
              50, 100);
    auto out = UIImageScaling::imageByScalingAndCroppingForSize(*image, {100, 100});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), 100);
    EXPECT_EQ(out->pixelHeight(), 100);
    // The output shows source columns 50 to 149. Output x = 25 is source x = 75, in the green
    // band, and x = 75 is source x = 125, in the blue one.
    EXPECT_EQ(out->pixel(25, 50), gfx::Color::green());
    EXPECT_EQ(out->pixel(75, 50), gfx::Color::blue());

    // A tall image into a wide target: scaled by the width, cropped top and bottom.
    auto tall = bands({gfx::Color::red()}, 10, 40);
    // The factors are 20 / 10 = 2 and 20 / 40 = 0.5. The larger gives 20 x 80, of which 30 rows go
    // at the top and 30 at the bottom; the smaller would give 5 x 20 and leave the corners empty.
    auto wide = UIImageScaling::imageByScalingAndCroppingForSize(*tall, {20, 20});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pixel(0, 0), gfx::Color::red());
    EXPECT_EQ(wide->pixel(19, 19), gfx::Color::red());
}

TEST(Scaling, ResizingTurnsEveryOrientationUpright) {
    // Where raw pixel (i, j) of the 4 x 3 bitmap shows for each orientation (the EXIF meanings:
    // left-mirrored is the transpose, right-mirrored the transverse).
    struct Case {
        Orientation orientation;
        int (*x)(int i, int j);
        int (*y)(int i, int j);
    };
    // Each pair of functions maps a raw position to the shown one. For Left, raw (0, 0) shows at
    // (0, 3) and raw (3, 0) at (0, 0), so the four quarter-turned cases come out 3 wide and 4
    // high.
    const Case cases[] = {
        {Orientation::Up, [](int i, int) { return i; }, [](int, int j) { return j; }},
        {Orientation::Down, [](int i, int) { return 3 - i; }, [](int, int j) { return 2 - j; }},
        {Orientation::Left, [](int, int j) { return j; }, [](int i, int) { return 3 - i; }},
        {Orientation::Right, [](int, int j) { return 2 - j; }, [](int i, int) { return i; }},
        {Orientation::UpMirrored, [](int i, int) { return 3 - i; }, [](int, int j) { return j; }},
        {Orientation::DownMirrored, [](int i, int) { return i; }, [](int, int j) { return 2 - j; }},
        {Orientation::LeftMirrored, [](int, int j) { return j; }, [](int i, int) { return i; }},
        {Orientation::RightMirrored, [](int, int j) { return 2 - j; },
         [](int i, int) { return 3 - i; }},
    };
    auto raw = marked();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << int(c.orientation));
        // Only the orientation label changes; the raw pixels stay as they are, so one bitmap
        // serves all the cases.
        auto image = raw->withScale(1, c.orientation);
        // The target is the shown size, so nothing is scaled, and without interpolation
        // neighbouring colours cannot blend. What remains to be tested is the turn or flip alone.
        auto got =
            UIImageScaling::resizedImage(*image, image->size(), gfx::InterpolationQuality::None);
        ASSERT_TRUE(got);
        // The turn must now be in the pixels themselves. A result that kept the old label would be
        // turned a second time when drawn.
        EXPECT_EQ(got->orientation(), Orientation::Up);
        ASSERT_EQ(got->size(), image->size());
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(got->pixel(c.x(i, j), c.y(i, j)).isClose(raw->pixel(i, j), 2.0 / 255))
                    << "raw " << i << "," << j;
            }
        }
    }
}

TEST(Scaling, ResizingARightImageMakesABitmapOfTheNewSize) {
    // The raw bitmap is 40 x 30, but turned to the right it shows as 30 x 40, which is the size
    // asked for below.
    auto image = bands({gfx::Color::red()}, 40, 30)->withScale(1, Orientation::Right);
    auto out = UIImageScaling::resizedImage(*image, {30, 40}, gfx::InterpolationQuality::High);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), 30);
    EXPECT_EQ(out->pixelHeight(), 40);
    EXPECT_EQ(out->pixel(15, 20), gfx::Color::red());
}

TEST(Scaling, ContentModesFitOrFillAndRejectOthers) {
    auto image = bands({gfx::Color::red()}, 400, 200);
    auto fit = UIImageScaling::resizedImageWithContentMode(
        *image, ui::ContentMode::ScaleAspectFit, {100, 100}, gfx::InterpolationQuality::Default);
    auto fill = UIImageScaling::resizedImageWithContentMode(
        *image, ui::ContentMode::ScaleAspectFill, {100, 100}, gfx::InterpolationQuality::Default);
    // There are two layers to check: the result may hold an error instead of a value, and the
    // value is itself a pointer that may be null.
    ASSERT_TRUE(fit.ok() && *fit);
    ASSERT_TRUE(fill.ok() && *fill);
    // The ratios are 100 / 400 = 0.25 and 100 / 200 = 0.5. Fit takes the smaller, giving 100 x 50;
    // fill takes the larger, giving 200 x 100, and does not crop the overflow.
    EXPECT_EQ((*fit)->size(), (gfx::Size{100, 50}));
    EXPECT_EQ((*fill)->size(), (gfx::Size{200, 100}));

    auto bad = UIImageScaling::resizedImageWithContentMode(
        *image, ui::ContentMode::Center, {100, 100}, gfx::InterpolationQuality::Default);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().domain(), UIImageScaling::kInvalidArgumentDomain);
    // The message ends in the mode's numeric value, so reordering the enumeration would change
    // this text.
    EXPECT_EQ(bad.error().localizedDescription(), "Unsupported content mode: 4");
}

TEST(Scaling, ImmediateLoadDecodesAtScaleOne) {
    fs::path file = home() / "photo@2x.png";
    ASSERT_TRUE(bands({gfx::Color::red(), gfx::Color::blue()}, 3, 2)->writePng(file.string()));
    auto image = UIImageScaling::imageImmediateLoadWithContentsOfFile(file.string());
    ASSERT_TRUE(image);
    // The "@2x" in the file name would normally mark a scale of 2; this loader ignores it, so two
    // bands of 3 give a width of 6 in points and pixels alike.
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->pixelWidth(), 6);
    EXPECT_EQ(image->pixel(0, 0), gfx::Color::red());
    EXPECT_EQ(image->pixel(5, 1), gfx::Color::blue());

    EXPECT_EQ(UIImageScaling::imageImmediateLoadWithContentsOfFile((home() / "none.png").string()),
              nullptr);
    fs::path junk = home() / "junk.png";
    std::FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("not a png", f);
    // Closing flushes the text to disk, so the loader meets a file that exists but cannot be
    // decoded. That gives null, just like a missing file.
    std::fclose(f);
    EXPECT_EQ(UIImageScaling::imageImmediateLoadWithContentsOfFile(junk.string()), nullptr);
}

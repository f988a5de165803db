/*
 * Exercises loading, decoding, naming and deriving of images, mostly by writing small generated
 * pictures to a folder and reading them back. Loading by path reads the file at once but leaves
 * decoding until pixels are needed, so several tests depend on the order in which they check the
 * size, look at the log and touch a pixel. Other entry points decode immediately, at full or
 * reduced size. Named lookups go through a resolver and a preferred scale that are shared by the
 * whole process, so the fixture installs and resets them around each test. Failures are expected
 * to give an empty result, and usually a log line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "GfxTestSupport.h"
#include "content/HostileMedia.h"
#include "platform/base/Bundle.h"
#include "platform/gfx/Image.h"
#include "support/NamedPipe.h"

using gfx::Color;
using gfx::EdgeInsets;
using gfx::Image;
using gfx::Size;

namespace {

// A 16x8 image: a red-to-blue ramp across, alpha falling down the rows.
std::vector<std::uint8_t> rampPixels(int w, int h, bool opaque) {
    // The width must be at least 2, as the ramp divides by w - 1. The falling alpha reaches 45 in
    // row 7 and would go below zero and wrap from row 9 on, so translucent ramps should stay at
    // nine rows or fewer.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px.push_back(std::uint8_t(255 * x / (w - 1)));
            px.push_back(80);
            px.push_back(std::uint8_t(255 - 255 * x / (w - 1)));
            px.push_back(opaque ? 255 : std::uint8_t(255 - 30 * y));
        }
    }
    return px;
}

// The folder the tests write into. The null check is needed because getenv() returns null for an
// unset variable, and a path cannot be built from that.
std::filesystem::path home() {
    const char* h = std::getenv("CORVANA_HOME");
    return h ? h : std::filesystem::temp_directory_path();
}

// An existing file of that name is overwritten, which one test uses to replace a picture already
// loaded. The stream closes on return, so the bytes are flushed before the caller opens the path.
std::string writeFile(const std::string& name, const base::Data& data) {
    auto path = home() / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path.string();
}

}  // namespace

TEST(Image, PngRoundTripKeepsSizeAndPixels) {
    auto original = Image::fromRgba(16, 8, rampPixels(16, 8, false));
    ASSERT_TRUE(original);
    auto png = original->pngData();
    ASSERT_TRUE(png);
    auto decoded = Image::fromData(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 16);
    EXPECT_EQ(decoded->pixelHeight(), 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Premultiplied storage may move a channel of a translucent pixel by a step.
            EXPECT_TRUE(decoded->pixel(x, y).isClose(original->pixel(x, y), 2.5 / 255))
                << x << "," << y;
        }
    }
}

TEST(Image, JpegRoundTripIsCloseAndDropsAlpha) {
    auto original = Image::fromRgba(16, 8, rampPixels(16, 8, true));
    auto jpeg = original->jpegData(0.95);
    ASSERT_TRUE(jpeg);
    // Must be an ASSERT, since the next two lines index into the data. They expect the marker that
    // starts a JPEG stream.
    ASSERT_GT(jpeg->size(), 2u);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    auto decoded = Image::fromData(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (Size{16, 8}));
    // Left edge, middle and right edge of the ramp. The tolerance is much wider than for PNG
    // because JPEG is lossy.
    for (int x : {0, 7, 15}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(decoded->pixel(x, 4).isClose(original->pixel(x, 4), 20.0 / 255));
        EXPECT_EQ(decoded->pixel(x, 4).alpha8(), 255);
    }
}

TEST(Image, MalformedDataGivesNoneAndALogLine) {
    auto png = Image::fromRgba(4, 4, rampPixels(4, 4, true))->pngData();
    // The signature and header chunk of a PNG take 33 bytes, so 40 bytes keep a whole header but
    // stop inside the next chunk.
    base::Data truncated(png->begin(), png->begin() + 40);
    // A PNG header claiming 100000 x 100000 pixels.
    base::Data huge(png->begin(), png->begin() + 33);
    // Width sits at offset 16 and height at offset 20, each as four bytes with the most
    // significant first: 0x000186A0 is 100000.
    huge[16] = 0x00;
    huge[17] = 0x01;
    huge[18] = 0x86;
    huge[19] = 0xA0;
    huge[20] = 0x00;
    huge[21] = 0x01;
    huge[22] = 0x86;
    huge[23] = 0xA0;
    struct Case {
        const char* what;
        base::Data data;
    } cases[] = {
        {"empty", {}},
        {"text", base::Data{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"truncated png", truncated},
        {"huge png", huge},
        {"jpeg marker only", base::Data{0xFF, 0xD8, 0xFF, 0xE0, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that a line logged by an earlier one cannot satisfy the
        // check.
        gfxtest::LogCapture log;
        EXPECT_FALSE(Image::fromData(c.data));
        EXPECT_FALSE(log.messages().empty());
    }
}

TEST(Image, FilesCarryTheirScaleInTheName) {
    auto png = Image::fromRgba(40, 20, rampPixels(40, 20, true))->pngData();
    auto plain = Image::fromFile(writeFile("badge.png", *png));
    auto retina = Image::fromFile(writeFile("badge@2x.png", *png));
    ASSERT_TRUE(plain && retina);
    EXPECT_EQ(plain->size(), (Size{40, 20}));
    // The @2x suffix sets the scale, so 40 x 20 pixels measure 20 x 10 points. The suffix stays
    // part of the image's name.
    EXPECT_EQ(retina->scale(), 2);
    EXPECT_EQ(retina->size(), (Size{20, 10}));
    EXPECT_EQ(retina->pixelWidth(), 40);
    EXPECT_EQ(retina->name(), "badge@2x.png");

    gfxtest::LogCapture log;
    EXPECT_FALSE(Image::fromFile((home() / "missing.png").string()));
    EXPECT_TRUE(log.contains("missing.png"));
}

// A picture file is read at once and decoded when first used: its size is known before, a body
// cut short is found only then and drawn clear, and what is drawn is the file as it was read.
TEST(Image, FilesAreReadAtOnceAndDecodedWhenFirstUsed) {
    const auto expected = Image::fromRgba(10, 10, rampPixels(10, 10, true));
    base::Data png = *expected->pngData();
    const std::string whole = writeFile("whole@2x.png", png);
    // The first half still holds the header, which is why the size can be known while the body is
    // incomplete.
    base::Data cutPng(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
    const std::string cut = writeFile("cut-short.png", cutPng);

    gfxtest::LogCapture log;
    auto image = Image::fromFile(whole);
    auto damaged = Image::fromFile(cut);
    ASSERT_TRUE(image && damaged);
    EXPECT_EQ(image->size(), (Size{5, 5}));
    EXPECT_EQ(damaged->size(), (Size{10, 10}));
    EXPECT_EQ(damaged->name(), "cut-short.png");
    // This has to come before the first pixel is read: an empty log shows that the damaged body
    // has not been decoded yet.
    EXPECT_TRUE(log.messages().empty());

    // Replaced after it was read: the picture stays the one read.
    writeFile("whole@2x.png", base::Data{'g', 'o', 'n', 'e'});
    // Asking for the pixels triggers the decoding, after the file was overwritten, so equality
    // proves that the bytes were kept in memory.
    EXPECT_EQ(image->rgba(), expected->rgba());
    // Reading a pixel forces the decoding that fails. Only then is the log line due.
    EXPECT_EQ(damaged->pixel(5, 5), Color::clear());
    EXPECT_TRUE(log.contains("cut-short.png"));

    // Decoded now, the cut file is none.
    EXPECT_FALSE(Image::fromFileDecoded(cut));
    EXPECT_TRUE(Image::fromFileDecoded(writeFile("again.png", png)));
}

TEST(Image, FilesDecodedToFillAPlaceComeAtTheSmallestSizeThatCoversIt) {
    // Left half red, right half blue, so a scaled decode shows whether it kept the picture.
    auto halves = [](int w, int h) {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool left = x < w / 2;
                px.insert(px.end(),
                          {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255), 255});
            }
        return Image::fromRgba(w, h, px);
    };
    auto photo = halves(640, 480);
    const std::string jpeg = writeFile("photo.jpg", *photo->jpegData(0.9));
    const std::string png = writeFile("photo.png", *photo->pngData());
    const std::string retinaPng = writeFile("photo@2x.png", *photo->pngData());
    // A reduced bitmap must still cover both sides of the place. For {100, 170}, two eighths would
    // give 160 x 120, too low, so three eighths are used: 240 x 180. A PNG is halved while it
    // still covers: 640 x 480 goes to 320 x 240 and 160 x 120 for {150, 110}, but stays whole for
    // {330, 100}, because 320 is less than 330.
    struct Case {
        const char* what;
        std::string path;
        Size pixels;
        int width, height;  // the decoded bitmap
    } cases[] = {
        // The codec's scales go in eighths: 1/2 is the least that covers 210 × 210.
        {"jpeg thumbnail", jpeg, {210, 210}, 320, 240},
        {"jpeg, one side decides", jpeg, {100, 170}, 240, 180},
        {"jpeg an eighth", jpeg, {60, 40}, 80, 60},
        {"jpeg at its own size", jpeg, {640, 480}, 640, 480},
        {"jpeg never larger", jpeg, {1000, 1000}, 640, 480},
        {"png halved twice", png, {150, 110}, 160, 120},
        {"png not halved below the place", png, {330, 100}, 640, 480},
        {"retina png", retinaPng, {210, 210}, 320, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = Image::fromFileToFill(c.path, c.pixels);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        // Points as the whole file has them.
        auto whole = Image::fromFile(c.path);
        // Reducing the bitmap must not change the layout: for photo.jpg, 320 pixels across still
        // stand for 640 points.
        EXPECT_NEAR(image->size().width, whole->size().width, 1e-9);
        EXPECT_NEAR(image->size().height, whole->size().height, 1e-9);
        const int y = c.height / 2;
        // A quarter and three quarters across are the middles of the two halves, clear of the
        // border where scaling and JPEG blend red and blue.
        EXPECT_TRUE(image->pixel(c.width / 4, y).isClose(Color::red(), 24.0 / 255));
        EXPECT_TRUE(image->pixel(3 * c.width / 4, y).isClose(Color::blue(), 24.0 / 255));
    }

    gfxtest::LogCapture log;
    EXPECT_FALSE(Image::fromFileToFill((home() / "missing.jpg").string(), {10, 10}));
    EXPECT_FALSE(
        Image::fromFileToFill(writeFile("cut.jpg", base::Data{0xFF, 0xD8, 0xFF, 0xE0}), {10, 10}));
    EXPECT_TRUE(log.contains("missing.jpg"));
}

// A file of a megabyte or less can hold a picture of 64 million pixels: it is decoded at the size
// it is drawn at (a JPEG at its codec's scales), within a budget of 2048 × 2048 pixels, or refused.
TEST(Image, PicturesOfManyPixelsAreDecodedSmallerOrRefused) {
    auto asData = [](const std::string& bytes) { return base::Data(bytes.begin(), bytes.end()); };
    const std::string bigJpeg =
        writeFile("big.jpg", asData(peers::hostile_media::hugeJpeg(8192, 8192)));
    const std::string wideJpeg =
        writeFile("wide.jpg", asData(peers::hostile_media::hugeJpeg(16384, 1024)));
    const std::string widePng =
        writeFile("wide.png", asData(peers::hostile_media::hugePng(16384, 4096)));
    const std::string bigPng =
        writeFile("big.png", asData(peers::hostile_media::hugePng(8192, 8192)));
    const std::string screenPng =
        writeFile("screen.png", asData(peers::hostile_media::hugePng(2048, 1536)));
    auto whole = Image::fromRgba(640, 480, rampPixels(640, 480, true))->jpegData(0.9);
    // Half of the file keeps the header with its size but loses rows, so refusing it takes an
    // actual decode and not just a header check.
    const std::string cutJpeg =
        writeFile("cut.jpg", base::Data(whole->begin(), whole->begin() + long(whole->size() / 2)));
    const auto bigBytes = asData(peers::hostile_media::hugeJpeg(8192, 8192));
    const std::string cutBigJpeg = writeFile(
        "cutbig.jpg", base::Data(bigBytes.begin(), bigBytes.begin() + long(bigBytes.size() / 2)));

    // ToFill names a place of 300 x 300, Deferred leaves decoding until the pixels are wanted, and
    // Decoded decodes the file during the call.
    enum class How { ToFill, Deferred, Decoded };
    // The budget is 4,194,304 pixels. For 8192 x 8192 a half is still 4096 x 4096, so a quarter is
    // taken, which meets the budget exactly, and 16384 x 1024 meets it at a half. The thumbnail
    // goes from 1024 to 512 but not to 256, which would no longer cover 300. The PNGs over the
    // budget are refused, while 2048 x 1536 is 3,145,728 pixels and fits.
    struct Case {
        const char* what;
        std::string path;
        How how;
        int width, height;  // the bitmap; 0: refused
        double points;      // the width in points
    } cases[] = {
        // An eighth covers 300 × 300; halved once more it still does.
        {"jpeg thumbnail", bigJpeg, How::ToFill, 512, 512, 8192},
        {"jpeg drawn later", bigJpeg, How::Deferred, 2048, 2048, 8192},
        {"jpeg decoded now", bigJpeg, How::Decoded, 2048, 2048, 8192},
        // Its own size is over the budget; a half is not.
        {"wide jpeg", wideJpeg, How::Decoded, 8192, 512, 16384},
        {"wide png thumbnail", widePng, How::ToFill, 0, 0, 0},
        {"wide png drawn later", widePng, How::Deferred, 0, 0, 0},
        {"big png decoded now", bigPng, How::Decoded, 0, 0, 0},
        {"png of a tablet's screen", screenPng, How::Decoded, 2048, 1536, 2048},
        {"cut jpeg", cutJpeg, How::Decoded, 0, 0, 0},
        {"cut jpeg thumbnail", cutJpeg, How::ToFill, 0, 0, 0},
        {"cut big jpeg", cutBigJpeg, How::Decoded, 0, 0, 0},
        {"cut big jpeg thumbnail", cutBigJpeg, How::ToFill, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gfxtest::LogCapture log;
        std::shared_ptr<Image> image;
        if (c.how == How::ToFill) image = Image::fromFileToFill(c.path, {300, 300});
        if (c.how == How::Deferred) image = Image::fromFile(c.path);
        if (c.how == How::Decoded) image = Image::fromFileDecoded(c.path);
        if (c.width == 0) {
            EXPECT_FALSE(image);
            // A refusal must leave a log line. The continue then keeps the checks below from using
            // an empty pointer.
            EXPECT_FALSE(log.messages().empty());
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        // The width in points is that of the full picture, however far the bitmap was reduced.
        EXPECT_NEAR(image->size().width, c.points, 1e-9);
        // Opaque all over, not the clear of a picture that did not decode.
        EXPECT_EQ(image->pixel(c.width / 2, c.height / 2).alpha8(), 255);
    }
}

TEST(Image, WritePngReportsFailure) {
    auto image = Image::filled(Color::red(), {2, 2});
    EXPECT_TRUE(image->writePng((home() / "red.png").string()));
    EXPECT_TRUE(Image::fromFile((home() / "red.png").string()));
    // The parent folder does not exist, so the file cannot be opened, and the returned status must
    // convert to false.
    auto status = image->writePng((home() / "no-such-dir" / "red.png").string());
    EXPECT_FALSE(status);
}

// A picture is read without waiting and only when it is a regular file: a named pipe, a link to
// one or a folder under a picture's name gives none at once, never a reader held.
TEST(Image, WhatIsNoRegularFileIsNotReadAsAPicture) {
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    testsupport::NamedPipe pipe((home() / "pipe.png").string());
    ASSERT_TRUE(pipe.made());
    // The link shows that the kind of file is judged by what a link leads to, not by the link
    // itself.
    std::filesystem::create_symlink(home() / "pipe.png", home() / "link.png");
    std::filesystem::create_directory(home() / "folder.png");
    for (const char* name : {"pipe.png", "link.png", "folder.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Image::fromFile((home() / name).string()));
        EXPECT_FALSE(Image::fromFileToFill((home() / name).string(), {8, 8}));
    }
    // Comes last, so that it covers every attempt above, both direct and through the link.
    EXPECT_FALSE(pipe.heldAReader());
}

// Replaces the lookup of image files with a map held by the fixture, and counts the calls so that
// a test can tell a cached image from a new lookup.
class NamedImages : public ::testing::Test {
  protected:
    void SetUp() override {
        auto png1 = Image::fromRgba(10, 10, rampPixels(10, 10, true))->pngData();
        auto png2 = Image::fromRgba(20, 20, rampPixels(20, 20, true))->pngData();
        files_["btn_video.png"] = writeFile("btn_video.png", *png1);
        files_["btn_video@2x.png"] = writeFile("btn_video@2x.png", *png2);
        files_["photo.jpg"] =
            writeFile("photo.jpg", *Image::fromRgba(10, 10, rampPixels(10, 10, true))->jpegData());
        // The lambda captures this, so it must be removed before the fixture is destroyed. It
        // reads the map at call time, which lets a test add files after SetUp.
        Image::setNamedResolver(
            [this](const std::string& name, const std::string& type) -> std::optional<std::string> {
                ++lookups_;
                // Keys are whole file names: the name and type are joined with a dot, as in
                // "photo" and "jpg".
                auto it = files_.find(name + "." + type);
                if (it == files_.end()) return std::nullopt;
                return it->second;
            });
    }
    // Both settings outlive the test. A resolver left behind would point to a destroyed fixture,
    // and a scale of 2 would change which file later tests get.
    void TearDown() override {
        Image::setNamedResolver({});
        Image::setPreferredScale(1);
    }

    std::map<std::string, std::string> files_;
    int lookups_ = 0;
};

TEST_F(NamedImages, OneSharedImagePerName) {
    auto a = Image::named("btn_video");
    ASSERT_TRUE(a);
    // The count is taken after the first call because one name may need several lookups. What
    // matters is that the second call adds none.
    const int lookups = lookups_;
    auto b = Image::named("btn_video");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(lookups_, lookups);  // served from the cache
    EXPECT_EQ(a->scale(), 1);
    EXPECT_EQ(Image::named("btn_video.png")->size(), (Size{10, 10}));
    // Only a .jpg of this name exists, so a name without an extension must be tried with more than
    // the PNG type.
    EXPECT_TRUE(Image::named("photo"));
}

TEST_F(NamedImages, RetinaScreensPreferTheDoubleSizeFile) {
    // Set before the name is asked for, as it decides which file is chosen. The 20 pixel file at
    // scale 2 measures 10 points, the same as the plain one.
    Image::setPreferredScale(2);
    auto image = Image::named("btn_video");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (Size{10, 10}));
    EXPECT_EQ(image->pixelWidth(), 20);
}

TEST_F(NamedImages, DecodeOnFirstUseWithTheFilesPixels) {
    auto image = Image::named("btn_video");
    ASSERT_TRUE(image);
    // The derived image is made before anything has been decoded, so both must end up with the
    // file's pixels. The new orientation does not reorder the stored bytes.
    auto derived = image->withScale(2, Image::Orientation::Left);
    const auto expected = Image::fromRgba(10, 10, rampPixels(10, 10, true));
    EXPECT_EQ(derived->rgba(), expected->rgba());
    EXPECT_EQ(image->pixel(9, 3), expected->pixel(9, 3));
    EXPECT_EQ(image->cropped(gfx::Rect(2, 2, 4, 4))->pixelWidth(), 4);
}

// A file whose header reads but whose data is cut short still has its size, and draws clear.
TEST_F(NamedImages, ACutFileDrawsEmptyAtItsSize) {
    base::Data png = *Image::fromRgba(10, 10, rampPixels(10, 10, true))->pngData();
    png.resize(png.size() / 2);
    files_["cut.png"] = writeFile("cut.png", png);
    gfxtest::LogCapture log;
    auto image = Image::named("cut");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{10, 10}));
    // The pixel is read before the log is checked, since the damage is reported when decoding is
    // attempted.
    EXPECT_EQ(image->pixel(5, 5), Color::clear());
    EXPECT_TRUE(log.contains("cut.png"));
}

TEST_F(NamedImages, MissingNamesGiveNoneAndALogLine) {
    gfxtest::LogCapture log;
    EXPECT_FALSE(Image::named("iPhone_nothing"));
    EXPECT_FALSE(Image::named(""));
    EXPECT_TRUE(log.contains("iPhone_nothing"));
}

// Runs outside the NamedImages fixture, so no test resolver is installed and the name is looked up
// in the main bundle.
TEST(Image, PackageImagesResolveThroughTheBundleByDefault) {
    auto dir = home() / "package";
    std::filesystem::create_directories(dir);
    auto png = Image::fromRgba(3, 3, rampPixels(3, 3, true))->pngData();
    std::ofstream(dir / "Info.json") << "{}";
    std::ofstream out(dir / "dot.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    // Closed explicitly, because the stream is still in scope and unwritten bytes could otherwise
    // be missing when the image is loaded.
    out.close();
    base::Bundle::setMain(base::Bundle::atPath(dir.string()));
    auto image = Image::named("dot");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 3);
}

TEST(Image, CapsAreKeptForNineSliceDrawing) {
    auto image = Image::fromRgba(20, 30, rampPixels(20, 30, true));
    auto stretchy = image->stretchableImage(9, 14);
    // One pixel between the caps is left to stretch: the right cap is 20 - 9 - 1 = 10 and the
    // bottom cap 30 - 14 - 1 = 15. Insets are in the order top, left, bottom, right.
    EXPECT_EQ(stretchy->capInsets(), (EdgeInsets{14, 9, 15, 10}));
    EXPECT_EQ(stretchy->leftCapWidth(), 9);
    EXPECT_EQ(stretchy->resizingMode(), Image::ResizingMode::Stretch);
    EXPECT_FALSE(image->hasCapInsets());  // the original is unchanged

    auto tiled = image->resizableImage({0, 12, 0, 12});
    EXPECT_EQ(tiled->resizingMode(), Image::ResizingMode::Tile);
    EXPECT_EQ(tiled->capInsets(), (EdgeInsets{0, 12, 0, 12}));
    EXPECT_EQ(&tiled->bitmap(), &image->bitmap());  // pixels are shared
}

TEST(Image, CroppingScaleAndOrientation) {
    auto image = Image::fromRgba(16, 8, rampPixels(16, 8, true));
    auto part = image->cropped({{12, 2}, {10, 10}});  // clipped to the bitmap
    ASSERT_TRUE(part);
    // The request reaches x = 22 and y = 12, so clipping to 16 x 8 leaves 16 - 12 = 4 columns and
    // 8 - 2 = 6 rows.
    EXPECT_EQ(part->pixelWidth(), 4);
    EXPECT_EQ(part->pixelHeight(), 6);
    EXPECT_EQ(part->pixel(0, 0), image->pixel(12, 2));
    EXPECT_FALSE(image->cropped({{20, 20}, {5, 5}}));

    auto turned = image->withScale(2, Image::Orientation::Right);
    // At scale 2 the 16 x 8 pixels measure 8 x 4 points, and the quarter turn swaps the sides.
    EXPECT_EQ(turned->size(), (Size{4, 8}));
    // Reading outside the bitmap gives clear, not an error.
    EXPECT_EQ(image->pixel(-1, 0), Color::clear());
    // Four RGBA pixels need 16 bytes, so three are refused.
    EXPECT_FALSE(Image::fromRgba(2, 2, {1, 2, 3}));
}

/*
 * Exercises the elapsed-time texts, the background picture loader and the before/after collage of
 * the social core. The time test feeds stamps measured back from one clock reading and compares
 * the short texts. The picture tests write small files to the temporary directory, load them
 * through a ticket and turn the main run loop until the callback has delivered. Expected pixel
 * counts depend on the simulated phone, so each loading test sets the device before it asks for a
 * picture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSocialImage.h"
#include "social/core/QVSSocialString.h"

namespace {

// The text keeps one unit and drops the remainder. 59 min 59 s is 3599 seconds and stays "59m",
// 10079 minutes is one minute short of seven days and gives "6d", and 10080 gives "1w". Anything
// under a minute, in the future or not a number gives an empty text.
TEST(SocialText, ElapsedTimeTakesTheLargestWholeUnit) {
    QVSLocalizer::localizer()->reloadBundleWithLanguage("en");
    const double now = base::Clock::current()->now().seconds();
    struct Case {
        const char* name;
        base::Value stamp;
        const char* text;
    };
    const Case cases[] = {
        {"none", base::Value(), ""},
        {"not a number", base::Value("yesterday"), ""},
        {"30 seconds", base::Value(now - 30), ""},
        {"in the future", base::Value(now + 3600), ""},
        {"one minute", base::Value(now - 60), "1m"},
        {"59 minutes", base::Value(now - 59 * 60 - 59), "59m"},
        {"60 minutes", base::Value(now - 3600), "1h"},
        {"3 h 59 min", base::Value(now - 3 * 3600 - 59 * 60), "3h"},
        {"10079 minutes", base::Value(now - 10079 * 60.0), "6d"},
        {"10080 minutes", base::Value(now - 10080 * 60.0), "1w"},
        {"a whole integer stamp", base::Value(std::int64_t(now) - 172800), "2d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QVSSocialString::timeElapsedString(c.stamp), c.text);
    }
    QVSLocalizer::localizer()->reloadBundleWithLanguage("ru");
    EXPECT_EQ(QVSSocialString::timeElapsedString(base::Value(now - 7200)), "2ч");
}

std::shared_ptr<gfx::Image> loaded(const std::string& path, gfx::Size size, bool rounded) {
    // The outer optional tells "not called yet" from "called with a null image", which is a valid
    // answer for a file that cannot be read. The ticket has to stay alive through the wait,
    // because releasing it cancels the delivery.
    std::optional<std::shared_ptr<gfx::Image>> result;
    auto ticket = QVSSocialImage::backgroundLoad(
        path, size, rounded, [&](std::shared_ptr<gfx::Image> image) { result = image; });
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
    return result.value_or(nullptr);
}

// The extension picks the encoding: ".png" is written losslessly, any other name as JPEG at
// quality 0.9.
std::string writtenPicture(const std::string& name, gfx::Color color, gfx::Size size) {
    const std::string path = base::files::join(base::files::tmpPath(), name);
    auto picture = gfx::Image::filled(color, size);
    auto bytes = name.ends_with(".png") ? picture->pngData() : picture->jpegData(0.9);
    EXPECT_TRUE(bytes && base::writeFileAtomically(path, *bytes).ok());
    return path;
}

TEST(SocialImage, BackgroundLoadFillsTheTargetAtTheScreenScale) {
    ui::Device::current().setPhone(568, 2);
    const std::string missing = base::files::join(base::files::tmpPath(), "missing.png");
    // For a missing file the plain load delivers null, while the rounded one still delivers an
    // image of the full target size, transparent at its centre.
    EXPECT_EQ(loaded(missing, {40, 40}, false), nullptr);
    auto empty = loaded(missing, {40, 40}, true);
    ASSERT_TRUE(empty);
    // The size equals the pixel count, so the 2x screen is already multiplied in: 40 points become
    // a size of 80.
    EXPECT_DOUBLE_EQ(empty->size().width, 80);
    EXPECT_EQ(empty->pixelWidth(), 80);
    EXPECT_EQ(empty->pixel(40, 40).a(), 0);

    const std::string path = base::files::join(base::files::tmpPath(), "red.png");
    // The source is smaller than the target and not square, so an 80 by 80 result shows that it is
    // scaled up to fill.
    auto red = gfx::Image::filled(gfx::Color(1, 0, 0), {30, 20});
    ASSERT_TRUE(red->pngData());
    base::Data bytes = *red->pngData();
    ASSERT_TRUE(base::writeFileAtomically(path, bytes).ok());
    auto square = loaded(path, {40, 40}, false);
    ASSERT_TRUE(square);
    EXPECT_DOUBLE_EQ(square->size().width, 80);
    EXPECT_DOUBLE_EQ(square->size().height, 80);
    // A rounded avatar is decoded at the same pixel size: 40 points on a 2x screen, 80 pixels.
    auto circle = loaded(path, {40, 40}, true);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->pixelWidth(), 80);
    EXPECT_EQ(circle->pixelHeight(), 80);
    // Pixel (1, 1) is about 55 pixels from the centre at (40, 40), outside the circle's radius of
    // 40.
    EXPECT_EQ(circle->pixel(1, 1).a(), 0) << "corners are cut";
    EXPECT_GT(circle->pixel(circle->pixelWidth() / 2, circle->pixelHeight() / 2).a(), 0.9);
}

TEST(SocialImage, ALoadLetGoOfIsNeverDeliveredAndAPausedCellLoadWaitsForTheScreen) {
    ui::Device::current().setPhone(568, 2);
    const std::string path = writtenPicture("photo.jpg", gfx::Color(0, 0, 1), {640, 640});
    bool dropped = false;
    auto ticket = QVSSocialImage::backgroundLoad(
        path, {105, 105}, false, [&](std::shared_ptr<gfx::Image>) { dropped = true; });
    // Released before the run loop turns again, so the callback cannot have run yet.
    ticket.reset();
    // A later load on the same queue has been delivered: the dropped one was passed over.
    auto thumbnail = loaded(path, {105, 105}, false);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelWidth(), 210);
    // JPEG is lossy, so the blue is compared with a threshold and not with exactly 1.
    EXPECT_GT(thumbnail->pixel(105, 105).b(), 0.9);
    // The condition never holds, so this spends the whole 0.2 seconds giving a stray delivery time
    // to show up.
    base::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(dropped);

    QVSCellPictureLoad load;
    // Set before start(), so the load is held back from its beginning and stays pending until the
    // cell returns to the screen.
    load.setOnScreen(false);
    std::shared_ptr<gfx::Image> shown;
    load.start(path, {40, 40}, true, [&](std::shared_ptr<gfx::Image> image) { shown = image; });
    EXPECT_TRUE(load.isPending());
    base::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(shown) << "nothing is decoded off the screen";
    load.setOnScreen(true);
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return shown != nullptr; }, 10));
    EXPECT_FALSE(load.isPending());

    // A new picture replaces the one not delivered yet.
    int deliveries = 0;
    // The weights tell who delivered: 1 means only the second load, 10 only the first, 11 both.
    load.start(path, {40, 40}, false, [&](std::shared_ptr<gfx::Image>) { deliveries += 10; });
    load.start(path, {40, 40}, false, [&](std::shared_ptr<gfx::Image>) { deliveries += 1; });
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return !load.isPending(); }, 10));
    // isPending() turning false does not rule out a late delivery from the replaced load, hence
    // the extra wait.
    base::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(deliveries, 1);
}

TEST(SocialImage, CollagePutsBothHalvesUprightSideBySide) {
    auto before = gfx::Image::filled(gfx::Color(1, 0, 0), {100, 200});
    auto after = gfx::Image::filled(gfx::Color(0, 0, 1), {100, 200});
    auto collage = QVSSocialImage::collageImageBefore(*before, {{0, 0}, {100, 200}}, *after,
                                                      {{0, 0}, {100, 200}});
    ASSERT_TRUE(collage);
    EXPECT_EQ(collage->pixelWidth(), 612);
    EXPECT_EQ(collage->pixelHeight(), 612);
    EXPECT_GT(collage->pixel(150, 300).r(), 0.9);
    // Green tells the white gap from both halves, since pure red and pure blue have none. Column
    // 306 is the middle of the 612 pixel width.
    EXPECT_GT(collage->pixel(306, 300).g(), 0.9) << "the gap stays white";
    EXPECT_GT(collage->pixel(450, 300).b(), 0.9);
    EXPECT_LT(collage->pixel(450, 300).r(), 0.1);
}

}  // namespace

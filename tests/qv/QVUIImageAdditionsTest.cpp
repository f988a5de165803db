/*
 * Checks that QVUIImageAdditions brings library photos and camera pictures to a requested size and
 * runs its completion exactly once, with no image on failure. The fixture keeps a photo library on
 * a folder under the home directory. Results arrive through the completion, so the tests turn the
 * main run loop before they look at an Outcome.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/svc/PhotoLibrary.h"
#include "qv/QVUIImageAdditions.h"

namespace {

class ImageProcessing : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(base::files::createDirectories(folder)); }

    // Results of one call: how many times the completion ran and the last image.
    struct Outcome {
        int calls = 0;
        std::shared_ptr<gfx::Image> image;
    };
    // The callback keeps a reference to the outcome, which therefore has to outlive the call being
    // tested.
    QVUIImageAdditions::Completion record(Outcome& outcome) {
        return [&outcome](std::shared_ptr<gfx::Image> image) {
            ++outcome.calls;
            outcome.image = std::move(image);
        };
    }

    // Declared before the library because members are initialized in this order and the library is
    // built from this path.
    std::string folder = base::files::join(base::files::home(), "Photos");
    std::shared_ptr<svc::PhotoLibrary> library = std::make_shared<svc::PhotoLibrary>(folder);
};

TEST_F(ImageProcessing, LibraryAssetComesOutScaledAndUpright) {
    ASSERT_TRUE(gfx::Image::filled(gfx::Color(1, 0, 0, 1), {60, 40})
                    ->writePng(base::files::join(folder, "run.png"))
                    .ok());
    // The orientation is kept in a JSON file beside the picture, named after the whole file name,
    // extension included.
    ASSERT_TRUE(
        base::writeFileAtomically(base::files::join(folder, "run.png.json"), "{\"orientation\": 3}")
            .ok());
    Outcome outcome;
    QVUIImageAdditions::processImageWithURL(svc::PhotoLibrary::urlForFileName("run.png"),
                                            gfx::Rect::null(), {20, 30}, library, record(outcome));
    // The photo is decoded on a background queue.
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return outcome.calls > 0; }, 10));
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.image);
    // The source is 60 by 40, wider than tall, yet the result has exactly the requested 20 by 30.
    EXPECT_EQ(outcome.image->size(), (gfx::Size{20, 30}));
    EXPECT_EQ(outcome.image->orientation(), gfx::Image::Orientation::Up);

    Outcome missing;
    QVUIImageAdditions::processImageWithURL(svc::PhotoLibrary::urlForFileName("gone.png"),
                                            gfx::Rect::null(), {20, 30}, library, record(missing));
    // For a photo that doesn't exist, running the work already pending is enough to get the
    // answer. No timed wait is needed.
    base::RunLoop::main().runPending();
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.image);
}

TEST_F(ImageProcessing, CameraPicture) {
    auto picture = gfx::Image::filled(gfx::Color(0, 0, 1, 1), {60, 40})
                       ->withScale(1, gfx::Image::Orientation::Right);
    struct Case {
        const char* name;
        bool save, writeFails;
        bool image;
        std::size_t assetsAfter;
    };
    // A failed save gives no image at all, even though the picture itself was at hand. Without
    // saving, the library stays empty.
    const Case cases[] = {
        {"processed at once", false, false, true, 0},
        {"saved, then read back", true, false, true, 1},
        {"failed save", true, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Photos saved by the previous case are removed so that the count of assets starts from
        // zero.
        ASSERT_TRUE(base::files::removeAll(folder).ok());
        library->setFailsWrites(c.writeFails);
        Outcome outcome;
        QVUIImageAdditions::processWithScaledSize(*picture, {20, 30},
                                                  base::Value::dictionary({{"Make", "Cam"}}),
                                                  c.save, record(outcome), library);
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return outcome.calls > 0; }, 10));
        // Runs what is still pending after the first answer, so that a second completion would be
        // counted.
        base::RunLoop::main().runPending();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(bool(outcome.image), c.image);
        if (outcome.image) {
            EXPECT_EQ(outcome.image->size(), (gfx::Size{20, 30}));
        }
        EXPECT_EQ(library->assetURLs().size(), c.assetsAfter);
    }
}

}  // namespace

/*
 * Draws into bitmap contexts and checks the resulting pixels: shapes, strokes, clips, transforms,
 * gradients, images, pattern colours and text. Drawing takes points, with y growing downwards,
 * while pixels are read from the image in device pixels, so a context at scale 2 doubles the
 * coordinates to check. The usual path is to set state, draw, make an image, then sample single
 * pixels or count the inked ones in an area. Drawing state is saved and restored as a stack.
 * Contexts that cannot draw must ignore calls and give no image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "GfxTestSupport.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"

using gfx::Color;
using gfx::Context;
using gfx::Font;
using gfx::Image;
using gfx::Point;
using gfx::Rect;
using gfx::Size;
using gfxtest::inkCount;

namespace {

// Pixel colours as hex strings read well in failures.
std::string at(const Image& image, int x, int y) {
    // An opaque pixel gives six digits and any other gives eight, so comparing with a six-digit
    // string also checks full alpha.
    return image.pixel(x, y).hexString();
}

}  // namespace

TEST(Context, FillRectCoversExactlyItsPixelsAtEveryScale) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Context ctx({20, 10}, scale);
        ctx.setFillColor(Color::red());
        ctx.fillRect({5, 2, 10, 4});
        auto image = ctx.makeImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (Size{20, 10}));
        EXPECT_EQ(image->scale(), scale);
        const int s = int(scale);
        // At scale 2 the 10 by 4 points become 20 by 8 pixels, 160 in all.
        EXPECT_EQ(inkCount(*image), 10 * 4 * s * s);
        EXPECT_EQ(at(*image, 5 * s, 2 * s), "#ff0000");
        // The rect ends at (15,6), so at scale 2 its last pixel is (29,11).
        EXPECT_EQ(at(*image, 15 * s - 1, 6 * s - 1), "#ff0000");
        // The first column past the right edge must be untouched, without even a faint blended
        // edge.
        EXPECT_EQ(image->pixel(15 * s, 2 * s).alpha8(), 0);
    }
}

// An image taken from a context keeps what was drawn; the context is done with it, and the next
// context of that size (which may draw into the same buffer once the image is gone) starts clear
// or, when opaque, black.
TEST(Context, TakenImagesKeepTheirPixelsAndTheNextContextStartsClean) {
    // Calling the lambda at once destroys the context before the checks, so the image has to stand
    // on its own.
    auto image = [] {
        Context ctx({20, 10}, 2);
        ctx.setFillColor(Color::red());
        ctx.fillRect({0, 0, 20, 10});
        auto taken = ctx.takeImage();
        // Taking the image uses up the context: later calls give no image and drawing has no
        // effect.
        EXPECT_FALSE(ctx.isValid());
        EXPECT_FALSE(ctx.takeImage());
        ctx.fillRect({0, 0, 20, 10});  // harmless
        EXPECT_FALSE(ctx.makeImage());
        return taken;
    }();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    // 20 by 10 points at scale 2 are 40 by 20 pixels.
    EXPECT_EQ(inkCount(*image), 40 * 20);
    EXPECT_EQ(at(*image, 39, 19), "#ff0000");
    {
        Context other({20, 10}, 2);  // while the first image lives: its pixels stay its own
        other.setFillColor(Color::blue());
        other.fillRect({0, 0, 20, 10});
        EXPECT_EQ(at(*other.takeImage(), 0, 0), "#0000ff");
    }
    EXPECT_EQ(at(*image, 0, 0), "#ff0000");
    // Only now may the red buffer be used again, so leftovers would show in the contexts below.
    image.reset();
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        Context again({20, 10}, 2, opaque);
        auto fresh = again.takeImage();
        // Opaque black counts as ink, so an opaque context is full before anything is drawn.
        EXPECT_EQ(inkCount(*fresh), opaque ? 40 * 20 : 0);
        EXPECT_EQ(at(*fresh, 0, 0), opaque ? "#000000" : "#00000000");
    }
}

TEST(Context, EllipseAndRoundedRectLeaveTheirCornersEmpty) {
    Context ctx({40, 20});
    ctx.setFillColor(Color::blue());
    ctx.fillEllipse({0, 0, 20, 20});
    ctx.fillRoundedRect({20, 0, 20, 20}, 6);
    auto image = ctx.makeImage();
    EXPECT_EQ(at(*image, 10, 10), "#0000ff");   // centre of the circle
    EXPECT_EQ(image->pixel(1, 1).alpha8(), 0);  // its corner
    // The circle has radius 10 and so an area of about 314 pixels; the allowance of 8 is for its
    // blended edge.
    EXPECT_NEAR(inkCount(*image, 0, 0, 20, 20, 128), M_PI * 100,
                8);                              // half-covered edge pixels or more
    EXPECT_EQ(image->pixel(20, 0).alpha8(), 0);  // rounded corner
    EXPECT_EQ(at(*image, 30, 0), "#0000ff");     // middle of the top edge
    EXPECT_EQ(at(*image, 20, 10), "#0000ff");    // middle of the left edge
}

TEST(Context, StrokesFollowLineWidthAndDash) {
    Context ctx({30, 30});
    ctx.setStrokeColor(Color::black());
    // A stroke is centred on its path, so the left edge at x = 5 covers 4 to 6: pixels 4 and 5 are
    // inked, 3 is not.
    ctx.setLineWidth(2);
    ctx.strokeRect({5, 5, 20, 20});
    auto image = ctx.makeImage();
    EXPECT_EQ(at(*image, 4, 15), "#000000");
    EXPECT_EQ(at(*image, 5, 15), "#000000");
    EXPECT_EQ(image->pixel(15, 15).alpha8(), 0);
    EXPECT_EQ(image->pixel(3, 15).alpha8(), 0);

    Context dashed({40, 4});
    // A width of 4 centred on y = 2 fills the full height, so each dash is a solid block.
    dashed.setLineWidth(4);
    dashed.setLineDash(0, {5, 5});
    dashed.strokeLine({0, 2}, {40, 2});
    auto d = dashed.makeImage();
    EXPECT_EQ(d->pixel(2, 2).alpha8(), 255);
    EXPECT_EQ(d->pixel(7, 2).alpha8(), 0);
    // Five on and five off over 40 points gives four dashes, 20 inked columns of 4 pixels.
    EXPECT_EQ(inkCount(*d), 4 * 20);
}

TEST(Context, BadLineSettingsAreIgnoredAndDrawingGoesOn) {
    Context ctx({10, 10});
    ctx.setLineDash(0, {0, 0});   // all zero: solid
    ctx.setLineDash(1, {-2, 3});  // negative: solid
    ctx.setLineWidth(-5);
    ctx.setFillColor(Color::green());
    ctx.fillRect({0, 0, 10, 10});
    // A full count shows that the refused settings did not leave the context unable to draw.
    EXPECT_EQ(inkCount(*ctx.makeImage()), 100);
}

TEST(Context, TransformsMoveAndScaleDrawing) {
    Context ctx({20, 20});
    ctx.setFillColor(Color::red());
    ctx.save();
    ctx.translate(10, 10);
    // Scaling after the move acts around the moved origin, so (1,1) goes to 10 + 2 = 12. In the
    // other order the move itself would be doubled.
    ctx.scaleBy(2, 2);
    ctx.fillRect({0, 0, 2, 2});  // lands on (10,10)-(14,14)
    EXPECT_EQ(ctx.transform().apply(Point{1, 1}), (Point{12, 12}));
    ctx.restore();
    EXPECT_TRUE(ctx.transform().isIdentity());
    auto image = ctx.makeImage();
    // The 2 by 2 square becomes 4 by 4 pixels.
    EXPECT_EQ(inkCount(*image), 16);
    EXPECT_EQ(at(*image, 13, 13), "#ff0000");
}

TEST(Context, ASingularTransformDrawsNothingUntilRestored) {
    Context ctx({10, 10});
    ctx.setFillColor(Color::red());
    ctx.save();
    // Everything collapses to one point and the matrix has no inverse, so code that needs one must
    // cope.
    ctx.scaleBy(0, 0);
    ctx.fillRect({0, 0, 10, 10});
    ctx.drawText("x", Rect(0, 0, 10, 10), Font::systemFont(8), Color::black());
    ctx.restore();
    ctx.restore();  // unmatched: ignored
    EXPECT_EQ(inkCount(*ctx.makeImage()), 0);
    // One pixel of ink shows that restoring brought back a usable transform.
    ctx.fillRect({0, 0, 1, 1});
    EXPECT_EQ(inkCount(*ctx.makeImage()), 1);
}

TEST(Context, ClippingAndSavedStateRestore) {
    Context ctx({20, 20});
    ctx.save();
    ctx.setFillColor(Color::blue());
    // The clip belongs to the saved state too, so it ends with the restore.
    ctx.clipToRect({0, 0, 10, 20});
    ctx.fillRect({0, 0, 20, 20});
    ctx.restore();
    // Blue was set after the save, so the restore brings back the initial black.
    EXPECT_EQ(ctx.fillColor(), Color::black());
    auto image = ctx.makeImage();
    // The clip lets through 10 of the 20 columns: 10 by 20 pixels.
    EXPECT_EQ(inkCount(*image), 200);

    Context round({20, 20});
    round.clipToPath(gfx::Path::ellipse({0, 0, 20, 20}));
    // No fill colour is set, so this uses the initial black.
    round.fillRect({0, 0, 20, 20});
    auto r = round.makeImage();
    EXPECT_EQ(r->pixel(0, 0).alpha8(), 0);
    EXPECT_EQ(r->pixel(10, 10).alpha8(), 255);
}

TEST(Context, AlphaAndClearRect) {
    Context ctx({10, 10});
    ctx.setAlpha(0.5);
    ctx.setFillColor(Color::red());
    ctx.fillRect({0, 0, 10, 10});
    // Clearing removes ink completely and is not weakened by the alpha of 0.5.
    ctx.clearRect({0, 0, 5, 10});
    auto image = ctx.makeImage();
    EXPECT_NEAR(image->pixel(7, 5).alpha8(), 128, 1);
    // The colour reads back at full strength; the halving shows only in the alpha.
    EXPECT_EQ(image->pixel(7, 5).red8(), 255);
    EXPECT_EQ(image->pixel(2, 5).alpha8(), 0);
}

TEST(Context, PathsWithArcsAndCurves) {
    Context ctx({20, 20});
    ctx.beginPath();
    // Starting at the centre and closing the path makes the arc a pie slice rather than a bare
    // segment.
    ctx.moveTo({10, 10});
    ctx.addArc({10, 10}, 10, 0, M_PI / 2, true);  // the lower right quarter on screen
    ctx.closePath();
    ctx.fillPath();
    auto image = ctx.makeImage();
    // The three samples lie lower right, upper left and upper right of the centre, so a wrong
    // direction or angle would show.
    EXPECT_EQ(image->pixel(14, 14).alpha8(), 255);
    EXPECT_EQ(image->pixel(5, 5).alpha8(), 0);
    EXPECT_EQ(image->pixel(14, 5).alpha8(), 0);

    gfx::Path heart;
    heart.moveTo({0, 0});
    heart.curveTo({20, 0}, {20, 20}, {0, 20});
    heart.close();
    EXPECT_TRUE(heart.contains({5, 10}));
    EXPECT_FALSE(heart.contains({19, 1}));
    // The curve itself reaches only x = 15, so a box 20 wide includes the control points.
    EXPECT_EQ(heart.boundingBox(), Rect(0, 0, 20, 20));
}

TEST(Context, LinearAndRadialGradients) {
    Context ctx({100, 10});
    // No positions are given, so the two colours sit at the ends and column 50 is an even mix,
    // about 128.
    ctx.drawLinearGradient(gfx::Gradient({Color::red(), Color::blue()}), {0, 0}, {100, 0});
    auto image = ctx.makeImage();
    EXPECT_GT(image->pixel(1, 5).red8(), 240);
    EXPECT_LT(image->pixel(1, 5).blue8(), 15);
    EXPECT_GT(image->pixel(98, 5).blue8(), 240);
    EXPECT_NEAR(image->pixel(50, 5).red8(), 128, 6);

    // An odd size puts the centre (10.5,10.5) in the middle of pixel 10.
    Context radial({21, 21});
    radial.drawRadialGradient(gfx::Gradient({Color::white(), Color::black()}, {0, 1}), {10.5, 10.5},
                              0, {10.5, 10.5}, 10, false, true);
    auto r = radial.makeImage();
    EXPECT_GT(r->pixel(10, 10).red8(), 230);
    // The middle of this pixel is 10 points from the centre, right on the end circle.
    EXPECT_LT(r->pixel(10, 0).red8(), 30);
    // The corner is about 14 points away, so only the extension can colour it.
    EXPECT_EQ(r->pixel(0, 0).alpha8(), 255);  // extended past the end circle
}

TEST(Context, ImagesScaleIntoTheirRect) {
    // 2x2: red, green / blue, white.
    auto quad =
        Image::fromRgba(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    Context ctx({20, 20});
    // Without smoothing each source pixel becomes a flat block of 10 by 10, so the samples are
    // exact.
    ctx.setInterpolationQuality(gfx::InterpolationQuality::None);
    ctx.drawImage(*quad, Rect(0, 0, 20, 20));
    auto image = ctx.makeImage();
    EXPECT_EQ(at(*image, 2, 2), "#ff0000");
    EXPECT_EQ(at(*image, 17, 2), "#00ff00");
    EXPECT_EQ(at(*image, 2, 17), "#0000ff");
    EXPECT_EQ(at(*image, 17, 17), "#ffffff");

    // The same image marked as turned right shows its left column along the top.
    Context turned({20, 20});
    turned.setInterpolationQuality(gfx::InterpolationQuality::None);
    // A turn to the right brings the bottom of the left column to the top left, so blue comes
    // before red.
    turned.drawImage(*quad->withScale(1, Image::Orientation::Right), Rect(0, 0, 20, 20));
    auto t = turned.makeImage();
    EXPECT_EQ(at(*t, 2, 2), "#0000ff");
    EXPECT_EQ(at(*t, 17, 2), "#ff0000");
}

TEST(Context, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 3x3: black corners, red edges, white middle; caps of one pixel.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // A corner is off the middle in both directions; what is neither corner nor middle is
            // an edge.
            const bool corner = x != 1 && y != 1, middle = x == 1 && y == 1;
            Color c = corner ? Color::black() : middle ? Color::white() : Color::red();
            px.insert(px.end(), {std::uint8_t(c.red8()), std::uint8_t(c.green8()),
                                 std::uint8_t(c.blue8()), 255});
        }
    }
    auto base = Image::fromRgba(3, 3, px);
    // The stretchable part is a single pixel, so stretching and tiling must look the same and
    // share one set of checks.
    for (auto mode : {Image::ResizingMode::Stretch, Image::ResizingMode::Tile}) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(mode));
        auto caps = base->resizableImage({1, 1, 1, 1}, mode);
        Context ctx({30, 20});
        ctx.drawImage(*caps, Rect(0, 0, 30, 20));
        auto image = ctx.makeImage();
        EXPECT_EQ(at(*image, 0, 0), "#000000");
        EXPECT_EQ(at(*image, 29, 19), "#000000");
        EXPECT_EQ(at(*image, 1, 0), "#ff0000");  // the corner stays one pixel
        EXPECT_EQ(at(*image, 15, 0), "#ff0000");
        EXPECT_EQ(at(*image, 0, 10), "#ff0000");
        EXPECT_EQ(at(*image, 15, 10), "#ffffff");
        // One pixel in from the far corner is already middle, so the caps on that side were not
        // stretched either.
        EXPECT_EQ(at(*image, 28, 18), "#ffffff");
    }
}

TEST(Context, TextDrawsInsideItsRectWhereItsAlignmentSays) {
    Font font = *Font::named("HelveticaNeue-Bold", 20);
    // Measured with the same font, so the expected positions follow whatever face is installed.
    const double width = gfx::measure("Go", font).width;
    struct Case {
        gfx::TextAlignment alignment;
        double expectedLeft;
    } cases[] = {
        {gfx::TextAlignment::Left, 0},
        {gfx::TextAlignment::Center, (200 - width) / 2},
        {gfx::TextAlignment::Right, 200 - width},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alignment " << int(c.alignment));
        Context ctx({200, 40});
        Size used = ctx.drawText("Go", Rect(0, 5, 200, 30), font, Color::black(), c.alignment);
        EXPECT_NEAR(used.width, width, 0.5);
        auto image = ctx.makeImage();
        // These become the first and last columns with ink; -1 means none was found.
        int left = -1, right = -1;
        for (int x = 0; x < 200; ++x) {
            if (inkCount(*image, x, 0, x + 1, 40) > 0) {
                if (left < 0) left = x;
                right = x;
            }
        }
        ASSERT_GE(left, 0);
        // A glyph's ink need not start at the edge of its advance, hence the allowance.
        EXPECT_NEAR(left, c.expectedLeft, 3);
        EXPECT_NEAR(right, c.expectedLeft + width, 3);
        EXPECT_EQ(inkCount(*image, 0, 0, 200, 5), 0);  // nothing above the rect
        // The rect ends at y = 35; one more row is left for a blended edge.
        EXPECT_EQ(inkCount(*image, 0, 36, 200, 40), 0);
    }
}

TEST(Context, TextStopsAtTheRectHeight) {
    Font font = *Font::named("HelveticaNeue", 14);
    const double line = font.lineHeight();
    Context ctx({60, 200});
    // The height holds two lines and one point more, too little for a third, while the text needs
    // more than two at this width.
    ctx.drawText("one two three four five six seven eight", Rect(0, 0, 60, line * 2 + 1), font,
                 Color::black());
    auto image = ctx.makeImage();
    EXPECT_GT(inkCount(*image, 0, 0, 60, int(line)), 0);
    // Rounding up and skipping one row keeps the blended bottom of the second line out of the
    // count.
    EXPECT_EQ(inkCount(*image, 0, int(std::ceil(line * 2)) + 1, 60, 200), 0);
}

TEST(Context, IconGlyphsDrawTheirSymbolInTheirColour) {
    Context ctx({60, 30});
    // Each glyph takes a square of 30, so the second begins at x = 30.
    ctx.drawText("AB", Point{0, 0}, Font::iconFont(30), Color::white());
    auto image = ctx.makeImage();
    const int menu = inkCount(*image, 0, 0, 30, 30), back = inkCount(*image, 30, 0, 60, 30);
    EXPECT_GT(menu, 30);
    EXPECT_GT(back, 30);
    // Different amounts of ink are enough to show that two symbols were drawn and not one twice.
    EXPECT_NE(menu, back);
    // The menu symbol's middle bar crosses the centre of its box.
    EXPECT_EQ(at(*image, 15, 15), "#ffffff");

    Context unknown({30, 30});
    // A character with no symbol must still leave a visible mark.
    unknown.drawText("?", Point{0, 0}, Font::iconFont(30), Color::black());
    EXPECT_GT(inkCount(*unknown.makeImage()), 30);  // a box
}

TEST(Context, DrawingOnAnotherThreadMatchesTheMainThread) {
    // Every call builds its own context and font, so the threads share only what the library keeps
    // inside.
    auto draw = [] {
        Context ctx({120, 40}, 2);
        ctx.setFillColor(Color::fromHex("#fd7166").value());
        ctx.fillRoundedRect({0, 0, 120, 40}, 8);
        ctx.drawText("Workout", Rect(10, 10, 100, 20), *Font::named("HelveticaNeue", 16),
                     Color::white());
        // The whole buffer is returned, so the comparison covers every byte and not a few samples.
        return ctx.makeImage()->rgba();
    };
    auto here = draw();
    std::vector<std::uint8_t> there1, there2;
    std::thread t1([&] { there1 = draw(); });
    std::thread t2([&] { there2 = draw(); });
    // Both threads must end before their vectors are read.
    t1.join();
    t2.join();
    EXPECT_EQ(here, there1);
    EXPECT_EQ(here, there2);
}

TEST(Context, UnusableSizesGiveAnEmptyContext) {
    // Collects what the contexts log, so that the refusal is known to be reported and not silent.
    gfxtest::LogCapture log;
    // Zero, negative, far too large and not a number. NaN makes every ordered comparison false, so
    // a test for "not above zero" and one for "at most zero" differ on it.
    for (Size s : {Size{0, 10}, Size{-5, 5}, Size{1e9, 10}, Size{NAN, 3}}) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        Context ctx(s);
        EXPECT_FALSE(ctx.isValid());
        // Drawing without a bitmap must simply do nothing.
        ctx.fillRect({0, 0, 10, 10});
        EXPECT_FALSE(ctx.makeImage());
    }
    EXPECT_FALSE(log.messages().empty());
}

// A 2×1 red|blue image shown 1×2: the mirrored turns transpose (left) or transverse (right) it.
TEST(Context, MirroredOrientationsTransposeAndTransverse) {
    auto raw = Image::fromRgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    ASSERT_TRUE(raw);
    struct Case {
        Image::Orientation orientation;
        std::string top, bottom;
    } cases[] = {
        {Image::Orientation::LeftMirrored, "#ff0000", "#0000ff"},
        {Image::Orientation::RightMirrored, "#0000ff", "#ff0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << int(c.orientation));
        // Width and height are swapped, so each source pixel lands on exactly one pixel and no
        // blending occurs.
        Context context(Size{1, 2});
        context.drawImage(*raw->withScale(1, c.orientation), Rect(0, 0, 1, 2));
        auto image = context.makeImage();
        EXPECT_EQ(at(*image, 0, 0), c.top);
        EXPECT_EQ(at(*image, 0, 1), c.bottom);
    }
}

TEST(Context, APatternColourTilesItsImageFromTheOrigin) {
    // 2 x 2 pixels at 2x: one point square, a different colour in each pixel.
    const std::vector<std::uint8_t> rgba = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 255, 255, 255, 255};
    auto tile = Image::fromRgba(2, 2, rgba, 2);
    ASSERT_TRUE(tile);
    auto pattern = Color::withPatternImage(tile);
    ASSERT_TRUE(pattern);

    // The context has the tile's own scale, so tile pixels map one to one and the pattern repeats
    // every 2 pixels.
    Context ctx({4, 4}, 2);
    ctx.setFillColor(*pattern);
    ctx.fillRect({0, 0, 3, 3});
    ctx.translate(3, 0);
    ctx.fillRect({0, 0, 1, 1});  // the tile starts again at the moved origin
    auto image = ctx.makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(at(*image, 0, 0), "#ff0000");
    // Column 3 is the second column of the tile, hence green; (5,5) is its second column and row,
    // hence white.
    EXPECT_EQ(at(*image, 3, 0), "#00ff00");
    EXPECT_EQ(at(*image, 2, 5), "#0000ff");
    EXPECT_EQ(at(*image, 5, 5), "#ffffff");
    // The first rect covers pixels 0 to 5 and the moved one columns 6 and 7 of rows 0 and 1, so
    // this pixel is just below the latter.
    EXPECT_EQ(image->pixel(6, 2).alpha8(), 0) << "outside the filled rects";
    EXPECT_EQ(at(*image, 6, 0), "#ff0000");
    EXPECT_EQ(at(*image, 7, 1), "#ffffff");

    // Its alpha and the context's make the whole pattern translucent.
    Context faint({1, 1}, 2);
    faint.setAlpha(0.5);
    faint.setFillColor(pattern->withAlpha(0.5));
    faint.fillRect({0, 0, 1, 1});
    auto faded = faint.makeImage();
    // The two alphas multiply: 0.5 times 0.5 times 255 is about 64.
    EXPECT_NEAR(faded->pixel(0, 0).alpha8(), 64, 1);
    EXPECT_EQ(faded->pixel(1, 0).green8(), 255);
}

TEST(Context, ATruncatedLineKeepsTheAccentsAboveItsCapitals) {
    // The first letters of a title cut with an ellipsis look as they do when the title fits.
    const Font font = *Font::named("HelveticaNeue-Bold", 20);
    auto draw = [&](std::string_view text) {
        Context ctx({160, 60});
        // The rect starts 20 points down, which leaves room above it for an accent that rises past
        // its top. One line at most forces the long title to be cut.
        ctx.drawText(text, Rect(0, 20, 160, 30), font, Color::black(), gfx::TextAlignment::Left,
                     gfx::LineBreakMode::TruncateTail, 1);
        return ctx.makeImage();
    };
    auto whole = draw("ÎLE");
    auto cut = draw("ÎLE ÎLE ÎLE ÎLE ÎLE ÎLE ÎLE");
    // The baseline lies one ascender below the top of the rect, and capitals reach up by the cap
    // height, so ink above this row belongs to the accent.
    const int accentTop = int(std::floor(20 + font.ascender() - font.capHeight()));
    // Without this check the next comparison could pass with both counts at zero.
    ASSERT_GT(inkCount(*whole, 0, 0, 20, accentTop), 0) << "the accent rises above the capital";
    // The first 20 columns hold the start of the title in both pictures, well before the ellipsis.
    EXPECT_EQ(inkCount(*cut, 0, 0, 20, accentTop), inkCount(*whole, 0, 0, 20, accentTop));
    EXPECT_EQ(inkCount(*cut, 0, 0, 20, 60), inkCount(*whole, 0, 0, 20, 60));
}

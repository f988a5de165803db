// Drawing and text measurement costs of the graphics layer.
#include <benchmark/benchmark.h>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"

#include "PlainPng.h"

namespace {

// A phone screen of 50 rows with labels.
std::shared_ptr<gfx::Image> drawScreen(double scale) {
    // Static, so the fonts are looked up on the first call and later draws don't pay for it.
    static const gfx::Font font = *gfx::Font::named("HelveticaNeue", 15);
    static const gfx::Font icons = gfx::Font::iconFont(24);
    gfx::Context ctx({320, 568}, scale);
    ctx.setFillColor(gfx::Color::white());
    ctx.fillRect({0, 0, 320, 568});
    for (int i = 0; i < 50; ++i) {
        // Rows are 11.3 apart and 11 high, which leaves a gap of 0.3; the last starts at 553.7 and
        // ends at 564.7, inside the screen's 568.
        const gfx::Rect row(0, i * 11.3, 320, 11);
        ctx.setFillColor(i % 2 ? gfx::Color::from8Bit(233, 233, 236)
                               : gfx::Color::from8Bit(249, 249, 250));
        ctx.fillRoundedRect(row, 3);
        // Every fifth row draws two characters in the icon font, so 10 of the 50 rows use it and
        // 40 the text font.
        ctx.drawText(i % 5 ? "Jumping jacks 00:30" : "AB", row, i % 5 ? font : icons,
                     gfx::Color::from8Bit(103, 106, 128), gfx::TextAlignment::Center,
                     gfx::LineBreakMode::TruncateTail, 1);
    }
    return ctx.takeImage();
}

void BM_DrawScreen(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(drawScreen(double(state.range(0))));
}
BENCHMARK(BM_DrawScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EncodeScreenPng(benchmark::State& state) {
    // Drawn once outside the loop, so that encoding is timed alone.
    auto image = drawScreen(double(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(image->pngData());
}
BENCHMARK(BM_EncodeScreenPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RenderScreenToPng(benchmark::State& state) {
    // Draws and encodes a new image each time; set beside BM_DrawScreen, this shows what the PNG
    // adds.
    for (auto _ : state) benchmark::DoNotOptimize(drawScreen(double(state.range(0)))->pngData());
}
BENCHMARK(BM_RenderScreenToPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reference: the same screen drawn the same way, written with libpng's defaults.
void BM_RenderScreenToPlainPng(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(plainPng(*drawScreen(double(state.range(0)))));
}
BENCHMARK(BM_RenderScreenToPlainPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MeasureWrapped(benchmark::State& state) {
    // Made before the loop, so that only measuring is timed. The text of some 60 characters is too
    // long for a width of 280 at this size and has to wrap.
    const gfx::Font font = *gfx::Font::named("HelveticaNeue-Light", 17);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gfx::boundingSize(
            "Hold the plank and keep your back straight for thirty seconds", font, 280));
    }
}
BENCHMARK(BM_MeasureWrapped)->Unit(benchmark::kMicrosecond);

}  // namespace

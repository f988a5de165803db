// Speed of the headless screens: rendering a full phone screen to PNG (render and encode apart,
// at scale 1 and 2), and laying out and describing a long table scrolled end to end. Each case
// is best run in a process of its own (scripts/bench does): caches that earlier cases filled
// change a later case's figure.
#include <benchmark/benchmark.h>

#include "ManualClockMain.h"
#include "PlainPng.h"

#include <memory>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

std::shared_ptr<ui::View> fiftyViewScreen() {
    auto root = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 568});
    root->setBackgroundColor(gfx::Color::white());
    for (int i = 0; i < 25; ++i) {
        double y = 4 + i * 22.5;
        auto label = std::make_shared<ui::Label>(gfx::Rect{10, y, 200, 20});
        label->setText("Exercise " + std::to_string(i + 1) + ": jumping jacks");
        label->setFont(gfx::Font::systemFont(14));
        root->addSubview(label);
        auto button = ui::Button::create(ui::Button::Type::Custom, {220, y, 90, 20});
        button->setTitle("Start");
        button->setBackgroundColor(gfx::Color::from8Bit(253, 113, 102));
        button->setCornerRadius(4);
        root->addSubview(button);
    }
    return root;
}

// Render and encode apart and together, at the phone's scale 1 and 2.
void BM_RenderScreen(benchmark::State& state) {
    auto screen = fiftyViewScreen();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::Renderer::render(screen, double(state.range(0))));
}
BENCHMARK(BM_RenderScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EncodeScreen(benchmark::State& state) {
    auto image = ui::Renderer::render(fiftyViewScreen(), double(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(image->pngData());
}
BENCHMARK(BM_EncodeScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RenderScreenToPng(benchmark::State& state) {
    auto screen = fiftyViewScreen();
    for (auto _ : state) {
        auto image = ui::Renderer::render(screen, double(state.range(0)));
        auto png = image->pngData();
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_RenderScreenToPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reference: the same screen rendered the same way, written with libpng's defaults.
void BM_RenderScreenToPlainPng(benchmark::State& state) {
    auto screen = fiftyViewScreen();
    for (auto _ : state) {
        auto image = ui::Renderer::render(screen, double(state.range(0)));
        benchmark::DoNotOptimize(plainPng(*image));
    }
}
BENCHMARK(BM_RenderScreenToPlainPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

struct Rows : ui::TableViewDataSource {
    int numberOfRowsInSection(ui::TableView&, int) override { return 1000; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& t,
                                                             const ui::IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Row", ip);
        cell->textLabel()->setText("Workout " + std::to_string(ip.row));
        return cell;
    }
};

void BM_TableScrolledEndToEnd(benchmark::State& state) {
    auto rows = std::make_shared<Rows>();
    for (auto _ : state) {
        auto table = std::make_shared<ui::TableView>(gfx::Rect{0, 0, 320, 568});
        table->registerClass("Row", [] { return std::make_shared<ui::TableViewCell>(); });
        table->setDataSource(rows);
        table->reloadData();
        std::size_t chars = 0;
        for (double y = 0; y <= 44000 - 568; y += 568) {
            table->setContentOffset({0, y});
            chars += ui::Renderer::describe(table).size();
        }
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_TableScrolledEndToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

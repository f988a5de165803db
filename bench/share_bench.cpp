// Opening the share sheet to its tiles and screenshot: the availability probes, the layout of
// the panels and one render of the picture panel, on a phone and on a tablet. The first opening
// also loads the sheet's layout file; later ones reuse the screen.
#include <benchmark/benchmark.h>

#include "ManualClockMain.h"

#include <memory>

#include "app/share/DXShareUtil.h"
#include "app/share/sheet/SSFramework.h"
#include "app/share/sheet/SSFrameworkViewController.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/svc/InstalledApplications.h"
#include "platform/ui/Device.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

struct Screen {
    std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    Screen() {
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
};

void setDevice(bool tablet) {
    if (tablet)
        ui::Device::current().setPad();
    else
        ui::Device::current().setPhone();
    svc::InstalledApplications::install("whatsapp");
    svc::InstalledApplications::install("twitter");
}

// One opening until the screenshot is taken, then the sheet closes again (not timed).
void openOnce(benchmark::State& state, Screen& screen, const base::Value& params,
              const std::shared_ptr<gfx::Image>& picture, bool fresh) {
    if (fresh) SSFramework::instance()->setViewController(nullptr);
    state.ResumeTiming();
    SSFramework::instance()->showSharingControllerWithView(nullptr, "app", params, screen.host,
                                                           picture);
    base::RunLoop::main().advance(ui::PopupPresenter::kAnimationDuration);
    state.PauseTiming();
    auto sheet = SSFramework::instance()->viewController();
    if (!sheet || !sheet->imageForSharing()) state.SkipWithError("no screenshot");
    if (sheet) sheet->onCancel();
    base::RunLoop::main().advance(1);
}

void BM_OpenShareSheet(benchmark::State& state) {
    const bool tablet = state.range(0) != 0;
    const bool fresh = state.range(1) != 0;
    setDevice(tablet);
    Screen screen;
    const base::Value params = DXShareUtil::sharingParams();
    const auto picture = DXShareUtil::sharePicture();
    for (auto _ : state) {
        state.PauseTiming();
        openOnce(state, screen, params, picture, fresh);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenShareSheet)
    ->ArgNames({"tablet", "first"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Photo thumbnails on a phone (2x screen): 300 photos of 640 × 640 JPEG in the picture cache.
// - 300 thumbnails of 105 points (210 pixels) through the cells' background loader, all CPU of
//   the process counted (goal: at most 1 s of CPU), beside the same pictures decoded whole and
//   then scaled, as each cell did before;
// - 300 rounded avatars of 40 points (80 pixels) through the same loader, as the photo cells and
//   comment rows ask for them, with the pixel width each came out at;
// - a grid of 20 pages (15 thumbnails a page) scrolled from top to end a page a frame, then
//   left until every picture on screen is in: the process's peak resident memory;
// - one picture of 8192 × 8192 pixels in a small file (a photo-like JPEG, a PNG of one grey) drawn
//   as a 150-point feed thumbnail, and picked from the photo library (goal: each under 1 s, with
//   the process's peak resident memory under 300 MB).
#include <benchmark/benchmark.h>

#include "ManualClockMain.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/HostileMedia.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageAdditions.h"
#include "platform/store/Context.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/svc/PhotoLibrary.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSSocialImage.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSPhotosViewController.h"
#include "social/screens/QVSocialScreens.h"

namespace {

constexpr int kPhotos = 300;

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A photo-like picture: colour ramps, so the JPEG is not trivially small.
base::Data photoJpeg() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 255 / 639), std::uint8_t(y * 255 / 639),
                                     std::uint8_t((x ^ y) & 0xFF), 255});
    return *gfx::Image::fromRgba(640, 640, rgba)->jpegData(0.8);
}

// The stored photos, each with its feed picture in the cache as a download leaves it.
const std::vector<QVSPhoto>& photos() {
    static const std::vector<QVSPhoto> list = [] {
        auto home = std::filesystem::temp_directory_path() / "thumbnails_bench";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("CORVANA_HOME", home.c_str(), 1);
        setenv("CORVANA_SOCIAL_HOST", "127.0.0.1:9", 1);  // no server
        ui::Device::current().setPhone(568, 2);
        if (!QVSCoreData::setup().ok()) std::abort();
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        const base::Data jpeg = photoJpeg();
        auto ctx = QVSCoreData::socialDefaultContext();
        auto user = ctx->insert("QVSUser");
        (void)user->set("userId", 7);
        (void)user->set("name", "Gus Lind");
        std::vector<QVSPhoto> out;
        for (int p = 0; p < kPhotos; ++p) {
            auto photo = ctx->insert("QVSPhoto");
            (void)photo->set("photoId", 40000 + p);
            (void)photo->set("createdAt", 1768470000 - p * 60);
            (void)photo->setRelated("user", user);
            auto image = ctx->insert("QVSImage");
            const std::string url = "http://pictures.test/" + std::to_string(p) + ".jpg";
            (void)image->set("type", 3);
            (void)image->set("url", url);
            (void)image->setRelated("photo", photo);
            const std::string path = QVSAppManager::cachedImagePath(url);
            (void)base::files::createDirectories(
                std::filesystem::path(path).parent_path().string());
            if (!base::writeFileAtomically(path, jpeg).ok()) std::abort();
            out.emplace_back(photo);
        }
        if (!ctx->save().ok()) std::abort();
        return out;
    }();
    return list;
}

std::vector<std::string> picturePaths() {
    std::vector<std::string> paths;
    for (const auto& photo : photos()) paths.push_back(*photo.feedImage().localImagePath());
    return paths;
}

void BM_PhoneThumbnails300(benchmark::State& state) {
    const auto paths = picturePaths();
    for (auto _ : state) {
        int done = 0;
        std::vector<QVSSocialImage::Ticket> tickets;
        for (const auto& path : paths)
            tickets.push_back(QVSSocialImage::backgroundLoad(
                path, {105, 105}, false, [&](std::shared_ptr<gfx::Image> image) {
                    if (image) ++done;
                }));
        base::RunLoop::main().runUntil([&] { return done == kPhotos; }, 60);
        if (done != kPhotos) state.SkipWithError("thumbnails missing");
    }
}
BENCHMARK(BM_PhoneThumbnails300)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PhoneAvatars300(benchmark::State& state) {
    const auto paths = picturePaths();
    double pixelWidth = 0;
    for (auto _ : state) {
        int done = 0;
        std::vector<QVSSocialImage::Ticket> tickets;
        for (const auto& path : paths)
            tickets.push_back(QVSSocialImage::backgroundLoad(
                path, {40, 40}, true, [&](std::shared_ptr<gfx::Image> image) {
                    if (!image) return;
                    pixelWidth = image->pixelWidth();
                    ++done;
                }));
        base::RunLoop::main().runUntil([&] { return done == kPhotos; }, 60);
        if (done != kPhotos) state.SkipWithError("avatars missing");
    }
    state.counters["avatar_px"] = pixelWidth;
}
BENCHMARK(BM_PhoneAvatars300)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Before: every picture decoded whole, then scaled.
void BM_PhoneThumbnails300WholeDecode(benchmark::State& state) {
    const auto paths = picturePaths();
    for (auto _ : state) {
        for (const auto& path : paths) {
            auto file = gfx::Image::fromFile(path);
            benchmark::DoNotOptimize(gfx::resizeToSize(*file, {210, 210}));
        }
    }
}
BENCHMARK(BM_PhoneThumbnails300WholeDecode)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The list without server refreshes.
class Grid : public QVSPhotosViewController {
  public:
    void photoUpdated(const QVSPhoto&) override {}
};

void BM_ThumbnailGrid20PagesScrolled(benchmark::State& state) {
    const auto& list = photos();
    const double before = peakResidentMegabytes();
    for (auto _ : state) {
        auto grid = std::make_shared<Grid>();
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(grid);
        window->makeKeyAndVisible();
        auto layout = grid->photosLayout();
        layout.itemSize = {105, 105};
        layout.minimumInteritemSpacing = 2;
        layout.minimumLineSpacing = 2;
        layout.sectionInset = {};
        grid->setPhotosLayout(layout);
        grid->mergePhotos(list, true);
        base::RunLoop::main().advance(1);
        ui::TestDriver driver(window);
        auto view = grid->photosView();
        // A page a frame: what a fast flick asks of the loader.
        while (driver.scrollPage(view, ui::TestDriver::Direction::Down))
            base::RunLoop::main().runUntil([] { return false; }, 1.0 / 60);
        auto shown = [&] {
            for (const auto& cell : view->visibleCells()) {
                auto photo = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(cell);
                if (photo && !photo->photoView()->image()) return false;
            }
            return true;
        };
        if (!base::RunLoop::main().runUntil(shown, 60)) state.SkipWithError("pictures missing");
    }
    state.counters["peak_MB"] = peakResidentMegabytes();
    state.counters["peak_growth_MB"] = peakResidentMegabytes() - before;
}
BENCHMARK(BM_ThumbnailGrid20PagesScrolled)->Unit(benchmark::kMillisecond)->Iterations(1);

// A picture of 8192 × 8192 pixels in the photo library, made once: the JPEG is encoded in a
// child process, so that the quarter gigabyte its pixels take never counts in this one's peak.
std::string hugePicture(bool jpeg) {
    const std::string folder = svc::PhotoLibrary::defaultFolder();
    const std::string path = base::files::join(folder, jpeg ? "huge.jpg" : "huge.png");
    if (base::files::exists(path)) return path;
    (void)base::files::createDirectories(folder);
    if (!jpeg) {
        if (!base::writeFileAtomically(path, peers::hostile_media::hugePng(8192, 8192)).ok())
            std::abort();
        return path;
    }
    const pid_t child = fork();
    if (child == 0) {
        constexpr int kSide = 8192;
        std::vector<std::uint8_t> rgba(std::size_t(kSide) * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                std::uint8_t* p = &rgba[(std::size_t(y) * kSide + std::size_t(x)) * 4];
                p[0] = std::uint8_t(x / 32);
                p[1] = std::uint8_t(y / 32);
                p[2] = std::uint8_t(((x / 64) ^ (y / 64)) * 8);
                p[3] = 255;
            }
        auto data = gfx::Image::fromRgba(kSide, kSide, rgba)->jpegData(0.6);
        _exit(data && base::writeFileAtomically(path, *data).ok() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0) std::abort();
    return path;
}

void hugeThumbnail(benchmark::State& state, bool jpeg) {
    photos();  // the home and the device
    const std::string path = hugePicture(jpeg);
    for (auto _ : state) {
        bool done = false;
        auto ticket = QVSSocialImage::backgroundLoad(
            path, {150, 150}, false, [&](std::shared_ptr<gfx::Image>) { done = true; });
        if (!base::RunLoop::main().runUntil([&] { return done; }, 60))
            state.SkipWithError("no answer");
    }
    state.counters["peak_MB"] = peakResidentMegabytes();
}

void BM_HugeJpegThumbnail(benchmark::State& state) {
    hugeThumbnail(state, true);
}
BENCHMARK(BM_HugeJpegThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HugePngThumbnail(benchmark::State& state) {
    hugeThumbnail(state, false);
}
BENCHMARK(BM_HugePngThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A tap on the picture in the picker until the pick is handed over or refused.
void hugePick(benchmark::State& state, bool jpeg) {
    photos();
    const std::string path = hugePicture(jpeg);
    for (auto _ : state) {
        auto picker = std::make_shared<svc::ImagePickerController>();
        picker->setUnreadableAlert({"Error", "This picture cannot be used.", "OK"});
        (void)picker->view();
        picker->pickAssetWithURL(
            svc::PhotoLibrary::urlForFileName(base::files::lastPathComponent(path)));
        if (!base::RunLoop::main().runUntil([&] { return !picker->isPicking(); }, 60))
            state.SkipWithError("no answer");
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }
    state.counters["peak_MB"] = peakResidentMegabytes();
}

void BM_HugeJpegPicked(benchmark::State& state) {
    hugePick(state, true);
}
BENCHMARK(BM_HugeJpegPicked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HugePngPicked(benchmark::State& state) {
    hugePick(state, false);
}
BENCHMARK(BM_HugePngPicked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

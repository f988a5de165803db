// Photo lists on a phone, on the manual clock:
// - the heights of 200 long cells (10 likers and 5 comments each) measured on the shared
//   image-less cell, as the feed's layout asks for them (goal: under 20 ms for all 200), and
//   the same for cells whose texts were never measured;
// - a merge of 500 shown photos into a list with 50 removed, 50 added and 100 moved: the ids,
//   the batch and the collection's update, the animation not waited for (goal: under 5 ms).
#include <benchmark/benchmark.h>

#include "ManualClockMain.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/base/RunLoop.h"
#include "platform/store/Context.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "social/core/QVSCoreData.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSPhotosViewController.h"

namespace {

void setUpStore() {
    static bool done = [] {
        auto home = std::filesystem::temp_directory_path() / "photo_cells_bench";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("CORVANA_HOME", home.c_str(), 1);
        ui::Device::current().setPhone(568);
        if (!QVSCoreData::setup().ok()) std::abort();
        QVSocialCustomization::customization();  // the social styles
        return true;
    }();
    (void)done;
}

store::ObjectPtr person(store::Context& ctx, int id) {
    auto user = ctx.insert("QVSUser");
    (void)user->set("userId", id);
    (void)user->set("name", "Person " + std::to_string(id));
    (void)user->set("isFollow", false);
    return user;
}

// Photos with `likes` likers and `comments` comments each, among 40 people.
std::vector<QVSPhoto> photos(int first, int count, int likes, int comments) {
    auto ctx = QVSCoreData::socialDefaultContext();
    std::vector<store::ObjectPtr> people;
    for (int u = 1; u <= 40; ++u) people.push_back(person(*ctx, first * 100 + u));
    std::vector<QVSPhoto> out;
    for (int p = 0; p < count; ++p) {
        auto photo = ctx->insert("QVSPhoto");
        (void)photo->set("photoId", first + p);
        (void)photo->set("createdAt", 1768470000 - p * 60);
        (void)photo->set("likeCount", likes);
        (void)photo->set("commentCount", comments);
        (void)photo->set("bundleId", "com.nevoria.corvana");
        (void)photo->setRelated("user", people[std::size_t(p % 40)]);
        for (int l = 0; l < likes; ++l) {
            auto like = ctx->insert("QVSLike");
            (void)like->set("createdAt", 1000 + l);
            (void)like->setRelated("user", people[std::size_t((p + l) % 40)]);
            (void)like->setRelated("photo", photo);
        }
        for (int c = 0; c < comments; ++c) {
            auto comment = ctx->insert("QVSComment");
            (void)comment->set("createdAt", 2000 + c);
            (void)comment->set("text",
                               "Good one, see you at the next workout " + std::to_string(c));
            (void)comment->setRelated("user", people[std::size_t((p + c + 7) % 40)]);
            (void)comment->setRelated("photo", photo);
        }
        out.emplace_back(photo);
    }
    if (!ctx->save().ok()) std::abort();  // as a mapped feed page is
    return out;
}

void BM_LongCellHeights200(benchmark::State& state) {
    setUpStore();
    auto list = photos(10000, 200, 10, 5);
    auto cell = QVSPhotosViewController::measuringCell();
    for (auto _ : state) {
        double total = 0;
        for (const auto& photo : list) {
            cell->setCellStyle(3);
            cell->setFrame({0, 0, 320, 410});
            cell->setPhoto(photo);
            total += cell->optimalHeight();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_LongCellHeights200)->Unit(benchmark::kMillisecond);

// The same on texts never measured before: new people, so new names in every summary.
void BM_LongCellHeights200NewTexts(benchmark::State& state) {
    setUpStore();
    auto cell = QVSPhotosViewController::measuringCell();
    int first = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = photos(first, 200, 10, 5);
        first += 1000;
        state.ResumeTiming();
        double total = 0;
        for (const auto& photo : list) {
            cell->setCellStyle(3);
            cell->setFrame({0, 0, 320, 410});
            cell->setPhoto(photo);
            total += cell->optimalHeight();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_LongCellHeights200NewTexts)->Unit(benchmark::kMillisecond)->Iterations(10);

// Merges without asking the server about the photos on screen afterwards.
class Photos : public QVSPhotosViewController {
  public:
    void photoUpdated(const QVSPhoto&) override {}
};

void BM_Merge500(benchmark::State& state) {
    setUpStore();
    auto shown = photos(20000, 550, 0, 0);
    std::vector<QVSPhoto> before(shown.begin(), shown.begin() + 500);
    // 50 removed (every tenth), 50 added (new ids), 100 moved (pairs swapped).
    std::vector<QVSPhoto> after;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (i % 10 != 5) after.push_back(before[i]);
    for (std::size_t i = 0; i + 1 < 200; i += 4) std::swap(after[i], after[i + 2]);
    for (std::size_t i = 0; i < 50; ++i)
        after.insert(after.begin() + std::ptrdiff_t(i * 9), shown[500 + i]);

    auto screen = std::make_shared<Photos>();
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto layout = screen->photosLayout();
    layout.itemSize = {100, 100};
    screen->setPhotosLayout(layout);
    screen->mergePhotos(before, false);
    base::RunLoop::main().advance(1);
    for (auto _ : state) {
        screen->mergePhotos(after, false);
        state.PauseTiming();
        base::RunLoop::main().advance(1);
        screen->mergePhotos(before, false);
        base::RunLoop::main().advance(1);
        state.ResumeTiming();
    }
    if (screen->photos().size() != before.size()) state.SkipWithError("the merge went wrong");
}
BENCHMARK(BM_Merge500)->Unit(benchmark::kMillisecond);

}  // namespace

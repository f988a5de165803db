// The feed on a phone, on the manual clock: a 200-photo own feed (long cells, 10 likers and 5
// comments each) scrolled from top to end a page at a time, the screen described after each page
// as the terminal prints it (goal: under 16 ms a page).
#include <benchmark/benchmark.h>

#include "ManualClockMain.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/base/RunLoop.h"
#include "platform/store/Context.h"
#include "platform/ui/Device.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/core/QVSCoreData.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSFeedFilter.h"
#include "social/screens/QVSFeedViewController.h"
#include "social/screens/QVSocialScreens.h"

namespace {

// The static initializer runs the lambda once, however often the benchmark function is called; a
// second run would delete the directory of a store already in use.
void setUpStore() {
    static bool done = [] {
        auto home = std::filesystem::temp_directory_path() / "feed_bench";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("CORVANA_HOME", home.c_str(), 1);
        // No server: the feed's own requests fail at once and leave the list to the bench.
        setenv("CORVANA_SOCIAL_HOST", "127.0.0.1:9", 1);
        ui::Device::current().setPhone(568);
        if (!QVSCoreData::setup().ok()) std::abort();
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        return true;
    }();
    (void)done;
}

// Fills the store with photos by 40 shared users and saves them all at once. Each photo is a
// minute older than the one before, so the returned list is newest first. Up to 40 likes, a
// photo's likers are all different; beyond that they repeat.
std::vector<QVSPhoto> photos(int count, int likes, int comments) {
    auto ctx = QVSCoreData::socialDefaultContext();
    std::vector<store::ObjectPtr> people;
    for (int u = 1; u <= 40; ++u) {
        auto user = ctx->insert("QVSUser");
        (void)user->set("userId", 500 + u);
        (void)user->set("name", "Person " + std::to_string(u));
        people.push_back(user);
    }
    std::vector<QVSPhoto> out;
    for (int p = 0; p < count; ++p) {
        auto photo = ctx->insert("QVSPhoto");
        (void)photo->set("photoId", 30000 + p);
        (void)photo->set("createdAt", 1768470000 - p * 60);
        (void)photo->set("likeCount", likes);
        (void)photo->set("commentCount", comments);
        (void)photo->setRelated("user", people[std::size_t(p % 40)]);
        // The likers start with the photo's owner and wrap around: for photo 35 they are people 35
        // to 39, then 0 to 4.
        for (int l = 0; l < likes; ++l) {
            auto like = ctx->insert("QVSLike");
            (void)like->set("createdAt", 1000 + l);
            (void)like->setRelated("user", people[std::size_t((p + l) % 40)]);
            (void)like->setRelated("photo", photo);
        }
        // Commenters start seven places after the owner: with five comments, photo 35 gets people
        // 2 to 6.
        for (int c = 0; c < comments; ++c) {
            auto comment = ctx->insert("QVSComment");
            (void)comment->set("createdAt", 2000 + c);
            (void)comment->set("text", "Good one, see you at the next workout");
            (void)comment->setRelated("user", people[std::size_t((p + c + 7) % 40)]);
            (void)comment->setRelated("photo", photo);
        }
        out.emplace_back(photo);
    }
    if (!ctx->save().ok()) std::abort();
    return out;
}

void BM_OwnFeedScrolledAPageAtATime(benchmark::State& state) {
    setUpStore();
    auto list = photos(200, 10, 5);
    auto feed = std::make_shared<QVSFeedViewController>();
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(QVSNavigationController::create(feed));
    window->makeKeyAndVisible();
    // The clock is moved by hand, so work put off while showing the window gets its turn here,
    // before the filter row is chosen.
    base::RunLoop::main().advance(1);
    // The own feed's layout: long cells, 320 wide.
    feed->feedFilter()->didSelectRowAtIndexPath(*feed->feedFilter()->tableView(), {0, 0});
    base::RunLoop::main().advance(1);
    feed->mergePhotos(list, true);
    base::RunLoop::main().advance(1);
    ui::TestDriver driver(window);
    auto grid = feed->photosView();
    std::int64_t pages = 0;
    for (auto _ : state) {
        // Back to the top, so that each iteration covers the whole feed; the loop below ends when
        // there is no further page to scroll to.
        grid->setContentOffset({0, 0});
        while (driver.scrollPage(grid, ui::TestDriver::Direction::Down)) {
            // Describing the screen belongs to the measured cost of a page. The page at the top is
            // neither described nor counted, as the scroll comes first.
            benchmark::DoNotOptimize(driver.describe());
            ++pages;
        }
    }
    // The rate is pages per second, and the inversion makes it seconds per page: 50 pages in 0.5 s
    // give 0.01.
    state.counters["s/page"] = benchmark::Counter(
        double(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // A list of another length would mean that the figures were taken on a different feed.
    if (feed->photos().size() != list.size()) state.SkipWithError("the list went wrong");
}
BENCHMARK(BM_OwnFeedScrolledAPageAtATime)->Unit(benchmark::kMillisecond);

}  // namespace

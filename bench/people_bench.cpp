// Row heights of the notifications table: 300 notifications measured as their rows show them
// (display text, names styled, at the row's text width), as a reload of the table asks for them.
#include <benchmark/benchmark.h>

#include "ManualClockMain.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Bundle.h"
#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "platform/ui/Stylesheet.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSNotification.h"
#include "social/screens/QVSNotificationCell.h"

namespace {

// Members are destroyed in reverse order, so the wrappers in `list` go before the context, and
// this struct's hold on the store goes last.
struct Notifications {
    std::shared_ptr<store::Store> db;
    std::shared_ptr<store::Context> context;
    std::vector<QVSNotification> list;

    explicit Notifications(int count) {
        auto path = (std::filesystem::temp_directory_path() / "people_bench.sqlite").string();
        (void)store::Store::destroyFiles(path);
        // The file name is the same on each run, so the old files are deleted before opening;
        // otherwise rows from an earlier run would still be in the store.
        auto opened = store::Store::open(QVSCoreData::model(), path);
        if (!opened.ok()) std::abort();
        db = *opened;
        context = store::Context::create(db);
        const char* types[] = {"like", "comment", "follow", "fb_friend", "top", "news"};
        // The story has 81 characters and the longest cut below is 20 + 59 = 79, so `substr`
        // varies the length on every row that uses it: i = 8 takes 76 characters, i = 9 wraps
        // round to 23.
        const std::string story =
            "Bo Park finished a seven-minute workout every day this week and climbed the board";
        for (int i = 0; i < count; ++i) {
            auto user = context->insert("QVSUser");
            (void)user->set("userId", i + 10);
            (void)user->set("name", "Person " + std::to_string(i));
            auto n = context->insert("QVSNotification");
            // The six types repeat in order, so 300 rows hold 50 of each; every sixth row,
            // starting at i = 4, is "top" and takes the fixed ranking text instead of a cut of the
            // story.
            std::string type = types[i % 6];
            (void)n->set("type", type);
            (void)n->set("createdAt", 1768470000.0 - i * 60);
            (void)n->set("text", type == "top"
                                     ? "You got 3 place in Female photo top (120 by gender)"
                                     : story.substr(0, 20 + (i * 7) % 60));
            (void)n->setRelated("user", user);
            list.emplace_back(n);
        }
    }
};

// Must run before `Look::fromStylesheet()`. A missing or unreadable stylesheet aborts the program,
// so heights are not measured without the styles.
void loadStyles() {
    auto bundle = base::Bundle::main();
    auto path = bundle ? bundle->pathForResource("Social", "nss") : std::nullopt;
    if (!path || !ui::Stylesheet::shared().loadFile(*path).ok()) std::abort();
}

void BM_NotificationRowHeights(benchmark::State& state) {
    loadStyles();
    // Built outside the timed loop, so inserting the rows is not part of the result.
    Notifications fixture(int(state.range(0)));
    for (auto _ : state) {
        // Read once per pass and shared by all its rows, so its cost is timed but spread over the
        // whole list.
        auto look = QVSNotificationCell::Look::fromStylesheet();
        double total = 0;
        for (const auto& n : fixture.list)
            total += QVSNotificationCell::heightForNotification(n, 320, 44, look);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_NotificationRowHeights)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

// Row heights of the comments screen: 500 comments of 20 to 255 characters, each measured by
// the shared measuring row at a phone's width, as the table asks for them on a reload
// (goal: all 500 under 50 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ManualClockMain.h"
#include "platform/base/Bundle.h"
#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "social/core/QVSComment.h"
#include "social/core/QVSCoreData.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSCommentsViewController.h"

namespace {

struct Comments {
    Comments() {
        base::Bundle::setMain(base::Bundle::atPath(CORVANA_RESOURCES_DIR));
        QVSocialCustomization::customization();  // the social stylesheet
        auto path = (std::filesystem::temp_directory_path() / "comments_bench.sqlite").string();
        (void)store::Store::destroyFiles(path);
        auto opened = store::Store::open(QVSCoreData::model(), path);
        if (!opened.ok()) std::abort();
        db = *opened;
        context = store::Context::create(db);
        const std::string words = "Strong finish, seven minutes well spent and the plank held ";
        for (int i = 0; i < 500; ++i) {
            auto user = context->insert("QVSUser");
            (void)user->set("userId", base::Value(std::int64_t(i % 40)));
            (void)user->set("name", base::Value("Runner " + std::to_string(i % 40)));
            auto comment = context->insert("QVSComment");
            (void)comment->set("commentId", base::Value(std::int64_t(i)));
            // From 20 to 255 characters (the longest a comment may be): one to five lines.
            std::string text;
            while (text.size() < 255) text += words;
            text.resize(std::size_t(20 + (i * 37) % 236));
            (void)comment->set("text", base::Value(text));
            (void)comment->set("createdAt", base::Value(1768400000.0 + i));
            (void)comment->setRelated("user", user);
            comments.emplace_back(comment);
        }
    }
    std::shared_ptr<store::Store> db;
    std::shared_ptr<store::Context> context;
    std::vector<QVSComment> comments;
};

void BM_RowHeightsOf500Comments(benchmark::State& state) {
    static Comments f;
    for (auto _ : state) {
        double total = 0;
        for (const auto& c : f.comments)
            total += QVSCommentsViewController::heightForComment(c, 320);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_RowHeightsOf500Comments)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

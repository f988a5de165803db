// The example of "Asynchronous work" in src/platform/base/README.md, kept here so that it
// compiles and runs: change both together.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "BaseTestSupport.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Task.h"
#include "platform/base/WeakCallback.h"

namespace {

// A failed read and a failed parse both come back as the error of the one Result, so callers have
// a single check to make.
base::Result<base::Value> readJson(const std::string& path) {
    auto text = base::readTextFile(path);
    if (!text) return text.error();
    return base::parseJson(*text);
}

// Reads workout files off the main loop.
class WorkoutFiles : public std::enable_shared_from_this<WorkoutFiles> {
  public:
    // A callback: the result comes back on the main thread, while this object lives.
    void load(const std::string& path) {
        // The worker's lambda holds this weak callback instead of the object, so a pending load
        // does not keep the object alive. The path is captured by value because the caller's
        // string may be gone when the worker runs.
        auto done = base::bindWeak(this, &WorkoutFiles::loaded);
        queue_->addOperation([path, done] {
            auto json = readJson(path);                      // on a worker thread
            base::postToMain([done, json] { done(json); });  // back on the main loop
        });
    }

    // A task: callers chain and combine it; its continuations run on the main thread.
    base::Task<base::Value> parse(const std::string& path) {
        // Shared between this call and the queued operation, as either may finish first. The
        // operation captures nothing of this object, unlike the callback in load().
        auto source = std::make_shared<base::TaskCompletionSource<base::Value>>();
        queue_->addOperation([source, path] {
            auto json = readJson(path);
            // Exactly one of the two branches completes the task, so a caller waiting on it is
            // released on failure too.
            if (json)
                source->setResult(*json);
            else
                source->setError(json.error());
        });
        return source->task();
    }

    // Empty means nothing has arrived yet; a failed load fills it with a Result that holds an
    // error.
    std::optional<base::Result<base::Value>> lastLoaded;
    bool loadedOnMain = false;

  private:
    void loaded(const base::Result<base::Value>& json) {
        loadedOnMain = base::isMainThread();
        lastLoaded = json;
    }

    std::shared_ptr<base::OperationQueue> queue_ = std::make_shared<base::OperationQueue>();
};

class AsynchronousWork : public basetest::ScratchDirTest {
  protected:
    AsynchronousWork() : ScratchDirTest("async") {}
    static bool waitFor(const std::function<bool()>& done) {
        // Running the main loop here is what delivers the posted callbacks and continuations;
        // merely sleeping on this thread would leave them waiting.
        return base::RunLoop::main().runUntil(done, 5);
    }
};

}  // namespace

TEST_F(AsynchronousWork, ACallbackBringsTheResultBackToTheMainThread) {
    basetest::writeText(path("legs.json"), R"({"name": "Legs", "minutes": 7})");
    auto files = std::make_shared<WorkoutFiles>();
    files->load(path("legs.json"));
    ASSERT_TRUE(waitFor([&] { return files->lastLoaded.has_value(); }));
    EXPECT_TRUE(files->loadedOnMain);
    ASSERT_TRUE(*files->lastLoaded);
    EXPECT_EQ((**files->lastLoaded)["minutes"].intValue(), 7);

    // Without the reset the next wait would end at once on the result of the first load.
    files->lastLoaded.reset();
    files->load(path("missing.json"));
    ASSERT_TRUE(waitFor([&] { return files->lastLoaded.has_value(); }));
    EXPECT_FALSE(*files->lastLoaded) << "an error comes back the same way";
}

TEST_F(AsynchronousWork, ATaskChainsOnTheMainThread) {
    basetest::writeText(path("legs.json"), R"({"name": "Legs", "minutes": 7})");
    auto files = std::make_shared<WorkoutFiles>();
    std::optional<std::string> name;
    bool onMain = false;
    // then() returns a task of its own. Waiting for that one, not for the parse, ensures the
    // continuation has already set onMain and name when they are checked.
    auto named = files->parse(path("legs.json")).then([&](const base::Value& workout) {
        onMain = base::isMainThread();
        name = workout["name"].stringValue();
    });
    ASSERT_TRUE(waitFor([&] { return named.isCompleted(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(name, "Legs");

    auto failed = files->parse(path("missing.json"));
    ASSERT_TRUE(waitFor([&] { return failed.isCompleted(); }));
    EXPECT_TRUE(failed.isFaulted());
}

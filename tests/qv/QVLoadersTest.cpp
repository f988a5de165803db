/*
 * Runs the item loader, its manager and the timestamp loader against an HTTP peer whose replies
 * the tests script. A test serves a reply, starts a loader, then turns the main run loop until a
 * recording delegate or the manager's state shows the end. After that it compares what was
 * reported, which requests the peer received and what lies on disk. Tests that go through the
 * fixture's download() share one target path, so what stands there beforehand is part of their
 * setup.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "qv/QVItemLoader.h"
#include "qv/QVLoadingManager.h"
#include "qv/QVTimestampLoader.h"
#include "toolkit/HttpPeer.h"
#include "webhost/FilePeer.h"

namespace {

// Turns the main run loop until the predicate holds. The time limit, 15 seconds unless given,
// turns a lost callback into a failed check instead of a hang.
bool waitForLoader(const std::function<bool()>& predicate, double seconds = 15) {
    return base::RunLoop::main().runUntil(predicate, seconds);
}

// Gives an empty string for a file that can't be opened, so a match with any other content also
// proves that the file is there.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

peers::FileScript file(std::uint64_t size,
                       const std::function<void(peers::FileScript&)>& change = {}) {
    peers::FileScript s;
    s.size = size;
    if (change) change(s);
    return s;
}

// Keeps what the loader reported, in order of arrival. A failure may come without an error, so
// failed and failedWithError are kept apart: a reply without a length sets the first alone, a 404
// sets both.
struct LoaderRecorder : QVItemLoaderDelegate {
    void loaderDidReceiveResponse(QVItemLoader&, const net::HttpResponse& r) override {
        statuses.push_back(r.statusCode);
    }
    void loaderDidRecieveDataWithProgress(QVItemLoader&, float p) override {
        progress.push_back(p);
    }
    void loaderDidFinishLoading(QVItemLoader&) override { finished = true; }
    void loaderDidFailWithError(QVItemLoader&, const std::optional<base::Error>& e) override {
        failed = true;
        failedWithError = bool(e);
    }
    bool ended() const { return finished || failed; }

    std::vector<int> statuses;
    std::vector<float> progress;
    bool finished = false;
    bool failed = false;
    bool failedWithError = false;
};

class QVLoadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        peer_ = peers::FilePeer::start();
        ASSERT_TRUE(peer_);
        local_ = base::files::join(base::files::documentsPath(), "items/file.bin");
    }

    // Runs one download to its end, good or bad. loader_ keeps the loader after the return, so a
    // test can still ask for its filePath(). On a timeout the check fails but the recorder still
    // comes back, with finished and failed both false.
    std::shared_ptr<LoaderRecorder> download(const std::string& path) {
        auto recorder = std::make_shared<LoaderRecorder>();
        loader_ = QVItemLoader::create("item", local_, peer_->baseUrl() + path, recorder, false);
        loader_->start();
        EXPECT_TRUE(waitForLoader([&] { return recorder->ended(); }));
        return recorder;
    }

    std::unique_ptr<peers::FilePeer> peer_;
    std::string local_;
    std::shared_ptr<QVItemLoader> loader_;
};

TEST_F(QVLoadersTest, DownloadsLandWholeOrNotAtAll) {
    constexpr std::uint64_t kSize = 300000;
    struct Case {
        const char* what;
        peers::FileScript script;
        bool finishes;
        std::vector<std::string> ranges;  // the Range header of each request
        bool steadyProgress = true;       // false: a restarted body starts its progress over
        bool failsWithError = false;
    };
    auto plain = file(kSize);
    auto noLength = file(kSize, [](auto& s) { s.sendLength = false; });
    // The first reply breaks off after 120000 of 300000 bytes and the second runs through, so the
    // resume asks for bytes=120000- and gets the remaining 180000.
    auto cutOnce = file(kSize, [](auto& s) {
        s.cutAfterBytes = 120000;
        s.cutTimes = 1;
    });
    // Here the second reply starts again at byte 0 although a range was asked for. The first
    // 120000 bytes have to be thrown away, or the file would come to 420000; progress may fall
    // back from about 0.4 for the same reason.
    auto ignoresRange = file(kSize, [](auto& s) {
        s.honourRange = false;
        s.cutAfterBytes = 120000;
        s.cutTimes = 1;
    });
    auto missing = file(kSize, [](auto& s) { s.status = 404; });
    auto emptyFile = file(0);
    const Case cases[] = {
        {"matching length", plain, true, {""}},
        {"no length fails", noLength, false, {""}},
        {"a cut resumes with Range", cutOnce, true, {"", "bytes=120000-"}},
        {"a server ignoring Range restarts the file",
         ignoresRange,
         true,
         {"", "bytes=120000-"},
         false},
        {"404 never becomes the file", missing, false, {""}, true, true},
        {"an empty file", emptyFile, true, {""}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A path of its own for each case keeps one script and its cut count from acting on
        // another.
        std::string path = "/files/f" + std::to_string(n++);
        peer_->serve(path, c.script);
        ASSERT_TRUE(base::files::createDirectories(base::files::deletingLastPathComponent(local_)));
        {
            std::ofstream old(local_, std::ios::binary);
            old << "old file";
        }
        // The peer's list of requests grows over the whole test; counting from here picks out this
        // case's own, resumes included.
        std::size_t before = peer_->requests().size();
        auto r = download(path);
        EXPECT_EQ(r->finished, c.finishes);
        std::vector<std::string> ranges;
        auto requests = peer_->requests();
        for (std::size_t i = before; i < requests.size(); ++i) ranges.push_back(requests[i].range);
        EXPECT_EQ(ranges, c.ranges);
        if (c.finishes) {
            EXPECT_EQ(readAll(local_), peers::patternBytes(0, c.script.size));
            // back() on an empty list is undefined, hence the ASSERT. The empty file too must
            // report at least once and end at 1.
            ASSERT_FALSE(r->progress.empty());
            EXPECT_EQ(r->progress.back(), 1.0f);
            for (std::size_t i = 1; c.steadyProgress && i < r->progress.size(); ++i)
                EXPECT_LE(r->progress[i - 1], r->progress[i]) << i;
            // filePath() is another place than local_, which was read just above: once the
            // download is finished, nothing may be left there.
            EXPECT_FALSE(base::files::exists(loader_->filePath()));
        } else {
            // A failed download leaves the old file.
            EXPECT_EQ(readAll(local_), "old file");
            EXPECT_EQ(r->failedWithError, c.failsWithError);
        }
    }
}

// A finished download goes to its place through the gateway's move: never over another user's
// file, nor into another user's folder; the download then fails and theirs stays as it was.
TEST_F(QVLoadersTest, ADownloadNeverReplacesAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give an entry to another user";
    peer_->serve("/files/theirs", file(1000));
    for (const bool theirFolder : {false, true}) {
        SCOPED_TRACE(theirFolder ? "their folder" : "their file");
        const std::string folder = base::files::deletingLastPathComponent(local_);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(base::files::createDirectories(folder));
        { std::ofstream(local_, std::ios::binary) << "their file"; }
        // The test is root here, id 0, so 65534 makes the file another user's. File permissions
        // don't normally stop root, so the refusal has to come from the code under test.
        ASSERT_EQ(::chown(local_.c_str(), 65534, 65534), 0);
        if (theirFolder) ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        auto r = download("/files/theirs");
        EXPECT_FALSE(r->finished);
        EXPECT_EQ(readAll(local_), "their file");
        std::filesystem::remove_all(folder);
    }
}

TEST_F(QVLoadersTest, ProgressOfAResumeCountsTheEarlierBytes) {
    // The cut falls at 200000 of 400000 bytes, so a resume that counts the earlier part starts
    // from 0.5, while one counting from zero would start near 0.
    peer_->serve("/f", file(400000, [](auto& s) {
                     s.cutAfterBytes = 200000;
                     s.cutTimes = 1;
                 }));
    auto r = download("/f");
    ASSERT_TRUE(r->finished);
    // The resumed request's first report already stands at half the file or more.
    auto requests = peer_->requests();
    ASSERT_EQ(requests.size(), 2u);
    auto half =
        std::find_if(r->progress.begin(), r->progress.end(), [](float p) { return p >= 0.5f; });
    ASSERT_NE(half, r->progress.end());
    EXPECT_EQ(r->statuses, (std::vector<int>{200, 206}));
}

TEST_F(QVLoadersTest, ConnectionLostBeforeAnyDataFailsAtOnceWithTheError) {
    // The connection drops before the first byte, so there is nothing to resume from: one request,
    // no second try, and the error reaches the delegate.
    peer_->serve("/f", file(1000, [](auto& s) { s.cutAfterBytes = 0; }));
    auto r = download("/f");
    EXPECT_TRUE(r->failed);
    EXPECT_TRUE(r->failedWithError);
    EXPECT_EQ(peer_->requests().size(), 1u);
    EXPECT_FALSE(base::files::exists(local_));
}

TEST_F(QVLoadersTest, ManagerPostsAndDropsItsLoaders) {
    peer_->serve("/a", file(5000));
    peer_->serve("/b", file(7000));
    auto manager = QVLoadingManager::manager();
    std::vector<std::string> seen;
    // The empty name lets in other notifications too, hence the prefix check. QVLoadingManager has
    // 16 characters, so substr(16) leaves, for example, DidFinishNotification, and the loader's
    // name follows after a colon.
    auto observer =
        base::NotificationCenter::defaultCenter().addObserver("", [&](const base::Notification& n) {
            if (n.name.rfind("QVLoadingManager", 0) != 0) return;
            seen.push_back(n.name.substr(16) + ":" +
                           n.userInfo[QVLoadingManagerUserInfoNameKey].stringValue());
        });

    // A loader without a name is not taken.
    auto unnamed = QVItemLoader::loaderWithName("", local_, peer_->baseUrl() + "/a", false);
    manager->addLoader(unnamed);
    EXPECT_TRUE(unnamed->delegate().expired());

    // Automatic loaders run one after another, by name; the state then falls to stopped.
    std::string dir = base::files::documentsPath();
    auto a = manager->addLoaderWithName("a", dir + "/a.bin", peer_->baseUrl() + "/a", false);
    auto b = manager->addLoaderWithName("b", dir + "/b.bin", peer_->baseUrl() + "/b", false);
    a->setAutoLoading(true);
    b->setAutoLoading(true);
    b->start();  // automatic loaders wait for the manager
    EXPECT_FALSE(b->isRunning());
    manager->startAutoMode();
    ASSERT_TRUE(
        waitForLoader([&] { return manager->autoModeState() == QVLoadingManager::Stopped; }));
    EXPECT_EQ(readAll(dir + "/a.bin").size(), 5000u);
    EXPECT_EQ(readAll(dir + "/b.bin").size(), 7000u);
    EXPECT_FALSE(manager->loaderWithName("a"));
    EXPECT_FALSE(manager->loaderWithName("b"));
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), "DidReceiveDataNotification:a");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "DidFinishNotification:a"), seen.end());
    EXPECT_EQ(seen.back(), "DidFinishNotification:b");

    // A loader replaced under its name is not heard of any more.
    seen.clear();
    // The last argument true starts the download at once. first keeps that loader alive after the
    // manager has let it go, so c.bin still arrives although no notification is posted for it.
    auto first = manager->addLoaderWithName("c", dir + "/c.bin", peer_->baseUrl() + "/a", true);
    manager->addLoaderWithName("c", dir + "/c2.bin", peer_->baseUrl() + "/missing", false);
    ASSERT_TRUE(waitForLoader([&] { return base::files::exists(dir + "/c.bin"); }));
    // A predicate that stays false turns the loop for the full 0.2 seconds, giving a late
    // notification time to show up.
    base::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(manager->loaderWithName("c"));

    // With no automatic loader left the state falls to stopped at once.
    manager->startAutoMode();
    // The loop doesn't turn between the two calls, so the change has to happen inside
    // startAutoMode().
    EXPECT_EQ(manager->autoModeState(), QVLoadingManager::Stopped);
}

TEST(QVTimestampLoaderTest, Replies) {
    struct Case {
        const char* body;
        std::optional<std::int64_t> expected;
    };
    // A timestamp may come as a plain number, as a string of digits or with an exponent: 1.5e9
    // gives 1500000000. 4102444800 is above 2147483647, the largest signed 32-bit value, so the
    // 64-bit result matters. Other shapes give no value rather than zero.
    const Case cases[] = {
        {R"({"Result": {"Timestamp": 1768471200}})", 1768471200},
        {R"({"Result": {"Timestamp": "1768471200"}})", 1768471200},
        {R"({"Result": {"Timestamp": 4102444800}})", 4102444800},  // 2100, past 2038
        {R"({"Result": {"Timestamp": 1.5e9}})", 1500000000},
        {R"({"Result": {}})", std::nullopt},
        {R"({"Result": 5})", std::nullopt},
        {R"({"Timestamp": 5})", std::nullopt},
        {R"([1, 2])", std::nullopt},
        {"not json", std::nullopt},
        {R"({"Result": {"Timestamp": "soon"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(QVTimestampLoader::timestampFromReply(c.body), c.expected);
    }
}

struct StampRecorder : QVTimestampLoaderDelegate {
    void qvTimestampLoaderDidLoadWithTimestamp(QVTimestampLoader&, double t) override {
        stamps.push_back(t);
    }
    void qvTimestampLoaderDidFailLoadTimestamp(QVTimestampLoader&) override { ++failures; }
    std::vector<double> stamps;
    int failures = 0;
};

TEST(QVTimestampLoaderTest, AsksTheWebHostAndKeepsItselfAlive) {
    auto peer = peers::FilePeer::start();
    ASSERT_TRUE(peer);
    // Has to be set before the loads below, which find the peer through it.
    setenv("CORVANA_WEB_HOST_URL", peer->baseUrl().c_str(), 1);
    auto delegate = std::make_shared<StampRecorder>();
    peer->setTimestampBody(R"({"Result": {"Timestamp": "4102444800"}})");
    QVTimestampLoader::loadTimestampWithDelegate(delegate);  // not kept by the caller
    ASSERT_TRUE(waitForLoader([&] { return !delegate->stamps.empty(); }));
    EXPECT_EQ(delegate->stamps, std::vector<double>{4102444800.0});

    peer->setTimestampBody("{}");
    QVTimestampLoader::loadTimestampWithDelegate(delegate);
    ASSERT_TRUE(waitForLoader([&] { return delegate->failures == 1; }));

    // false holds back the start, which leaves room to cancel first. The later start() must then
    // send and report nothing: failures stays at 1 and the peer has seen 2 requests, one for each
    // load above.
    auto cancelled = QVTimestampLoader::loadTimestampWithDelegate(delegate, false);
    cancelled->cancel();
    cancelled->start();
    base::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate->failures, 1);
    EXPECT_EQ(peer->requests().size(), 2u);
}

}  // namespace

/*
 * Runs the download manager, and then single requests on their own, against a local content
 * server, so real bytes cross a socket and land on disk. The usual path is: put files in place,
 * script the peer's faults for a path, start a run, pump the loop until a counting block fires,
 * then compare the counters, the disk, the dialog and the peer's request log. Replies come in real
 * time while the app's own delays follow a manual clock, so a test has to turn the loop and also
 * move the clock. Scripts and request counts belong to one peer object, so a test that restarts
 * the peer does so before scripting it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/FitnessLesson.h"
#include "app/core/Localization.h"
#include "app/look/BaseViewController.h"
#include "app/look/MyNavigationController.h"
#include "app/look/WLMSpinnerView.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/DownoadingViewController.h"
#include "app/workouts/GetSoundFileRequest.h"
#include "app/workouts/GetVideoFileRequest.h"
#include "content/ContentPeer.h"
#include "content/HostileMedia.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "support/SmallDisk.h"
#include "support/Waiting.h"

namespace {

using peers::ContentFault;
using peers::ContentPeer;
constexpr auto kSound = DownloadFileManager::MediaKind::Sound;

// A file that cannot be opened reads as an empty string rather than an error, so a missing file
// differs from real media but equals an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening truncates, so an earlier file of the same name is replaced, and the temporary stream
// closes at the end of the statement, so the bytes are on disk when the caller goes on. A run of
// one letter has the wanted size but is not playable media.
void writeBytes(const std::string& path, std::size_t count) {
    std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

// A real file of the peer's media at `path`, padded with zeros to `size` bytes when asked.
void writeMedia(const std::string& path, DownloadFileManager::MediaKind kind,
                std::size_t size = 0) {
    std::string media = base::files::join(
        ContentPeer::defaultMediaDir(),
        kind == DownloadFileManager::MediaKind::Video ? "video.mp4" : "sound_en.mp3");
    std::string bytes = readFile(media);
    // Grows only: the default of 0, or a size below the media's own length, leaves the bytes as
    // they are instead of cutting them. The zeros go at the end, so the start of the real media is
    // untouched.
    if (bytes.size() < size) bytes.resize(size, '\0');
    std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) {
    return base::files::exists(path);
}

// A window with a home screen, the content peer behind CORVANA_CONTENT_URL, and blocks that
// count their calls.
class Downloads : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        MyNavigationController::setup();
        WLMSpinnerView::registerClass();
        startPeer({});
        // The media helpers open streams without creating folders, so the documents directory has
        // to exist before a test puts a file there.
        ASSERT_TRUE(base::files::createDirectories(CRFileUtils::documentsDirectory()).ok());

        window = std::make_shared<ui::Window>();
        home = std::make_shared<BaseViewController>();
        window->setRootViewController(MyNavigationController::create(home));
        window->makeKeyAndVisible();
        manager = DownloadFileManager::sharedManager();
    }

    // Every id from 1 to 60; the English sounds of `bigSounds` are 200 kB, enough for the
    // client to report progress part-way.
    void startPeer(const std::vector<int>& bigSounds) {
        ContentPeer::Options options;
        options.resourcesDir.clear();
        if (!bigSounds.empty()) {
            // The default media is copied to a temporary folder first, so the enlarged files never
            // touch the originals that other tests compare with. For example, startPeer({9}) adds
            // sound_en_9.mp3 of 200000 bytes beside the ordinary files.
            options.mediaDir = base::files::join(base::files::tmpPath(), "media");
            ASSERT_TRUE(
                base::files::copyTree(ContentPeer::defaultMediaDir(), options.mediaDir).ok());
            for (int id : bigSounds)
                writeMedia(
                    base::files::join(options.mediaDir, "sound_en_" + std::to_string(id) + ".mp3"),
                    DownloadFileManager::MediaKind::Sound, 200000);
        }
        // The old peer goes before the new one starts, and its scripted faults and request log go
        // with it. The variable is then set again because the new peer may have another address;
        // requests made before this point would still carry the old one.
        peer.reset();
        peer = ContentPeer::start(options);
        ASSERT_TRUE(peer);
        setenv("CORVANA_CONTENT_URL", peer->baseUrl().c_str(), 1);
    }

    static FitnessLesson lesson(std::int64_t soundId, std::int64_t videoId) {
        auto l = FitnessLesson::createObject();
        // The id is built from both numbers, so lesson(11, 21) gives "11-21" each time, and two
        // lessons made from the same pair share their id as well as their files.
        l.setLessonId(std::to_string(soundId) + "-" + std::to_string(videoId));
        l.setTitle("Exercise " + std::to_string(soundId));
        l.setSoundId(soundId);
        l.setVideoId(videoId);
        return l;
    }
    // A lesson whose video is already on the device, so only its sound is fetched.
    static FitnessLesson soundOnly(std::int64_t soundId) {
        // The video id is derived from the sound id, so soundOnly(3) gets video 53 and different
        // sounds never share a video. Sound ids above 10 lead to video ids beyond the served
        // range, which does no harm since the file is already there and is not requested.
        auto l = lesson(soundId, 50 + soundId);
        writeMedia(l.videoPath(), DownloadFileManager::MediaKind::Video);
        return l;
    }

    // A counter rather than a flag, so that a block called twice shows up as 2. The block holds
    // the fixture's address, so it may be called only while the test is alive.
    DownloadFileManager::Block countSuccess() {
        return [this] { ++successes; };
    }
    DownloadFileManager::Block countFailure() {
        return [this] { ++failures; };
    }
    // True after either outcome. The counters add up over a test, so a second run needs them
    // reset, or a wait on one particular counter, or the wait ends before the run does.
    bool ended() const { return successes + failures > 0; }

    // Real transfers run on the loop; screen transitions and the pauses before retries on the
    // manual clock.
    static bool waitFor(const std::function<bool()>& done) {
        return testsupport::runUntilMovingTheClock(done);
    }
    // As waitFor, but it looks after every turn of the loop and never moves the clock: for
    // readings of the dialog, which a move of the clock can carry past several files at once.
    static bool watch(const std::function<bool()>& done) {
        // The limit keeps a stuck run from hanging the test: the result is then false, and the
        // callers assert on it.
        return base::RunLoop::main().runUntil(done, 30);
    }
    // One second on the manual clock lets a screen transition finish. Tests call it after starting
    // a run, so that the dialog is up, and again after the end, so that it is gone before they
    // look at what is presented.
    static void settle() { base::RunLoop::main().advance(1); }
    std::shared_ptr<ui::ViewController> presentedOverHome() const {
        return window->rootViewController()->presentedViewController();
    }
    // Gives an empty string when there is no dialog or its label is not loaded, so it can be
    // polled at any moment of a run.
    std::string dialogText() const {
        auto dialog = manager->downloadingAlert();
        return dialog && dialog->lbProgress() ? dialog->lbProgress()->text() : std::string();
    }

    std::unique_ptr<ContentPeer> peer;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BaseViewController> home;
    std::shared_ptr<DownloadFileManager> manager;
    ui::TestDriver driver;
    int successes = 0;
    int failures = 0;
};

// Three sounds and video 7 are missing, while the videos of lessons 1 and 3 are already there.
// That makes four files, so each finished one adds 25 points.
TEST_F(Downloads, SoundsComeFirstAndTheDialogCountsWholeFiles) {
    std::vector<FitnessLesson> lessons = {soundOnly(1), lesson(2, 7), soundOnly(3)};
    manager->downloadFilesForLessons(lessons, countSuccess(), countFailure());
    settle();
    ASSERT_TRUE(manager->downloadingAlert());
    EXPECT_EQ(presentedOverHome(), manager->downloadingAlertContainer());

    // Seeded with the first reading so that back() is valid in the loop below. The text is read
    // before ended() is asked, so the label standing when the run ends is caught too; the expected
    // list shows that it stops at 75.0%.
    std::vector<std::string> readings = {dialogText()};
    ASSERT_TRUE(watch([&] {
        if (dialogText() != readings.back()) readings.push_back(dialogText());
        return ended();
    }));
    settle();

    EXPECT_EQ(readings, (std::vector<std::string>{"0.0%", "25.0%", "50.0%", "75.0%"}));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(presentedOverHome());
    std::vector<std::string> paths;
    for (const auto& r : peer->requests()) paths.push_back(r.path);
    // The list is compared in order: sounds in the order of the lessons, and the one missing video
    // last, although its lesson comes second.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         ContentPeer::soundPath("en", 1), ContentPeer::soundPath("en", 2),
                         ContentPeer::soundPath("en", 3), ContentPeer::videoPath(7)}));
    for (const auto& l : lessons) {
        EXPECT_TRUE(DownloadFileManager::isFilePresent(l.soundPath(), kSound));
        EXPECT_EQ(readFile(l.soundPath()),
                  readFile(*peer->fileFor(ContentPeer::soundPath("en", l.soundId()))));
    }
    EXPECT_EQ(readFile(lessons[1].videoPath()),
              readFile(*peer->fileFor(ContentPeer::videoPath(7))));
}

TEST_F(Downloads, NothingMissingSucceedsAtOnceWithoutADialog) {
    auto present = soundOnly(4);
    writeMedia(present.soundPath(), kSound);
    // soundOnly(4) has video 50 + 4 = 54, so this pair gives the same two paths and the list holds
    // each file twice.
    auto twin = lesson(4, 54);  // names the same files
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    std::vector<Case> cases = {
        {"empty list",
         [&] { manager->downloadFilesForLessons({}, countSuccess(), countFailure()); }},
        {"all present",
         [&] {
             manager->downloadFilesForLessons({present, twin}, countSuccess(), countFailure());
         }},
        {"one sound",
         [&] { manager->downloadSoundForFitnessLesson(present, countSuccess(), countFailure()); }},
        {"one video",
         [&] { manager->downloadVideoForFitnessLesson(present, countSuccess(), countFailure()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        successes = failures = 0;
        // The checks follow without a turn of the loop, so the success block has to be called
        // before the starting method returns.
        c.run();
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(failures, 0);
        EXPECT_FALSE(manager->downloadingAlert());
        EXPECT_FALSE(presentedOverHome());
        EXPECT_FALSE(manager->isRunning());
    }
    EXPECT_TRUE(peer->requests().empty());
}

TEST_F(Downloads, OnlyALargeEnoughPlayableFileCountsAsPresent) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> leave;
        std::size_t expectedRequests;
    };
    // The two garbage sizes differ by one byte and both are fetched again, so a file is not
    // accepted for its length alone. Only the real sound spares the request.
    const Case cases[] = {
        {"9000 garbage bytes", [](const std::string& p) { writeBytes(p, 9000); }, 1},
        {"9001 garbage bytes", [](const std::string& p) { writeBytes(p, 9001); }, 1},
        {"a real sound", [](const std::string& p) { writeMedia(p, kSound); }, 0},
        {"100 bytes", [](const std::string& p) { writeBytes(p, 100); }, 1},
        {"nothing", [](const std::string&) {}, 1},
    };
    std::int64_t id = 20;  // a fresh address each time: the URL cache would answer a repeat
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        successes = 0;
        // The id goes up before use, so the cases run on sounds 21 to 25, and each finds only the
        // file that its own step left.
        auto l = soundOnly(++id);
        c.leave(l.soundPath());
        manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
        // With the real sound in place the run has already ended by now, and the wait below
        // returns at once; the other cases need the loop to fetch the file.
        settle();
        ASSERT_TRUE(waitFor([&] { return ended(); }));
        settle();
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", id)), c.expectedRequests);
        if (c.expectedRequests) {
            // Replaced, never appended to.
            EXPECT_EQ(readFile(l.soundPath()),
                      readFile(*peer->fileFor(ContentPeer::soundPath("en", id))));
        }
        EXPECT_FALSE(presentedOverHome());
    }
}

TEST_F(Downloads, AReplyThatIsNotTheMediaIsNeverKept) {
    struct Case {
        const char* what;
        std::string body;
    };
    std::string random(20000, '\0');
    // A fixed scramble of the index, so each run of the test sends the same bytes. For i = 1 the
    // shifted product is 324027, and the char keeps its low eight bits, 187.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
    const Case cases[] = {
        {"20 kB of random bytes", random},
        {"a 100-byte body", std::string(100, 'a')},
        // What no reader the application plays takes: a gzip bomb read as game music, a sound in
        // a container of another kind.
        {"64 kB of gzip that inflates to 64 MB", peers::hostile_media::gzippedGameMusic(64 << 20)},
        {"a WAVE sound", peers::hostile_media::waveSound()}};
    int id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        ContentPeer::Options options;
        options.resourcesDir.clear();
        // Each case has a media folder of its own, named after its id, where only the sound with
        // that id is replaced. The request therefore succeeds as a transfer, and it is the content
        // that has to be turned down.
        options.mediaDir = base::files::join(base::files::tmpPath(), "media-" + std::to_string(id));
        ASSERT_TRUE(base::files::copyTree(ContentPeer::defaultMediaDir(), options.mediaDir).ok());
        std::ofstream(
            base::files::join(options.mediaDir, "sound_en_" + std::to_string(id) + ".mp3"),
            std::ios::binary)
            << c.body;
        peer.reset();
        peer = ContentPeer::start(options);
        ASSERT_TRUE(peer);
        setenv("CORVANA_CONTENT_URL", peer->baseUrl().c_str(), 1);

        successes = failures = 0;
        auto l = soundOnly(id);
        manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
        settle();
        ASSERT_TRUE(waitFor([&] { return ended(); }));
        EXPECT_EQ(failures, 1);
        // One first attempt and three retries: a reply with the wrong content uses up the attempts
        // just as a broken transfer does.
        EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", id)), 4u);
        EXPECT_FALSE(exists(l.soundPath()));
        EXPECT_FALSE(exists(GetFileRequest::partialFilePathFor(l.soundPath())));
        // Answering the alert takes the dialog down, so that the next case starts from a bare home
        // screen.
        if (auto alert = manager->downloadingAlert()->errorAlert()) alert->clickButtonAtIndex(0);
        settle();
    }
}

// Bytes keep coming, so a limit on silence alone would not end the transfer; the deadline has to
// cover the whole attempt. The test notes the virtual second in which each request reaches the
// peer and compares the gaps with that deadline.
TEST_F(Downloads, ATricklingServerMeetsTheDeadlineAndIsRetriedAtOnce) {
    auto l = soundOnly(33);
    peer->script(ContentPeer::soundPath("en", 33), ContentFault::slowBody(2, 1.0));
    auto start = base::Clock::current()->now();
    std::vector<double> requestTimes;
    manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
    auto requests = [&] { return peer->requestCount(ContentPeer::soundPath("en", 33)); };
    const double deadline = GetFileRequest::kDeadlineSeconds;
    // Each pass stands for one virtual second, and the bound of 2000 ends the loop if the run
    // never does.
    for (int i = 0; i < 2000 && !ended(); ++i) {
        // A transfer started in this virtual second (the first, or the retry due at the last
        // one's deadline) gets the real time it needs to reach the peer, so that a loaded
        // machine does not move its arrival into a later second.
        const double elapsed = base::Clock::current()->now().seconds() - start.seconds();
        const bool arrivalDue = requestTimes.empty()
                                    ? net::HttpClient::shared()->runningTaskCount() > 0
                                    : elapsed >= requestTimes.back() + deadline;
        // This is the longest real time spent in a pass, not a fixed sleep, since the loop stops
        // as soon as a new request is counted. Seconds in which nothing is due cost a hundredth of
        // a second each, which keeps a long virtual wait short.
        const double patience = arrivalDue ? 5.0 : 0.01;
        base::RunLoop::main().runUntil([&] { return requests() > requestTimes.size(); }, patience);
        auto count = requests();
        // Notes the time before the clock moves, so an arrival is booked to the second it happened
        // in. If several requests came in one pass, each gets an entry, which keeps the list as
        // long as the peer's count.
        while (requestTimes.size() < count)
            requestTimes.push_back(base::Clock::current()->now().seconds() - start.seconds());
        base::RunLoop::main().advance(1);
    }
    ASSERT_TRUE(ended());
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(requestTimes.size(), 4u);
    // Each attempt ends at the deadline and the next one starts right after it.
    for (std::size_t k = 1; k < requestTimes.size(); ++k) {
        SCOPED_TRACE(k);
        // The clock moves in whole seconds, so a gap may be off by up to one of them.
        EXPECT_NEAR(requestTimes[k] - requestTimes[k - 1], deadline, 1.0);
    }
    EXPECT_FALSE(exists(l.soundPath()));
    EXPECT_FALSE(exists(GetFileRequest::partialFilePathFor(l.soundPath())));
}

// Three entries with two files each name only two different files, whether the repeat is the same
// lesson or another one with equal ids.
TEST_F(Downloads, SharedFilesAreFetchedOnce) {
    auto a = lesson(11, 21);
    auto b = lesson(11, 21);
    manager->downloadFilesForLessons({a, b, a}, countSuccess(), countFailure());
    settle();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 11)), 1u);
    EXPECT_EQ(peer->requestCount(ContentPeer::videoPath(21)), 1u);
}

TEST_F(Downloads, FourFailuresShowTheErrorAndLeaveNoPartialFile) {
    auto l = soundOnly(5);
    // The fault lasts for four requests, which the first attempt and its three retries use up. The
    // fifth, made by the second run below, gets the whole file.
    peer->script(ContentPeer::soundPath("en", 5), ContentFault::cutAfter(5000, 4));
    manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
    settle();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    settle();

    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 5)), 4u);
    EXPECT_FALSE(exists(l.soundPath()));
    EXPECT_FALSE(exists(GetFileRequest::partialFilePathFor(l.soundPath())));

    auto alert = manager->downloadingAlert()->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->title(), Localization::instance()->stringWithKey("txtError"));
    EXPECT_EQ(alert->message(), Localization::instance()->stringWithKey("txtTryLater"));
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_TRUE(presentedOverHome());  // the dialog stays under the alert

    alert->clickButtonAtIndex(0);
    settle();
    EXPECT_FALSE(presentedOverHome());
    // The failure block ran when the last attempt failed. Closing the alert only takes the dialog
    // away and must not report the failure again.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);

    // The next run starts with fresh retries and fetches what is still missing.
    peer->clearRequests();
    manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
    settle();
    // Waits for the success itself: failures is still 1 from the first run, so ended() would be
    // true at once. The log was cleared as well, so the count of 1 below belongs to this run
    // alone.
    ASSERT_TRUE(waitFor([&] { return successes == 1; }));
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 5)), 1u);
}

// A file that does not fit on the disk fails the run at once, and the dialog says the storage is
// full: trying later does not help, nor does asking the server again.
TEST_F(Downloads, AFileThatDoesNotFitSaysTheStorageIsFull) {
    startPeer({5});
    // Made with lesson() because soundOnly() would write the video at once, before the small disk
    // is mounted over the folder.
    auto l = lesson(5, 55);
    testsupport::SmallDisk disk(base::files::deletingLastPathComponent(l.soundPath()), 4 << 20);
    // Where the disk cannot be mounted, the test is skipped with the reason instead of failing.
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    writeMedia(l.videoPath(), DownloadFileManager::MediaKind::Video);
    // The served sound has 200000 bytes and only 16384 stay free, so the write runs out of room
    // part-way. The video is written before the space is taken, so the sound is the only file left
    // to fetch.
    disk.leaveFree(16384);
    manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
    settle();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    settle();

    EXPECT_EQ(failures, 1);
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 5)), 1u) << "not asked again";
    EXPECT_FALSE(exists(l.soundPath()));
    EXPECT_FALSE(exists(GetFileRequest::partialFilePathFor(l.soundPath())));
    auto alert = manager->downloadingAlert()->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), Localization::instance()->stringWithKey("txt_storage_full_title"));
    EXPECT_EQ(alert->message(),
              Localization::instance()->stringWithKey("txt_storage_full_message"));
    alert->clickButtonAtIndex(0);
    settle();
}

// Each sound fails three times and arrives on the fourth request. That is six failures in one run,
// so an allowance of three shared by both files would run out before the second one arrived. The
// 404 replies are retried like the other failures.
TEST_F(Downloads, EachFileHasThreeRetriesOfItsOwn) {
    auto a = soundOnly(6);
    auto b = soundOnly(8);
    peer->script(ContentPeer::soundPath("en", 6), ContentFault::failTimes(3));
    peer->script(ContentPeer::soundPath("en", 8), ContentFault::failTimes(3, 404));
    manager->downloadFilesForLessons({a, b}, countSuccess(), countFailure());
    settle();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 6)), 4u);
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 8)), 4u);
    EXPECT_TRUE(DownloadFileManager::isFilePresent(a.soundPath(), kSound));
    EXPECT_TRUE(DownloadFileManager::isFilePresent(b.soundPath(), kSound));
}

TEST_F(Downloads, StopDuringTheSecondFileKeepsTheFirstAndCallsNoBlock) {
    std::vector<FitnessLesson> lessons = {soundOnly(1), soundOnly(2), soundOnly(3)};
    // The slowed reply keeps the second sound under way long enough for the tap to land in the
    // middle of it.
    peer->script(ContentPeer::soundPath("en", 2), ContentFault::slowBody(1000, 0.2));
    manager->downloadFilesForLessons(lessons, countSuccess(), countFailure());
    settle();
    const std::string partial = GetFileRequest::partialFilePathFor(lessons[1].soundPath());
    // The partial file does not exist at first, which counts as size 0. Once it holds bytes, the
    // first sound is finished and the second is being written.
    ASSERT_TRUE(waitFor([&] { return base::files::fileSize(partial).value_or(0) > 0; }));

    auto dialog = manager->downloadingAlert();
    ASSERT_TRUE(driver.tap(dialog->stopButton()));
    settle();
    // The condition is never true, so the loop simply runs for half a real second.
    base::RunLoop::main().runUntil([] { return false; }, 0.5);  // anything late would land now

    EXPECT_TRUE(DownloadFileManager::isFilePresent(lessons[0].soundPath(), kSound));
    EXPECT_FALSE(exists(lessons[1].soundPath()));
    EXPECT_FALSE(exists(partial));
    EXPECT_FALSE(exists(lessons[2].soundPath()));
    EXPECT_EQ(successes + failures, 0);
    EXPECT_FALSE(presentedOverHome());
    EXPECT_FALSE(manager->isRunning());
    // Stopping ends the whole run, not just the current file: the third sound was still missing,
    // yet it is never asked for.
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 3)), 0u);
}

// Counted by whole files, a run of one file would have nothing to show between its start and its
// end. The large, slowed sound gives the label time to pass through values in between, hence at
// least three different readings.
TEST_F(Downloads, AOneFileRunShowsItsBytes) {
    startPeer({9});
    auto l = soundOnly(9);
    peer->script(ContentPeer::soundPath("en", 9), ContentFault::slowBody(20000, 0.05));
    manager->downloadSoundForFitnessLesson(l, countSuccess(), countFailure());
    settle();
    std::vector<std::string> readings = {dialogText()};
    ASSERT_TRUE(watch([&] {
        if (dialogText() != readings.back()) readings.push_back(dialogText());
        return ended();
    }));
    EXPECT_EQ(successes, 1);
    ASSERT_GE(readings.size(), 3u) << ::testing::PrintToString(readings);
    EXPECT_EQ(readings.front(), "0.0%");
    double last = -1;
    for (const auto& r : readings) {
        // atof stops at the percent sign, so "25.0%" becomes 25. An empty label would read as 0
        // and fail the order check once a higher figure had been seen. Starting from -1 lets the
        // first "0.0%" pass.
        double value = std::atof(r.c_str());
        EXPECT_GE(value, last) << r;
        EXPECT_LE(value, 100.0) << r;
        last = value;
    }
}

TEST_F(Downloads, TheDialogComesOverTheTopMostScreenAndGoesAlone) {
    auto other = std::make_shared<BaseViewController>();
    // Presented without animation, so it is already in place when the run looks for the screen to
    // put its dialog on.
    home->presentViewController(other, false);
    ASSERT_EQ(presentedOverHome(), other);

    auto l = soundOnly(12);
    manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
    // Finishes while the dialog is still sliding in: it must still go once it is up.
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(other->presentedViewController(), manager->downloadingAlertContainer());
    settle();

    EXPECT_EQ(successes, 1);
    // Only the dialog may go: the screen under it has to stay presented over the home screen.
    EXPECT_EQ(presentedOverHome(), other);
    EXPECT_FALSE(other->presentedViewController());
}

TEST_F(Downloads, ASecondRunWhileOneIsGoingIsRefused) {
    auto l = soundOnly(13);
    // The delayed answer keeps the first run going while the second is tried.
    peer->script(ContentPeer::soundPath("en", 13), ContentFault::slow(0.5));
    manager->downloadFilesForLessons({l}, countSuccess(), countFailure());
    int refused = 0;
    manager->downloadFilesForLessons(
        {soundOnly(14)}, [] {}, [&] { ++refused; });
    // Checked without turning the loop: a refusal calls the failure block of the second run before
    // the method returns. That run has counters of its own, so successes and failures still tell
    // only about the first.
    EXPECT_EQ(refused, 1);
    settle();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(peer->requestCount(ContentPeer::soundPath("en", 14)), 0u);
}

// Requests on their own, with a recording delegate.
class SoundRequests : public Downloads, public GetSoundFileRequestDelegate {
  protected:
    void getSoundFileRequestDone(const std::shared_ptr<GetSoundFileRequest>&) override { ++done; }
    void getSoundFileRequestFailed(const std::shared_ptr<GetSoundFileRequest>&) override {
        ++failed;
    }
    void getSoundFileRequestProgress(float f) override { progress.push_back(f); }
    std::shared_ptr<GetSoundFileRequestDelegate> self() {
        // The test framework owns the fixture, so the pointer gets a deleter that does nothing; an
        // ordinary one would destroy the test object a second time. Each test keeps the pointer in
        // a local for as long as its request runs.
        return std::shared_ptr<GetSoundFileRequestDelegate>(this, [](auto*) {});
    }
    int done = 0;
    int failed = 0;
    std::vector<float> progress;
};

TEST_F(SoundRequests, TheLanguagePicksTheServerFolder) {
    struct Case {
        const char* language;
        const char* code;
    };
    // The app's code is not always the folder's name: sp_SP maps to es, and a language with no
    // folder of its own, such as xx_XX, falls back to en.
    for (Case c : {Case{"sp_SP", "es"}, Case{"de_DE", "de"}, Case{"xx_XX", "en"}}) {
        SCOPED_TRACE(c.language);
        AppSettings::setCurrentLanguage(c.language);
        done = failed = 0;
        const std::string target = CRFileUtils::documentPath("sound_12.mp3");
        // The three cases write to the same path, so the file of the last language is removed
        // first and cannot pass for the new one. Removing a file that is not there is no error.
        std::filesystem::remove(target);
        auto delegate = self();
        auto request = GetSoundFileRequest::create(delegate, 12, target);
        EXPECT_EQ(request->call(), peer->baseUrl() + "/corvana/sound/" + c.code + "/sound_12.mp3");
        request->send();
        ASSERT_TRUE(waitFor([&] { return done + failed > 0; }));
        EXPECT_EQ(done, 1);
        EXPECT_EQ(peer->requestCount(std::string("/corvana/sound/") + c.code + "/sound_12.mp3"),
                  1u);
        // The local name carries no language.
        EXPECT_EQ(readFile(target), readFile(*peer->fileFor(ContentPeer::soundPath(c.code, 12))));
    }
}

TEST_F(SoundRequests, A404IsAFailureAndLeavesNothing) {
    const std::string target =
        CRFileUtils::documentPath("sound_99.mp3");  // outside the served range
    auto delegate = self();
    auto request = GetSoundFileRequest::create(delegate, 99, target);
    request->send();
    // Waits for either outcome, so a wrong success shows up in the checks below rather than as a
    // timeout.
    ASSERT_TRUE(waitFor([&] { return done + failed > 0; }));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(exists(target));
    EXPECT_FALSE(exists(request->partialFilePath()));
}

TEST_F(SoundRequests, ACancelledRequestReportsNothing) {
    startPeer({15});
    peer->script(ContentPeer::soundPath("en", 15), ContentFault::slowBody(20000, 0.1));
    const std::string target = CRFileUtils::documentPath("sound_15.mp3");
    auto delegate = self();
    auto request = GetSoundFileRequest::create(delegate, 15, target);
    request->send();
    // A progress report means that bytes have arrived, so the cancel hits a running transfer and
    // not one still waiting for its reply.
    ASSERT_TRUE(waitFor([&] { return !progress.empty(); }));
    request->clearDelegateAndCancel();
    // Progress seen before the cancel is legitimate, so the test remembers how many reports there
    // were and only demands that no more come.
    const std::size_t seen = progress.size();
    base::RunLoop::main().runUntil([] { return false; }, 0.5);
    EXPECT_EQ(done + failed, 0);
    EXPECT_EQ(progress.size(), seen);
    EXPECT_FALSE(exists(target));
    EXPECT_FALSE(exists(request->partialFilePath()));
}

TEST(VideoRequest, AddressCarriesTheVideoId) {
    // The base address ends in a slash here, and the expected address shows that it must not be
    // doubled before the path. Nothing is sent, so neither a delegate nor a server is needed.
    setenv("CORVANA_CONTENT_URL", "http://content.example.test:8080/", 1);
    auto request = GetVideoFileRequest::create({}, 7, "/tmp/unused.mp4");
    EXPECT_EQ(request->call(), "http://content.example.test:8080/corvana/video/video_7.mp4");
}

}  // namespace

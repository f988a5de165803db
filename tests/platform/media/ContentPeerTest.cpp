/*
 * Runs a local HTTP server for exercise sounds and videos and queries it with a real client over
 * loopback. The tests check which ids are served, that bodies match the media files byte for byte,
 * and how scripted faults change status, length and timing. Each test calls start() first, which
 * creates the server and a client for its port; scripts are then set on the server before the
 * requests they should affect. The server's request log shows what it answered, including replies
 * altered by a script.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include "MediaTestSupport.h"
#include "content/ContentPeer.h"
#include "platform/base/AtomicFile.h"

using peers::ContentFault;
using peers::ContentPeer;

namespace {

// Binary mode keeps the bytes unchanged for comparison with response bodies. A file that cannot be
// opened gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An exercise file with two rows of media ids and rows the reader skips.
constexpr const char* kExercises = R"({"Workbook":{"Worksheet":{"Table":{"Row":[
  {"Cell":[{"Data":{"#text":"7a"}},{"Data":{"#text":"Plank"}},{"Data":{"#text":"30"}},{"Data":{"#text":"i7"}},
           {"Data":{"#text":"7"}},{"Data":{"#text":" 12"}},{"Data":{"#text":"31x"}},{"Data":{"#text":"Hold"}}]},
  {"Cell":[{"Data":{"#text":"9"}},{"Data":{"#text":"Squat"}},{"Data":{"#text":"30"}},{"Data":{"#text":"i9"}},
           {"Data":{"#text":"9"}},{"Data":{"#text":"3"}},{"Data":{"#text":"5"}},{}]},
  {"Cell":[{"Data":{"#text":"1"}},{"Data":{"#text":"short row"}},{"Data":{"#text":"99"}}]}
]}}}})";

class ContentPeerTest : public ::testing::Test {
  protected:
    // The client is built from the port the server reports, so each new start needs a new client
    // and replaces the old one.
    void start(ContentPeer::Options options = {}) {
        peer = ContentPeer::start(std::move(options));
        ASSERT_TRUE(peer);
        client = std::make_unique<httplib::Client>("127.0.0.1", peer->port());
        client->set_read_timeout(10, 0);
    }
    int status(const std::string& path) {
        // No response at all becomes -1, which matches none of the expected statuses, so a dropped
        // connection cannot pass for an answer.
        auto res = client->Get(path);
        return res ? res->status : -1;
    }
    // Writes one readable exercise file and one with broken JSON, so the id test also shows that
    // the broken one neither stops the start nor adds ids.
    std::string fixtureResources() {
        std::string dir = base::files::join(base::files::tmpPath(), "resources");
        EXPECT_TRUE(base::files::createDirectories(dir));
        EXPECT_TRUE(
            base::writeFileAtomically(base::files::join(dir, "fit_en_US.json"), kExercises));
        EXPECT_TRUE(
            base::writeFileAtomically(base::files::join(dir, "fit_broken.json"), "{ not json"));
        return dir;
    }

    std::unique_ptr<ContentPeer> peer;
    // Declared after the server, so it is destroyed first.
    std::unique_ptr<httplib::Client> client;
};

}  // namespace

TEST_F(ContentPeerTest, ServesEachLanguageSoundAndTheVideoWithTheirLengths) {
    start();
    for (const char* code : ContentPeer::kLanguageCodes) {
        SCOPED_TRACE(code);
        auto res = client->Get(ContentPeer::soundPath(code, 12));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "audio/mpeg");
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
        EXPECT_EQ(res->body, fileBytes(media_test::soundFile(code)));
    }
    auto res = client->Get(ContentPeer::videoPath(7));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(res->body, fileBytes(media_test::videoFile()));
    // Two empty strings would also compare equal, so the size is checked too; the cut test further
    // down needs more than 5000 bytes as well.
    EXPECT_GT(res->body.size(), 9000u);
}

TEST_F(ContentPeerTest, EveryIdOfThePackagedExerciseFilesIsServed) {
    start();
    // Without these two checks the loops below could pass by running zero times.
    ASSERT_FALSE(peer->soundIds().empty());
    ASSERT_FALSE(peer->videoIds().empty());
    for (long long id : peer->videoIds()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(status(ContentPeer::videoPath(id)), 200);
    }
    for (long long id : peer->soundIds()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(status(ContentPeer::soundPath("es", id)), 200);
    }
}

TEST_F(ContentPeerTest, IdsComeFromTheExerciseFilesOrElseTheRange) {
    start({.resourcesDir = fixtureResources()});
    // Sound ids come from each row's sixth cell and video ids from the seventh. " 12" and "3" give
    // 12 and 3, while "31x" and "5" give 31 and 5, so leading spaces and trailing letters are
    // tolerated. The row with only three cells adds nothing.
    EXPECT_EQ(peer->soundIds(), (std::set<long long>{3, 12}));
    EXPECT_EQ(peer->videoIds(), (std::set<long long>{5, 31}));
    struct Case {
        std::string path;
        int status;
    };
    // The two id sets stay separate: 12 is a sound but not a video, and 5 the reverse. A path with
    // no id, an added suffix or a parent step gets 404, even where 5 is a valid video id.
    const Case withData[] = {
        {ContentPeer::soundPath("fr", 12), 200},
        {ContentPeer::soundPath("fr", 5), 404},
        {ContentPeer::videoPath(31), 200},
        {ContentPeer::videoPath(12), 404},
        {ContentPeer::soundPath("sp", 3), 404},  // the server's code for Spanish is "es"
        {"/corvana/sound/en/sound_.mp3", 404},
        {"/corvana/video/video_5.mp4.part", 404},
        {"/corvana/video/../video/video_5.mp4", 404},
    };
    for (const auto& c : withData) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(status(c.path), c.status);
    }

    // The first server is gone before the next one starts.
    peer.reset();
    start({.resourcesDir = "", .firstId = 1, .lastId = 60});
    // Both ends of the range count: 1 and 60 are served, 0 and 61 are not.
    EXPECT_EQ(status(ContentPeer::videoPath(60)), 200);
    EXPECT_EQ(status(ContentPeer::videoPath(61)), 404);
    EXPECT_EQ(status(ContentPeer::soundPath("it", 1)), 200);
    EXPECT_EQ(status(ContentPeer::soundPath("it", 0)), 404);
}

TEST_F(ContentPeerTest, AFileNamedForTheIdWinsOverTheSharedOne) {
    std::string media = base::files::join(base::files::tmpPath(), "media");
    // Works on a copy, so the added file does not touch the default media directory.
    ASSERT_TRUE(base::files::copyTree(ContentPeer::defaultMediaDir(), media));
    ASSERT_TRUE(
        base::writeFileAtomically(base::files::join(media, "video_4.mp4"), std::string(9001, 'v')));
    start({.mediaDir = media, .resourcesDir = ""});
    EXPECT_EQ(client->Get(ContentPeer::videoPath(4))->body.size(), 9001u);
    // Video 3 has no file of its own in the copy, so it falls back to the shared one.
    EXPECT_EQ(client->Get(ContentPeer::videoPath(3))->body, fileBytes(media_test::videoFile()));
}

TEST_F(ContentPeerTest, StatusScriptsAndTheRequestLog) {
    start();
    // This fault has no count and keeps answering until the scripts are cleared.
    peer->script(ContentPeer::soundPath("en", 1), ContentFault::notFound());
    peer->script("/corvana/video/*", ContentFault::failTimes(2, 503));

    EXPECT_EQ(status(ContentPeer::soundPath("en", 1)), 404);
    EXPECT_EQ(status(ContentPeer::soundPath("en", 1)), 404);  // not spent
    EXPECT_EQ(status(ContentPeer::soundPath("ru", 1)), 200);
    // The two failures belong to the wildcard script, not to each path: videos 2 and 3 use up one
    // each, so the next request for 2 succeeds.
    EXPECT_EQ(status(ContentPeer::videoPath(2)), 503);
    EXPECT_EQ(status(ContentPeer::videoPath(3)), 503);
    EXPECT_EQ(status(ContentPeer::videoPath(2)), 200);  // fails twice, then succeeds

    auto log = peer->requests();
    // The six requests above, one entry each; the loop indexes arrays of that length.
    ASSERT_EQ(log.size(), 6u);
    const int statuses[] = {404, 404, 200, 503, 503, 200};
    const bool faulted[] = {true, true, false, true, true, false};
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].status, statuses[i]) << i;
        EXPECT_EQ(log[i].faulted, faulted[i]) << i;
        EXPECT_EQ(log[i].method, "GET");
    }
    EXPECT_EQ(log[2].contentLength, fileBytes(media_test::soundFile("ru")).size());
    // Video 2 was asked for twice, and the request that got 503 counts as well.
    EXPECT_EQ(peer->requestCount(ContentPeer::videoPath(2)), 2u);

    // Lifts the lasting 404, so the same sound is served again below.
    peer->clearScripts();
    peer->clearRequests();
    EXPECT_EQ(status(ContentPeer::soundPath("en", 1)), 200);
    EXPECT_EQ(peer->requests().size(), 1u);
}

TEST_F(ContentPeerTest, ACutBodyAnnouncesTheWholeLengthAndStopsShort) {
    start();
    const std::string path = ContentPeer::videoPath(8);
    const std::size_t whole = fileBytes(media_test::videoFile()).size();
    peer->script(path, ContentFault::cutAfter(5000, 1));

    std::string headerLength;
    std::size_t received = 0;
    auto res = client->Get(
        path,
        [&](const httplib::Response& r) {
            // The header is taken while the reply is arriving, because a Get that fails returns no
            // response to read it from. Returning true lets the transfer go on.
            headerLength = r.get_header_value("Content-Length");
            return true;
        },
        [&](const char*, std::size_t n) {
            received += n;
            return true;
        });
    EXPECT_FALSE(res);  // the client sees the connection end mid-body
    EXPECT_EQ(headerLength, std::to_string(whole));
    EXPECT_EQ(received, 5000u);

    auto again = client->Get(path);  // the cut was scripted once
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body.size(), whole);
    ASSERT_EQ(peer->requests().size(), 2u);
    EXPECT_TRUE(peer->requests()[0].faulted);
    // The log holds the announced length, not the 5000 bytes that were sent.
    EXPECT_EQ(peer->requests()[0].contentLength, whole);
}

TEST_F(ContentPeerTest, SlowScriptsDelayTheReplyAndSpreadTheBody) {
    start();
    peer->script(ContentPeer::soundPath("de", 2), ContentFault::slow(3));
    // The second argument is in microseconds, so this is 0.2 s, well below the scripted 3.
    client->set_read_timeout(0, 200 * 1000);
    EXPECT_FALSE(client->Get(ContentPeer::soundPath("de", 2)));  // gave up before the reply came

    peer->script(ContentPeer::soundPath("de", 3), ContentFault::slowBody(1024, 0.02));
    // Restores the long timeout, which the client would otherwise keep at 0.2 s.
    client->set_read_timeout(10, 0);
    int pieces = 0;
    std::string body;
    auto res = client->Get(ContentPeer::soundPath("de", 3), [&](const char* data, std::size_t n) {
        ++pieces;
        // The receiver is called once per piece, so the body has to be joined before it can be
        // compared with the file.
        body.append(data, n);
        return true;
    });
    ASSERT_TRUE(res);
    EXPECT_EQ(body, fileBytes(media_test::soundFile("de")));
    EXPECT_GE(pieces, 3);  // progress can be watched piece by piece
}

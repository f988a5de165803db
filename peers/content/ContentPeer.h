#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace peers {

// A scripted misbehaviour for the paths that match a pattern. The parts combine: a delay, then
// either a status reply or the file in pieces, possibly cut short.
struct ContentFault {
    int status = 0;                // non-zero: reply with this status and a short text body
    double delaySeconds = 0;       // wait before replying (at most 60 s)
    std::size_t chunkBytes = 0;    // non-zero: send the body in pieces of this size...
    double chunkPauseSeconds = 0;  // ...with this pause between them
    std::optional<std::uint64_t> cutAfterBytes;  // announce the full length, send this much, close
    int times = -1;  // requests it applies to, then it is spent; -1: every request

    static ContentFault notFound();
    static ContentFault failTimes(int count, int status = 500);
    static ContentFault slow(double delaySeconds);
    static ContentFault slowBody(std::size_t chunkBytes, double pauseSeconds);
    static ContentFault cutAfter(std::uint64_t bytes, int times = -1);
};

// One request as served.
struct ContentRequestRecord {
    std::string method;
    std::string path;
    int status = 0;
    std::uint64_t contentLength = 0;  // what the reply announced
    bool faulted = false;             // a fault script applied
};

// The content server on 127.0.0.1: "/corvana/sound/<code>/sound_<id>.mp3" for the six language
// codes and "/corvana/video/video_<id>.mp4". Every id shares one file per kind from the media
// folder (sound_<code>.mp3, video.mp4); a file named exactly like the requested one
// (sound_<code>_<id>.mp3, video_<id>.mp4) wins. The ids served are the sound and video ids of the
// exercise files (fit_*.json) in the resources folder, or firstId...lastId when there are none.
// Requests are logged; fault scripts apply per path. Runs on its own threads; stops in its
// destructor, and every wait is bounded.
class ContentPeer {
  public:
    static constexpr std::array<const char*, 6> kLanguageCodes = {"en", "ru", "de",
                                                                  "es", "fr", "it"};

    struct Options {
        std::string mediaDir = defaultMediaDir();
        std::string resourcesDir = defaultResourcesDir();  // empty: ids from the range only
        int firstId = 1;
        int lastId = 60;
        int port = 0;  // 0: any free port
    };

    static std::unique_ptr<ContentPeer> start();
    static std::unique_ptr<ContentPeer> start(Options options);
    ~ContentPeer();
    void stop();

    int port() const;
    std::string baseUrl(const std::string& host = "127.0.0.1") const;

    static std::string defaultMediaDir();      // peers/content/media in the source tree
    static std::string defaultResourcesDir();  // resources/ in the source tree
    static std::string soundPath(const std::string& code, long long id);
    static std::string videoPath(long long id);

    const std::set<long long>& soundIds() const;
    const std::set<long long>& videoIds() const;
    // The file served for a request path, or nothing (the peer answers 404).
    std::optional<std::string> fileFor(const std::string& path) const;

    // `pattern` is a whole path with '*' for any run of characters; the first script added that
    // matches (and is not spent) applies.
    void script(const std::string& pattern, ContentFault fault);
    void clearScripts();

    std::vector<ContentRequestRecord> requests() const;
    std::size_t requestCount(const std::string& path) const;
    void clearRequests();

  private:
    ContentPeer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace peers

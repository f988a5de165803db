/*
 * Answers GET requests on the loopback address with sound and video files, bends chosen replies by
 * scripted faults and logs the outcome. Starting fills the id sets and binds the port before the
 * listening thread exists; options and ids are only read from then on, so they need no lock. A
 * request takes at most one fault, waits if told to, maps its path to a file, sets the reply and
 * adds a record. Scripts and log are shared with the caller under one mutex. Stopping raises a
 * flag that the waits watch, then joins the thread.
 */
#include "content/ContentPeer.h"

#include "toolkit/Glob.h"
#include "toolkit/PeerSockets.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

namespace peers {

namespace fs = std::filesystem;

namespace {

// Nothing means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The leading integer of a cell's text, as the exercise reader takes it; 0 when none.
long long leadingInteger(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    long long value = 0;
    // Stops at the first non-digit, so "12.7" gives 12. The cap of 15 digits keeps the value below
    // 10^15, so it can't overflow; a longer number is cut to its first 15 digits.
    for (int digits = 0;
         i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 15;
         ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// A missing level, or a "#text" that isn't a string, gives empty text, which leadingInteger turns
// into 0 and the id > 0 tests then drop.
std::string cellText(const nlohmann::json& cell) {
    if (!cell.is_object()) return {};
    auto data = cell.find("Data");
    if (data == cell.end() || !data->is_object()) return {};
    auto text = data->find("#text");
    return text != data->end() && text->is_string() ? text->get<std::string>() : std::string{};
}

// Sound ids (cell 6) and video ids (cell 7) of every 8-cell row of the exercise files.
void readExerciseIds(const std::string& dir, std::set<long long>& sounds,
                     std::set<long long>& videos) {
    std::error_code ec;
    // Leaving both sets empty here is what makes start() fall back to the id range.
    if (dir.empty() || !fs::is_directory(dir, ec)) return;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("fit_", 0) != 0 || entry.path().extension() != ".json") continue;
        auto text = readWhole(entry.path().string());
        if (!text) continue;
        // The false turns exceptions off: bad JSON comes back as a discarded value, and one broken
        // file doesn't stop the others.
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_discarded()) {
            std::fprintf(stderr, "content peer: %s is not JSON, skipped\n", name.c_str());
            continue;
        }
        const nlohmann::json* rows = &doc;
        // Steps down one level per key with a pointer, so nothing is copied; a missing level
        // leaves it null and the file is skipped.
        for (const char* key : {"Workbook", "Worksheet", "Table", "Row"}) {
            if (!rows->is_object() || !rows->contains(key)) {
                rows = nullptr;
                break;
            }
            rows = &(*rows)[key];
        }
        if (!rows || !rows->is_array()) continue;
        for (const auto& row : *rows) {
            if (!row.is_object() || !row.contains("Cell") || !row["Cell"].is_array()) continue;
            const auto& cells = row["Cell"];
            if (cells.size() != 8) continue;
            // Indexes count from 0, so 5 is the sixth cell. Heading text has no leading integer,
            // gives 0 and is left out; the sets absorb ids repeated across rows and files.
            if (long long id = leadingInteger(cellText(cells[5])); id > 0) sounds.insert(id);
            if (long long id = leadingInteger(cellText(cells[6])); id > 0) videos.insert(id);
        }
    }
}

// Reads `<prefix><digits><suffix>` exactly; the id, or nothing.
std::optional<long long> idBetween(std::string_view text, std::string_view prefix,
                                   std::string_view suffix) {
    // The size test demands at least one character between the two ends and keeps them from
    // overlapping, so the subtraction below can't wrap. "video_.mp4" is refused.
    if (!text.starts_with(prefix) || !text.ends_with(suffix) ||
        text.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    std::string_view digits =
        text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    // Twelve digits fit a long long with room to spare. Leading zeros are accepted: "007" reads as
    // 7.
    if (digits.size() > 12) return std::nullopt;
    long long id = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + (c - '0');
    }
    return id;
}

constexpr std::string_view kSoundPrefix = "/corvana/sound/";
constexpr std::string_view kVideoPrefix = "/corvana/video/";

}  // namespace

ContentFault ContentFault::notFound() {
    ContentFault f;
    f.status = 404;
    return f;
}

// With failTimes(2, 503) the first two matching requests get 503, and the third passes on to later
// scripts or the normal reply. A negative count never runs out.
ContentFault ContentFault::failTimes(int count, int status) {
    ContentFault f;
    f.status = status;
    f.times = count;
    return f;
}

// The status stays 0, so after the wait the request is answered as usual.
ContentFault ContentFault::slow(double delaySeconds) {
    ContentFault f;
    f.delaySeconds = delaySeconds;
    return f;
}

ContentFault ContentFault::slowBody(std::size_t chunkBytes, double pauseSeconds) {
    ContentFault f;
    f.chunkBytes = chunkBytes;
    f.chunkPauseSeconds = pauseSeconds;
    return f;
}

// Zero bytes is a real setting, since the field is an optional: the headers go out and the
// connection closes before any of the body.
ContentFault ContentFault::cutAfter(std::uint64_t bytes, int times) {
    ContentFault f;
    f.cutAfterBytes = bytes;
    f.times = times;
    return f;
}

struct ContentPeer::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Atomic because stop() sets it while server threads poll it in their pauses and between body
    // pieces.
    std::atomic<bool> stopping{false};
    std::set<long long> soundIds;
    std::set<long long> videoIds;
    // Set once either id set was filled from the exercise files. If those gave sounds but no
    // videos, no video id is known and the range isn't used.
    bool idsFromData = false;

    // Guards scripts and log only; mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, ContentFault>> scripts;
    std::vector<ContentRequestRecord> log;

    // Sleeps in small steps so that a stopping server never waits out a long pause.
    void pause(double seconds) {
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration<double>(std::min(seconds, 60.0));
        while (!stopping && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    bool knownSound(long long id) const {
        return idsFromData ? soundIds.count(id) > 0 : id >= options.firstId && id <= options.lastId;
    }
    bool knownVideo(long long id) const {
        return idsFromData ? videoIds.count(id) > 0 : id >= options.firstId && id <= options.lastId;
    }

    // The order of the names is the preference: the file made for one id comes before the shared
    // one.
    std::optional<std::string> existing(std::initializer_list<std::string> names) const {
        std::error_code ec;
        for (const auto& name : names) {
            fs::path p = fs::path(options.mediaDir) / name;
            if (fs::is_regular_file(p, ec)) return p.string();
        }
        return std::nullopt;
    }

    std::optional<std::string> fileFor(const std::string& path) const {
        std::string_view p = path;
        if (p.starts_with(kSoundPrefix)) {
            p.remove_prefix(kSoundPrefix.size());
            // For "/corvana/sound/de/sound_12.mp3" the rest is "de/sound_12.mp3"; only the "de"
            // turn matches and gives 12, then sound_de_12.mp3 is tried before sound_de.mp3. File
            // names are rebuilt from the code and the parsed number, not copied from the request.
            for (const char* code : kLanguageCodes) {
                auto id = idBetween(p, std::string(code) + "/sound_", ".mp3");
                if (!id || !knownSound(*id)) continue;
                return existing({"sound_" + std::string(code) + "_" + std::to_string(*id) + ".mp3",
                                 "sound_" + std::string(code) + ".mp3"});
            }
            return std::nullopt;
        }
        auto id = idBetween(p, std::string(kVideoPrefix) + "video_", ".mp4");
        if (!id || !knownVideo(*id)) return std::nullopt;
        return existing({"video_" + std::to_string(*id) + ".mp4", "video.mp4"});
    }

    std::optional<ContentFault> takeFault(const std::string& path) {
        std::lock_guard lock(mutex);
        for (auto& [pattern, fault] : scripts) {
            // Spent scripts stay in the list and are passed over, so a later script with the same
            // pattern can take its turn. Counting down under the lock keeps two simultaneous
            // requests from using the same last turn.
            if (fault.times == 0 || !globMatch(pattern, path)) continue;
            if (fault.times > 0) --fault.times;
            return fault;
        }
        return std::nullopt;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        ContentRequestRecord record{req.method, req.path, 200, 0, false};
        std::optional<ContentFault> fault = takeFault(req.path);
        record.faulted = fault.has_value();
        // Waits without holding the mutex, so other requests and the caller's calls go on
        // meanwhile.
        if (fault && fault->delaySeconds > 0) pause(fault->delaySeconds);

        std::optional<std::string> body;
        std::string contentType = "text/plain";
        // A scripted status wins over the file: no body is read, so the piece and cut settings of
        // the same fault have no effect.
        if (fault && fault->status) {
            record.status = fault->status;
        } else if (auto file = fileFor(req.path)) {
            body = readWhole(*file);
            // The file was found but could not be opened.
            record.status = body ? 200 : 500;
            contentType = req.path.ends_with(".mp4") ? "video/mp4" : "audio/mpeg";
        } else {
            record.status = 404;
        }

        res.status = record.status;
        if (record.status != 200 || !body) {
            std::string text = record.status == 404 ? "not found" : "failed";
            record.contentLength = text.size();
            res.set_content(text, "text/plain");
        } else {
            record.contentLength = body->size();
            bool pieces = fault && (fault->cutAfterBytes || fault->chunkBytes > 0);
            if (!pieces) {
                res.set_content(std::move(*body), contentType);
            } else {
                // The library calls the provider after this handler has returned, so the body is
                // held by a shared pointer and the fault is copied into the lambda.
                auto shared = std::make_shared<std::string>(std::move(*body));
                ContentFault f = *fault;
                res.set_content_provider(
                    shared->size(), contentType,
                    [this, shared, f](std::size_t offset, std::size_t length,
                                      httplib::DataSink& sink) {
                        if (stopping) return false;
                        if (f.cutAfterBytes && offset >= *f.cutAfterBytes)
                            return false;  // closes the connection
                        // No pause before the first piece; a wait there is the job of
                        // delaySeconds.
                        if (offset > 0 && f.chunkPauseSeconds > 0) pause(f.chunkPauseSeconds);
                        // With a 10-byte body, pieces of 4 and a cut at 6, the calls send 4 bytes
                        // at offset 0 and 2 at offset 4, then stop at offset 6, although 10 were
                        // announced. The test above keeps the subtraction from wrapping.
                        std::size_t n = f.chunkBytes > 0 ? std::min(length, f.chunkBytes) : length;
                        if (f.cutAfterBytes)
                            n = std::min<std::size_t>(n, *f.cutAfterBytes - offset);
                        return sink.write(shared->data() + offset, n);
                    });
            }
        }
        // Logged before the library writes the reply, so a client that has its answer finds the
        // request already counted. The length is the announced one, even when the body is cut.
        std::lock_guard lock(mutex);
        log.push_back(std::move(record));
    }
};

ContentPeer::ContentPeer() : impl_(std::make_unique<Impl>()) {}

// The server thread uses the Impl, so it must be joined before that is destroyed.
ContentPeer::~ContentPeer() {
    stop();
}

std::unique_ptr<ContentPeer> ContentPeer::start() {
    return start(Options{});
}

std::unique_ptr<ContentPeer> ContentPeer::start(Options options) {
    std::signal(SIGPIPE,
                SIG_IGN);  // a client that has gone gives EPIPE, not the end of the process
    // The constructor is private, which std::make_unique can't reach.
    std::unique_ptr<ContentPeer> peer(new ContentPeer);
    Impl* impl = peer->impl_.get();
    impl->options = std::move(options);
    readExerciseIds(impl->options.resourcesDir, impl->soundIds, impl->videoIds);
    impl->idsFromData = !impl->soundIds.empty() || !impl->videoIds.empty();
    // Lookups by id test the range itself in this case; the sets are filled so that soundIds() and
    // videoIds() list what is served.
    if (!impl->idsFromData) {
        for (long long id = impl->options.firstId; id <= impl->options.lastId; ++id) {
            impl->soundIds.insert(id);
            impl->videoIds.insert(id);
        }
    }

    httplib::Server& s = impl->server;
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(10);
    s.set_write_timeout(10);
    s.set_tcp_nodelay(true);
    // Matches every path, so unknown ones also reach the fault scripts and the log and get their
    // 404 there.
    s.Get(".*",
          [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); });
    // Binding apart from listening makes the port known, and a failure reportable, before any
    // thread starts.
    if (impl->options.port > 0) {
        impl->port = s.bind_to_port("127.0.0.1", impl->options.port) ? impl->options.port : -1;
    } else {
        impl->port = s.bind_to_any_port("127.0.0.1");
    }
    if (impl->port <= 0) {
        std::fprintf(stderr, "content peer: cannot bind to port %d\n", impl->options.port);
        return nullptr;
    }
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // Waits for the listening loop to run, at most 500 steps of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !s.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return peer;
}

void ContentPeer::stop() {
    if (!impl_) return;
    // Raised before the join, so that handlers in a pause or between pieces end soon and don't
    // hold it up. A second call finds no joinable thread and does nothing more.
    impl_->stopping = true;
    if (impl_->thread.joinable()) {
        impl_->server.stop();
        // Idle keep-alive connections would otherwise hold the stop for their whole timeout.
        peers::shutdownAcceptedConnections(impl_->port);
        impl_->thread.join();
    }
}

int ContentPeer::port() const {
    return impl_->port;
}

std::string ContentPeer::baseUrl(const std::string& host) const {
    return "http://" + host + ":" + std::to_string(impl_->port);
}

std::string ContentPeer::defaultMediaDir() {
    return CORVANA_CONTENT_MEDIA_DIR;
}
std::string ContentPeer::defaultResourcesDir() {
    return CORVANA_CONTENT_RESOURCES_DIR;
}

// Must keep the form that fileFor() takes apart; the same holds for videoPath().
std::string ContentPeer::soundPath(const std::string& code, long long id) {
    return "/corvana/sound/" + code + "/sound_" + std::to_string(id) + ".mp3";
}

std::string ContentPeer::videoPath(long long id) {
    return "/corvana/video/video_" + std::to_string(id) + ".mp4";
}

// Returned by reference without a lock, as the sets don't change after start(); the reference
// lasts as long as the peer.
const std::set<long long>& ContentPeer::soundIds() const {
    return impl_->soundIds;
}
const std::set<long long>& ContentPeer::videoIds() const {
    return impl_->videoIds;
}

// Only the lookup: no script is used up and nothing is logged.
std::optional<std::string> ContentPeer::fileFor(const std::string& path) const {
    return impl_->fileFor(path);
}

// Added at the end, so a broader pattern scripted earlier hides this one until it is spent or
// cleared.
void ContentPeer::script(const std::string& pattern, ContentFault fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.emplace_back(pattern, fault);
}

// A request that has already taken its fault keeps its own copy and carries on with it.
void ContentPeer::clearScripts() {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.clear();
}

std::vector<ContentRequestRecord> ContentPeer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

// Compares whole paths; a '*' has no special meaning here, unlike in script().
std::size_t ContentPeer::requestCount(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::size_t n = 0;
    for (const auto& r : impl_->log) n += r.path == path;
    return n;
}

void ContentPeer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

}  // namespace peers

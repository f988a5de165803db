#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/TestCertificates.h"

namespace httplib {
class Server;
}

namespace peers {

// Byte i of every generated body; tests check downloads against it without keeping a copy.
inline char patternByte(std::uint64_t i) {
    return char('a' + (i * 7 + i / 251) % 26);
}
std::string patternBytes(std::uint64_t offset, std::size_t count);
// The pattern repeats every kPatternPeriod bytes.
constexpr std::uint64_t kPatternPeriod = 26 * 251;
// Up to `count` pattern bytes from `offset` (at least one, at most 64 KiB), straight from a copy
// held in memory: generated bodies are served without making them byte by byte.
std::string_view patternView(std::uint64_t offset, std::size_t count);

// One part of a multipart body as the peer received it.
struct PeerPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// A request as the peer received it. Header names are lower case.
struct PeerRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // as sent: path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> params;  // query and form fields
    std::vector<PeerPart> parts;
    std::string body;
    int remotePort = 0;  // tells connections apart

    std::string header(const std::string& lowerCaseName) const;  // first value, or ""
    std::string param(const std::string& name) const;
};

// What the peer answers. Everything beyond status and body is optional scripting.
struct PeerReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;

    double delaySeconds = 0;            // wait before answering (capped at 60 s)
    std::uint64_t generatedSize = 0;    // when set, the body is patternBytes(0, generatedSize)
    std::size_t chunkSize = 64 * 1024;  // body pieces
    double chunkDelaySeconds = 0;       // pause between pieces
    std::optional<std::uint64_t> dropAfterBytes;  // cut the connection after this many body bytes
    bool endless = false;  // chunked, with no length, pattern bytes until the client goes away

    static PeerReply json(std::string body, int status = 200);
    static PeerReply text(std::string body, int status = 200);
    static PeerReply redirect(std::string location, int status = 302);
    static PeerReply generated(std::uint64_t size);
    static PeerReply endlessBody();
};

// An HTTP or HTTPS server on 127.0.0.1 and a free port, for tests. Routes are matched in the
// order they were added (method, then the whole path against a pattern in which '*' matches
// any run of characters); a request that
// matches none gets 404. Handlers run on the server's threads. The server stops in its
// destructor; every wait it makes is bounded.
class HttpPeer {
  public:
    using Handler = std::function<PeerReply(const PeerRequest&)>;
    // Connections served at once; idle keep-alive connections count (each holds a worker).
    static constexpr std::size_t kWorkers = 64;

    // `port` is the one to take when it is free (a server keeping its address across runs);
    // 0, a number that is no port (outside 1-65535) or a port that is taken gives any free one.
    static std::unique_ptr<HttpPeer> startHttp(int port = 0);
    static std::unique_ptr<HttpPeer> startHttps(const Certificate& certificate, int port = 0);
    ~HttpPeer();

    // `method` "*" matches every method.
    void route(const std::string& method, const std::string& pathPattern, Handler handler);
    void route(const std::string& method, const std::string& pathPattern, PeerReply reply);

    int port() const;
    bool isTls() const;
    // "http(s)://<host>:<port>"; host defaults to 127.0.0.1.
    std::string baseUrl(const std::string& host = "127.0.0.1") const;

    // Every request received so far, in arrival order (thread-safe copy).
    std::vector<PeerRequest> requests() const;
    std::size_t requestCount() const;
    void clearRequests();
    // Hears each request as it is logged, before it is answered (so a client that has the reply
    // finds the request already heard), in log order, on the peer's threads.
    void setRequestObserver(std::function<void(const PeerRequest&)> observer);

    void stop();

  private:
    HttpPeer();
    static std::unique_ptr<HttpPeer> start(std::unique_ptr<httplib::Server> server, bool tls,
                                           int port);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace peers

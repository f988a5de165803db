#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace peers {

// How the file peer serves one path. Bodies are patternBytes (toolkit/HttpPeer.h) of `size`.
struct FileScript {
    std::uint64_t size = 0;
    int status = 200;         // another status: a short text body with its right length
    bool sendLength = true;   // false: no Content-Length, the body ends with the connection
    bool honourRange = true;  // true: 206 with Content-Range; false: 200 and the whole body
    std::optional<std::uint64_t> cutAfterBytes;  // announce the full length, send this, close
    int cutTimes = -1;                           // requests the cut applies to; -1: every one
};

// A request line and the headers the peer saw (names lower case).
struct FileRequestRecord {
    std::string requestLine;
    std::string path;
    std::string range;  // the Range header, or ""
    int status = 0;
};

// The maker's web host as the loaders see it, over plain HTTP on 127.0.0.1: scripted files
// (byte-level control of lengths, cuts and ranges) and "/timestamp.php" with a scripted body.
// One request per connection. Runs on its own threads; stops in its destructor.
class FilePeer {
  public:
    static std::unique_ptr<FilePeer> start(int port = 0);
    ~FilePeer();
    void stop();

    int port() const;
    std::string baseUrl() const;

    void serve(const std::string& path, FileScript script);
    void setTimestampBody(std::string body);
    std::vector<FileRequestRecord> requests() const;

    struct Impl;

  private:
    FilePeer();
    std::shared_ptr<Impl> impl_;
};

}  // namespace peers

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/TestCertificates.h"

namespace peers {

// One step of what a raw peer does on each connection it accepts.
struct RawAction {
    enum class Kind { Send, Delay, ReadBytes, HalfClose, Reset, Close };
    Kind kind = Kind::Delay;
    std::string data;
    std::size_t pieces = 1;
    double seconds = 0;
    std::size_t count = 0;

    // Sends `data` in `pieces` writes with a pause between them.
    static RawAction send(std::string data, std::size_t pieces = 1, double pauseSeconds = 0);
    static RawAction delay(double seconds);
    // Waits until the connection has received `count` bytes in all (or the time-out passed).
    static RawAction readBytes(std::size_t count, double timeoutSeconds = 10);
    static RawAction
    halfClose();               // end of our sending side (TLS: close_notify first); reading goes on
    static RawAction reset();  // abortive close (RST)
    static RawAction close();
};

// A TCP or TLS server on 127.0.0.1 and a free port that records every byte exactly as it
// arrives and plays a script on each connection. After the script it keeps recording until the
// client closes, the connection fails, or the peer stops. Every wait is bounded; the peer
// stops in its destructor.
class RawPeer {
  public:
    static std::unique_ptr<RawPeer> startTcp(std::vector<RawAction> script = {});
    static std::unique_ptr<RawPeer> startTls(const Certificate& certificate,
                                             std::vector<RawAction> script = {});
    ~RawPeer();

    void setScript(std::vector<RawAction> script);  // for connections accepted from now on
    void setEcho(bool echo);                        // after the script, send back what arrives

    int port() const;
    std::size_t connectionCount() const;
    std::string received(std::size_t connection = 0) const;
    std::vector<std::size_t> receivedChunkSizes(std::size_t connection = 0) const;
    bool clientClosed(std::size_t connection = 0) const;     // we saw the client's end of stream
    bool handshakeFailed(std::size_t connection = 0) const;  // TLS only
    bool scriptFinished(std::size_t connection = 0) const;

    void stop();

    struct Impl;

  private:
    RawPeer();
    std::shared_ptr<Impl> impl_;
};

}  // namespace peers

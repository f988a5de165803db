#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "toolkit/TestCertificates.h"

struct ssl_st;
struct ssl_ctx_st;

namespace peers {

// Socket plumbing shared by the byte-level peers.

// The longest a peer ever waits or sleeps, in seconds.
inline constexpr double kPeerMaxWait = 60;

// A listening TCP socket on 127.0.0.1 at `port` (0: any free port); sets `port` to the port
// it got. -1 when it cannot listen.
int listenOnLoopback(int& port);

// A TLS 1.2+ server context with the certificate and key, or null (with a line on stderr
// that starts with `who`) when they are not accepted. The caller frees it.
ssl_ctx_st* newServerTlsContext(const Certificate& certificate, const char* who);

// Sleeps up to `seconds` (capped at kPeerMaxWait), returning early once `stopping` is set.
void sleepUnlessStopping(double seconds, const std::atomic<bool>& stopping);

// Writes all of `data` over `ssl` when given, else over the plain socket `fd`.
// False when the connection fails or `stopping` is set before the end.
bool writeAllTo(int fd, ssl_st* ssl, std::string_view data, const std::atomic<bool>& stopping);

// Shuts down (without closing: the server still owns them) every connection this process has
// accepted on 127.0.0.1:`port`. A server library whose connections wait out their keep-alive
// time before a stop can finish stops at once after this.
void shutdownAcceptedConnections(int port);

// Stops a peer once: joins its accept thread, shuts each connection down and joins its thread,
// then closes the listening socket. `Impl` has stopping, acceptThread, mutex, connections (each
// with fd and thread), closeConnection(connection) and listenFd.
template <class Impl>
void stopPeer(Impl& impl) {
    if (impl.stopping.exchange(true)) return;
    if (impl.acceptThread.joinable()) impl.acceptThread.join();
    std::vector<typename decltype(impl.connections)::value_type> all;
    {
        std::lock_guard lock(impl.mutex);
        all = impl.connections;
    }
    for (auto& c : all) {
        {
            std::lock_guard lock(impl.mutex);
            if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
        }
        if (c->thread.joinable()) c->thread.join();
        impl.closeConnection(*c);
    }
    if (impl.listenFd >= 0) ::close(impl.listenFd);
    impl.listenFd = -1;
}

}  // namespace peers

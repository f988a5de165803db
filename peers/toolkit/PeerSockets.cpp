/*
 * Opens loopback listeners, builds TLS server contexts and gives the peers waits and writes that a
 * shared stop flag can cut short. A peer listens first, then passes each accepted descriptor, with
 * or without a TLS session, to the write loop. The last function works on the whole process
 * instead: it finds accepted connections by their local port among the open descriptors and shuts
 * them down, leaving the descriptors to their owners.
 */
#include "toolkit/PeerSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace peers {

int listenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(std::uint16_t(port));
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    // With port 0 the kernel picks the number at bind, so it is read back here. On failure the
    // caller's port stays unchanged.
    port = ntohs(addr.sin_port);
    return fd;
}

ssl_ctx_st* newServerTlsContext(const Certificate& certificate, const char* who) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // The certificate goes in first, so loading the key also checks that the two belong together.
    if (!ctx ||
        SSL_CTX_use_certificate_file(ctx, certificate.certPath.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, certificate.keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "%s: certificate not accepted\n", who);
        if (ctx) SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    return ctx;
}

void sleepUnlessStopping(double seconds, const std::atomic<bool>& stopping) {
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::duration<double>(std::min(seconds, kPeerMaxWait));
    while (!stopping && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool writeAllTo(int fd, ssl_st* ssl, std::string_view data, const std::atomic<bool>& stopping) {
    while (!data.empty() && !stopping) {
        long n = ssl ? SSL_write(ssl, data.data(), int(data.size()))
                     : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (!ssl && n < 0 && errno == EINTR) continue;
            return false;
        }
        // A short write is normal: 10 bytes with 4 taken leaves 6 for the next round.
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

void shutdownAcceptedConnections(int port) {
    if (port <= 0) return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            addr.sin_family != AF_INET || ntohs(addr.sin_port) != port)
            continue;
        // The listening socket has the same local port and must be spared, or the server could
        // accept nothing more.
        int listening = 0;
        socklen_t optLen = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) != 0 || listening)
            continue;
        // A client of this process connected to the port has another local port; what is left
        // is the server's side of a connection.
        ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace peers

#include "platform/base/Digest.h"

#include <nettle/md5.h>
#include <nettle/sha2.h>

#include <algorithm>

#include "platform/base/LibCrypto.h"
#include "platform/base/RequiredLibrary.h"

namespace base {

namespace {

// Nettle hashes: a small library with no start-up of its own, where libcrypto's first digest
// loads its providers (the strip of the first screen names its kept pictures by digest).
#define BASE_NETTLE_FUNCTIONS(X) \
    X(nettle_sha256_init)        \
    X(nettle_sha256_update)      \
    X(nettle_sha256_digest)      \
    X(nettle_md5_init)           \
    X(nettle_md5_update)         \
    X(nettle_md5_digest)

struct LibNettle {
    BASE_NETTLE_FUNCTIONS(BASE_LIBRARY_ENTRY)
};

const LibNettle& nettle() {
    static const LibNettle lib = loadRequiredLibrary<LibNettle>(
        "libnettle.so.8",
        [](void* handle, LibNettle& l) { BASE_NETTLE_FUNCTIONS(BASE_LIBRARY_RESOLVE) });
    return lib;
}

const std::uint8_t* bytesOf(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    const LibNettle& lib = nettle();
    sha256_ctx context;
    lib.nettle_sha256_init(&context);
    lib.nettle_sha256_update(&context, bytes.size(), bytesOf(bytes));
    std::array<std::uint8_t, 32> out{};
    lib.nettle_sha256_digest(&context, out.size(), out.data());
    return out;
}

std::array<std::uint8_t, 16> md5(std::string_view bytes) {
    const LibNettle& lib = nettle();
    md5_ctx context;
    lib.nettle_md5_init(&context);
    lib.nettle_md5_update(&context, bytes.size(), bytesOf(bytes));
    std::array<std::uint8_t, 16> out{};
    lib.nettle_md5_digest(&context, out.size(), out.data());
    return out;
}

bool randomBytes(std::span<std::uint8_t> out) {
    constexpr std::size_t kMaxChunk = std::size_t(1) << 30;  // RAND_bytes takes an int
    while (!out.empty()) {
        std::size_t n = std::min(out.size(), kMaxChunk);
        if (libcrypto().RAND_bytes(out.data(), static_cast<int>(n)) != 1) return false;
        out = out.subspan(n);
    }
    return true;
}

}  // namespace base

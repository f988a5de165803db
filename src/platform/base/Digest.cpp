#include "platform/base/Digest.h"

#include <algorithm>

#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"

namespace base {

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> digest(std::string_view bytes, const EVP_MD* type) {
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    // Fails only when the library has no such digest at all: then every caller sees zeros.
    if (libcrypto().EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, type, nullptr) !=
            1 ||
        length != N) {
        LOG_ERROR("digest of {} bytes failed", bytes.size());
        out.fill(0);
    }
    return out;
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    return digest<32>(bytes, libcrypto().EVP_sha256());
}

std::array<std::uint8_t, 16> md5(std::string_view bytes) {
    return digest<16>(bytes, libcrypto().EVP_md5());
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

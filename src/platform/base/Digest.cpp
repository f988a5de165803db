#include "platform/base/Digest.h"

#include <nettle/base64.h>
#include <nettle/gcm.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/sha2.h>

#include <algorithm>

#include "platform/base/LibCrypto.h"

namespace base {

namespace {

const std::uint8_t* bytesOf(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

// Nettle's hashes, linked from its static archive: a small library with no start-up of its own,
// where libcrypto's first digest loads its providers (the strip of the first screen names its
// kept pictures by digest).
std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    sha256_ctx context;
    nettle_sha256_init(&context);
    nettle_sha256_update(&context, bytes.size(), bytesOf(bytes));
    std::array<std::uint8_t, 32> out{};
    nettle_sha256_digest(&context, out.size(), out.data());
    return out;
}

std::array<std::uint8_t, 16> md5(std::string_view bytes) {
    md5_ctx context;
    nettle_md5_init(&context);
    nettle_md5_update(&context, bytes.size(), bytesOf(bytes));
    std::array<std::uint8_t, 16> out{};
    nettle_md5_digest(&context, out.size(), out.data());
    return out;
}

std::array<std::uint8_t, 20> hmacSha1(std::string_view key, std::string_view bytes) {
    hmac_sha1_ctx context;
    nettle_hmac_sha1_set_key(&context, key.size(), bytesOf(key));
    nettle_hmac_sha1_update(&context, bytes.size(), bytesOf(bytes));
    std::array<std::uint8_t, 20> out{};
    nettle_hmac_sha1_digest(&context, out.size(), out.data());
    return out;
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    nettle_base64_encode_raw(reinterpret_cast<char*>(out.data()), bytes.size(), bytes.data());
    return out;
}

// Nettle's GCM rather than libcrypto's: OpenSSL fills its table of every cipher at the first one
// fetched, which a launch would pay on the main thread to open the keychain.
namespace {

// Keyed, its nonce set and the associated bytes taken in: ready for the message.
gcm_aes256_ctx gcmStarted(std::span<const std::uint8_t, 32> key,
                          std::span<const std::uint8_t, 12> nonce,
                          std::span<const std::uint8_t> associated) {
    gcm_aes256_ctx context;
    nettle_gcm_aes256_set_key(&context, key.data());
    nettle_gcm_aes256_set_iv(&context, nonce.size(), nonce.data());
    nettle_gcm_aes256_update(&context, associated.size(), associated.data());
    return context;
}

}  // namespace

std::vector<std::uint8_t> sealAes256Gcm(std::span<const std::uint8_t, 32> key,
                                        std::span<const std::uint8_t, 12> nonce,
                                        std::span<const std::uint8_t> associated,
                                        std::span<const std::uint8_t> plain) {
    gcm_aes256_ctx context = gcmStarted(key, nonce, associated);
    std::vector<std::uint8_t> out(plain.size() + GCM_DIGEST_SIZE);
    nettle_gcm_aes256_encrypt(&context, plain.size(), out.data(), plain.data());
    nettle_gcm_aes256_digest(&context, GCM_DIGEST_SIZE, out.data() + plain.size());
    return out;
}

std::optional<std::vector<std::uint8_t>> openAes256Gcm(std::span<const std::uint8_t, 32> key,
                                                       std::span<const std::uint8_t, 12> nonce,
                                                       std::span<const std::uint8_t> associated,
                                                       std::span<const std::uint8_t> sealed) {
    if (sealed.size() < GCM_DIGEST_SIZE) return std::nullopt;
    const std::size_t length = sealed.size() - GCM_DIGEST_SIZE;
    gcm_aes256_ctx context = gcmStarted(key, nonce, associated);
    std::vector<std::uint8_t> plain(length);
    nettle_gcm_aes256_decrypt(&context, length, plain.data(), sealed.data());
    std::array<std::uint8_t, GCM_DIGEST_SIZE> tag{};
    nettle_gcm_aes256_digest(&context, tag.size(), tag.data());
    if (!nettle_memeql_sec(tag.data(), sealed.data() + length, tag.size())) return std::nullopt;
    return plain;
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

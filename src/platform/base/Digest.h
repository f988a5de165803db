#pragma once

// Hashes, their Base64 text and AES-256-GCM through Nettle (linked in, nothing to set up), random
// bytes through libcrypto, loaded on first use. Thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
std::array<std::uint8_t, 16> md5(std::string_view bytes);
// HMAC-SHA1 of the bytes under the key, as request signatures use it.
std::array<std::uint8_t, 20> hmacSha1(std::string_view key, std::string_view bytes);

// Standard Base64 with "=" padding, on one line.
std::string base64Encode(std::span<const std::uint8_t> bytes);

// AES-256-GCM with a 12-byte nonce and a 16-byte tag: `plain` sealed under `key`, with
// `associated` authenticated alongside; the ciphertext followed by the tag.
std::vector<std::uint8_t> sealAes256Gcm(std::span<const std::uint8_t, 32> key,
                                        std::span<const std::uint8_t, 12> nonce,
                                        std::span<const std::uint8_t> associated,
                                        std::span<const std::uint8_t> plain);
// The plain bytes of what sealAes256Gcm made (ciphertext and tag); none when the tag does not
// match (another key, nonce or associated bytes, or altered bytes).
std::optional<std::vector<std::uint8_t>> openAes256Gcm(std::span<const std::uint8_t, 32> key,
                                                       std::span<const std::uint8_t, 12> nonce,
                                                       std::span<const std::uint8_t> associated,
                                                       std::span<const std::uint8_t> sealed);

// Fills `out` from the system's secure generator; false when it could not.
[[nodiscard]] bool randomBytes(std::span<std::uint8_t> out);

}  // namespace base

#pragma once

// Hashes and their Base64 text through Nettle, random bytes through libcrypto, each loaded on
// first use. Thread-safe.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
std::array<std::uint8_t, 16> md5(std::string_view bytes);
// HMAC-SHA1 of the bytes under the key, as request signatures use it.
std::array<std::uint8_t, 20> hmacSha1(std::string_view key, std::string_view bytes);

// Standard Base64 with "=" padding, on one line.
std::string base64Encode(std::span<const std::uint8_t> bytes);

// Fills `out` from the system's secure generator; false when it could not.
[[nodiscard]] bool randomBytes(std::span<std::uint8_t> out);

}  // namespace base

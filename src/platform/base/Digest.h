#pragma once

// Hashes through Nettle and random bytes through libcrypto, each loaded on first use. Thread-safe.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace base {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
std::array<std::uint8_t, 16> md5(std::string_view bytes);

// Fills `out` from the system's secure generator; false when it could not.
[[nodiscard]] bool randomBytes(std::span<std::uint8_t> out);

}  // namespace base

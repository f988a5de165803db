#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

// Raw DEFLATE (no zlib header or checksum), as compressed CRM replies carry it.
class RXDeflate {
  public:
    // Inflated output larger than this is refused as corrupt.
    static constexpr std::size_t kMaxInflatedSize = 64u << 20;

    // The inflated bytes, or nothing. Zero input gives nothing and no error; a zlib failure or
    // output beyond `maxSize` (at most kMaxInflatedSize) sets `error` (when given) to
    // CRMError::compressionError. Inflating stops as soon as the output passes `maxSize`.
    static std::optional<base::Data> dataWithInflatedBytes(const std::uint8_t* bytes,
                                                           std::size_t length,
                                                           base::Error* error = nullptr,
                                                           std::size_t maxSize = kMaxInflatedSize);
    // The raw-DEFLATE form of the bytes (used by the peer and tests).
    static base::Data dataWithDeflatedBytes(const std::uint8_t* bytes, std::size_t length);
};

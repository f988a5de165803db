#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// Base64 with the standard alphabet and "=" padding, as the library's senders and stored
// cipher texts use it. Stateless and thread-safe.
class QVBase64 {
  public:
    // Lenient decoding: characters outside the alphabet are skipped, the first "=" ends the
    // text, and an incomplete last group with no "=" after it gives nothing. Text that is not
    // plain ASCII gives no bytes at all.
    static base::Data dataWithBase64EncodedString(std::string_view text);

    // `lineLength` 0: one line. Otherwise a "\n" follows each group of four characters that
    // brings the line to `lineLength` or more, so lines break only between groups.
    static std::string base64EncodingWithLineLength(const base::Data& bytes,
                                                    std::uint32_t lineLength = 0);
    static std::string base64EncodingWithLineLength(std::string_view bytes,
                                                    std::uint32_t lineLength = 0);
};

// libFuzzer target: the Base64 reader, the legacy cipher and the timestamp reply on outside
// bytes.
// Run by scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qv/QVBase64.h"
#include "qv/QVLegacyCrypto.h"
#include "qv/QVTimestampLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    base::Data decoded = QVBase64::dataWithBase64EncodedString(text);
    // What is read back re-encodes and decodes to the same bytes.
    if (QVBase64::dataWithBase64EncodedString(
            QVBase64::base64EncodingWithLineLength(decoded, 76)) != decoded)
        __builtin_trap();
    (void)QVLegacyCrypto::decryptData(decoded, "fuzz");
    (void)QVTimestampLoader::timestampFromReply(text);
    return 0;
}

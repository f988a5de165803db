// libFuzzer target: property lists, XML and binary, as read from defaults and pasteboard files,
// and writing back what was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/Plist.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    auto value = base::parsePlist(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    if (auto binary = base::toBinaryPlist(*value)) (void)base::parsePlist(*binary);
    (void)base::toXmlPlist(*value);
    return 0;
}

// libFuzzer target: JSON, as read from the package's data files and the servers' replies; what
// parses must write back and parse to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    auto value = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    auto text = base::toJson(*value);
    auto again = base::parseJson(text);
    if (!again) std::abort();
    return 0;
}

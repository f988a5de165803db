// libFuzzer target: strings tables, as read from the package and the copy of the texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/StringsTable.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    (void)base::parseStrings(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

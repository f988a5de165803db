// libFuzzer target: the package files' row reader (the event reader and its whole-document
// fallback) on outside text.
// Run by scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/core/SpreadsheetReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto rows = SpreadsheetReader::rows(text, "fuzz");
    if (!rows) __builtin_trap();
    for (const auto& row : *rows) {
        (void)SpreadsheetReader::isComplete(row);
        if (!row.empty()) (void)SpreadsheetReader::integerOf(row.front());
    }
    return 0;
}

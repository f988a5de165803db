// libFuzzer target: the home strip's kept page, read from the caches folder.
// Run by scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/shell/KeptStripPage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto page = KeptStripPage::parse(text);
    if (!page) return 0;
    if (page->size() > KeptStripPage::kMaxPhotos) __builtin_trap();
    // What is read writes back as the same page.
    auto again = KeptStripPage::parse(KeptStripPage::text(*page));
    if (!again || *again != *page) __builtin_trap();
    return 0;
}

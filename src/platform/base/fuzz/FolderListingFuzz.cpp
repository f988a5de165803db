// libFuzzer target: a kept folder listing, as a later launch reads it from the home's caches; what
// parses must be exactly what the listing writes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/FolderListing.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    constexpr std::string_view kStamp =
        "corvana folder listing 1\n/opt/corvana/resources\n64769 1312 1700000000.5 1700000000.5\n";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto listing = base::FolderListing::parse(text, kStamp);
    if (listing && listing->text(kStamp) != text) std::abort();
    return 0;
}

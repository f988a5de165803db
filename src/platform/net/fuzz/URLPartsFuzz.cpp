// libFuzzer target: addresses as replies and pages give them: a base address on the first line
// and a reference (absolute or relative, as a Location or a link holds it) after it. Both are
// taken apart and the reference is resolved against the base. Run by scripts/fuzz; its corpus is
// replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/net/URLParts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t end = text.find('\n');
    const std::string base(text.substr(0, end));
    const std::string reference(end == std::string_view::npos ? std::string_view()
                                                              : text.substr(end + 1));
    (void)net::URLParts::parse(base);
    (void)net::URLParts::parse(reference);
    const std::string resolved = net::URLParts::resolve(base, reference);
    if (!resolved.empty()) (void)net::URLParts::resolve(resolved, "../a/./b?c#d");
    return 0;
}

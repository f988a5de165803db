// libFuzzer target: layout files, parsed and instantiated into views.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/ui/LayoutLoader.h"

// Fontconfig keeps its configuration for the life of the process; not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string json(reinterpret_cast<const char*>(data), size);
    (void)ui::LayoutLoader::loadFromString(json, "fuzz.json", nullptr);
    return 0;
}

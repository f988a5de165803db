// libFuzzer target: the photo library's readers of stored and outside text: asset URLs and the
// side files that hold an asset's orientation. Run by scripts/fuzz; its corpus is replayed by
// ctest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/svc/PhotoLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A named file stays inside the folder.
    if (auto name = svc::PhotoLibrary::fileNameOfURL(text)) {
        if (name->empty() || name->find('/') != std::string::npos || (*name)[0] == '.')
            __builtin_trap();
    }
    int orientation = 0;
    base::Value metadata;
    svc::PhotoLibrary::readSideFile(text, orientation, metadata);
    if (orientation < 0 || orientation > 7) __builtin_trap();
    return 0;
}

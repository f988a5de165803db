// libFuzzer target: keyed archives, as stored by the run counter and the CRM client's state.
#include <cstddef>
#include <cstdint>

#include "platform/base/KeyedArchive.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    auto record = base::decodeArchive(base::Data(data, data + size));
    if (record) (void)base::encodeArchive(*record);
    return 0;
}

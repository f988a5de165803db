// libFuzzer target: the custom data text of a received push and the links it may open.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crm/client/QVCPushData.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)QVCPushData::isAllowedLink(text);
    if (auto push = QVCPushData::parse(text)) {
        if (push->link) (void)QVCPushData::isAllowedLink(*push->link);
    }
    return 0;
}

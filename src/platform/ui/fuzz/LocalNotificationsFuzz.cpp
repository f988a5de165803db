// libFuzzer target: the stored list of pending local notifications.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/ui/LocalNotifications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    (void)ui::LocalNotifications::parse(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

// libFuzzer target: lines of the terminal front end's command language.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/ui/TerminalFrontEnd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string line(reinterpret_cast<const char*>(data), size);
    (void)ui::TerminalCommand::parse(line);
    return 0;
}

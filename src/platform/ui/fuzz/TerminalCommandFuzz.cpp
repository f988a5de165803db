// libFuzzer target: lines of the terminal front end's command language, and the links its
// `open` takes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TerminalLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string line(reinterpret_cast<const char*>(data), size);
    (void)ui::TerminalCommand::parse(line);
    if (auto link = ui::TerminalLinks::parse(line)) (void)link->parameters();
    return 0;
}

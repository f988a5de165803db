// libFuzzer target: lines of the terminal front end's command language, the links its `open`
// takes, and the filter every text passes on its way to the terminal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/Text.h"
#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TerminalLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string line(reinterpret_cast<const char*>(data), size);
    (void)ui::TerminalCommand::parse(line);
    if (auto link = ui::TerminalLinks::parse(line)) (void)link->parameters();
    // What reaches the terminal is UTF-8 without a control byte (but a line break asked for).
    for (bool keepLineBreaks : {false, true}) {
        std::string shown = ui::TerminalFrontEnd::printable(line, keepLineBreaks);
        if (!base::text::isValidUtf8(shown)) __builtin_trap();
        for (unsigned char b : shown)
            if ((b < 0x20 && !(keepLineBreaks && b == '\n')) || b == 0x7f) __builtin_trap();
    }
    return 0;
}

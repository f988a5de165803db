// libFuzzer target: the markup of the labels with styled spans and of the rich-text label (texts
// come from translation tables).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/SpanLabel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)ui::SpanLabel::parse(text);
    auto parsed = ui::RichTextLabel::parse(text, gfx::TextAttributes{});
    (void)parsed.runs();
    return 0;
}

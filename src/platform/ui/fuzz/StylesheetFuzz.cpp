// libFuzzer target: a stylesheet file (the package's ".nss" files): parsed, and the classes it
// names applied to a label and a button, so every property's value is read. Run by
// scripts/fuzz; its corpus is replayed by ctest.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"

namespace {

// The names written before a "{" (a few at most): the classes the text may define.
std::vector<std::string> classNames(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string::npos && names.size() < 8;
         open = text.find('{', open + 1)) {
        std::size_t end = open;
        while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        std::size_t start = end;
        while (start > 0 && !std::isspace(static_cast<unsigned char>(text[start - 1])) &&
               text[start - 1] != ',' && text[start - 1] != '}')
            --start;
        if (end > start) names.push_back(text.substr(start, end - start));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ui::Stylesheet sheet;
    if (!sheet.loadString(text)) return 0;
    auto label = std::make_shared<ui::Label>(gfx::Rect{0, 0, 120, 20});
    auto button = ui::Button::create(ui::Button::Type::Custom, {0, 0, 80, 30});
    for (const auto& name : classNames(text)) {
        (void)sheet.propertiesFor(name);
        sheet.apply(*label, name);
        sheet.apply(*button, name);
    }
    return 0;
}

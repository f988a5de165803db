// libFuzzer target: a web page's HTML and CSS, parsed, laid out at two widths, read and drawn.
// The input is a style sheet and the markup, split at the first NUL byte (none: markup only).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/gfx/Context.h"
#include "platform/ui/WebPage.h"

// Fontconfig keeps its configuration for the life of the process; not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string css, html = input;
    if (auto cut = input.find('\0'); cut != std::string::npos) {
        css = input.substr(0, cut);
        html = "<style>" + css + "</style>" + input.substr(cut + 1);
    }
    auto page = ui::WebPage::parse(html, "https://fuzz.test/dir/page.html");
    if (!page) return 0;
    (void)page->layout(120);
    double height = page->layout(320);
    (void)page->texts();
    (void)page->links();
    (void)page->takeImageRequests();
    (void)page->linkAt({10, 10});
    gfx::Context ctx({320, 200});
    page->draw(ctx, {0, 0, 320, height < 200 ? height : 200});
    return 0;
}

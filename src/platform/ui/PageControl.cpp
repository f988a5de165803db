/*
 * Draws a centred row of page dots and turns taps beside the current dot into page steps. Drawing
 * and tap handling share dotRect(), so they agree on where the dots are. The current page is kept
 * within the page count, and is 0 when there are no pages.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

PageControl::PageControl() : Control(gfx::Rect{0, 0, 320, 37}) {}
PageControl::PageControl(gfx::Rect frame) : Control(frame) {}

// Shrinking from 5 pages to 3 while on index 4 moves the current page to 2, without sending
// ValueChanged.
void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
}

void PageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
}

void PageControl::setDotImages(std::shared_ptr<gfx::Image> normal,
                               std::shared_ptr<gfx::Image> current) {
    dotImage_ = std::move(normal);
    currentDotImage_ = std::move(current);
}

// Ten dots in a width of 115 leave (115 - 7) / 9 = 12 between centres, less than the default 16. A
// control narrower than one dot gets 0, so the dots coincide.
double PageControl::pitch() const {
    if (pages_ < 2) return spacing_;
    double fits = (bounds().width() - kDotDiameter) / (pages_ - 1);
    return std::max(0.0, std::min(spacing_, fits));
}

// Three pages at spacing 16 span 7 + 32 = 39; in a width of 100 the dots start at 30.5, 46.5 and
// 62.5.
gfx::Rect PageControl::dotRect(int page) const {
    const double d = kDotDiameter;
    double total = d + std::max(0, pages_ - 1) * pitch();
    gfx::Rect b = bounds();
    double x = b.midX() - total / 2 + page * pitch();
    return {x, b.midY() - d / 2, d, d};
}

// Uses the asked spacing, not pitch(), which depends on the present bounds.
gfx::Size PageControl::sizeThatFits(gfx::Size) const {
    return {kDotDiameter + std::max(0, pages_ - 1) * spacing_ + 16, 37};
}

void PageControl::tapped(gfx::Point p) {
    int before = current_;
    if (p.x < dotRect(current_).x())
        setCurrentPage(current_ - 1);
    else if (p.x > dotRect(current_).maxX())
        setCurrentPage(current_ + 1);
    // A tap on the dot itself, or past either end of the range, changes nothing and sends no
    // event.
    if (current_ != before) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void PageControl::drawContent(gfx::Context& ctx) const {
    if (pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) return;
    for (int i = 0; i < pages_; ++i) {
        gfx::Rect r = dotRect(i);
        // The current dot falls back to the normal image; dots left without an image are drawn as
        // circles.
        auto& image = i == current_ ? (currentDotImage_ ? currentDotImage_ : dotImage_) : dotImage_;
        if (image) {
            ctx.drawImage(*image, r);
            continue;
        }
        ctx.setFillColor(i == current_ ? currentColor_.value_or(gfx::Color::white())
                                       : dotColor_.value_or(gfx::Color::whiteLevel(1, 0.3)));
        ctx.fillEllipse(r);
    }
}

void PageControl::describeState(std::vector<std::string>& parts) const {
    parts.push_back("page=" + std::to_string(current_ + 1) + "/" + std::to_string(pages_));
}

const PropertyTable& PageControl::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<PageControl>(Control::propertyTable())
            .integer("numberOfPages", &PageControl::setNumberOfPages)
            .integer("currentPage", &PageControl::setCurrentPage)
            .number("dotSpacing", &PageControl::setDotSpacing)
            .color("pageIndicatorTintColor", &PageControl::setPageIndicatorTintColor)
            .color("currentPageIndicatorTintColor", &PageControl::setCurrentPageIndicatorTintColor)
            .boolean("hidesForSinglePage", &PageControl::setHidesForSinglePage)
            .build();
    return table;
}

}  // namespace ui

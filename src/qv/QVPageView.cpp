/*
 * Lays out and draws a centred row of page dots. The constructor picks both images by device kind,
 * dotOrigins derives the corners from the count and the normal image's size, and drawContent walks
 * those corners.
 */
#include "qv/QVPageView.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"

QVPageView::QVPageView(gfx::Rect frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
    bool pad = ui::Device::current().isPad();
    selected_ =
        gfx::Image::named(pad ? "pageview_point_selected_ipad.png" : "pageview_point_selected.png");
    normal_ =
        gfx::Image::named(pad ? "pageview_point_normal_ipad.png" : "pageview_point_normal.png");
}

std::vector<gfx::Point> QVPageView::dotOrigins() const {
    std::vector<gfx::Point> origins;
    if (count_ < 1) return origins;
    gfx::Size dot = normal_ ? normal_->size() : gfx::Size{};
    // Three dots 8 wide take 3 * 8 + 2 * 10 = 44, so in a view 100 wide the first starts at 28.
    double row = count_ * dot.width + (count_ - 1) * kSpacing;
    gfx::Point p{(bounds().width() - row) / 2, (bounds().height() - dot.height) / 2};
    for (int i = 0; i < count_; ++i) {
        origins.push_back(p);
        p.x += dot.width + kSpacing;
    }
    return origins;
}

void QVPageView::drawContent(gfx::Context& ctx) const {
    auto origins = dotOrigins();
    for (int i = 0; i < int(origins.size()); ++i) {
        // An index outside the row matches no dot, so the whole row is drawn normal.
        const auto& image = i == selectedIndex_ ? selected_ : normal_;
        if (image) ctx.drawImage(*image, origins[std::size_t(i)]);
    }
}

void QVPageView::describeState(std::vector<std::string>& parts) const {
    parts.push_back("page=" + std::to_string(selectedIndex_ + 1) + "/" + std::to_string(count_));
}

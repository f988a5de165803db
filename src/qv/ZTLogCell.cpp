/*
 * Builds a log row around one white, wrapping 12-point label and keeps measuring and layout in
 * step: both take 8 points off each side and 2 off the top and the bottom.
 */
#include "qv/ZTLogCell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Label.h"

std::shared_ptr<ZTLogCell> ZTLogCell::create() {
    auto cell = std::make_shared<ZTLogCell>();
    cell->setReuseIdentifier(kReuseIdentifier);
    cell->messageLabel_ = std::make_shared<ui::Label>();
    cell->messageLabel_->setTextColor(gfx::Color::white());
    cell->messageLabel_->setFont(gfx::Font::systemFont(12));
    cell->messageLabel_->setNumberOfLines(0);
    cell->messageLabel_->setOutletName("messageLabel");
    cell->addSubview(cell->messageLabel_);
    return cell;
}

gfx::Size ZTLogCell::sizeThatFits(gfx::Size size) const {
    // A 320-point row measures its text at 304; a text height of 28.6 gives 29 + 4 = 33.
    double text = messageLabel_->sizeThatFits({std::max(0.0, size.width - 16), 0}).height;
    return {size.width, std::ceil(text) + 4};
}

void ZTLogCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    gfx::Rect b = bounds();
    messageLabel_->setFrame({8, 2, std::max(0.0, b.width() - 16), std::max(0.0, b.height() - 4)});
}

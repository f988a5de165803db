/*
 * Keeps one content view filling the cell, built with it, attached on its first move to a
 * superview and resized at each layout.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell() : CollectionViewCell(gfx::Rect{0, 0, 50, 50}) {}

CollectionViewCell::CollectionViewCell(gfx::Rect frame)
    : View(frame), contentView_(std::make_shared<View>(gfx::Rect{{0, 0}, frame.size})) {}

void CollectionViewCell::didMoveToSuperview() {
    // The check keeps a later move from inserting it again.
    if (!contentView_->superview()) insertSubview(contentView_, 0);
}

void CollectionViewCell::layoutSubviews() {
    contentView_->setFrame(bounds());
}

void CollectionViewCell::describeState(std::vector<std::string>& parts) const {
    if (!reuseIdentifier_.empty()) parts.push_back("id=" + reuseIdentifier_);
    if (selected_) parts.push_back("selected");
}

}  // namespace ui

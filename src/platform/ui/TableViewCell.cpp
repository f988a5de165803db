#include "platform/ui/TableViewCell.h"

#include "platform/gfx/Context.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

TableViewCell::TableViewCell() : TableViewCell(Style::Default) {}

TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setFrame({0, 0, 320, 44});
    setBackgroundColor(gfx::Color::white());
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
}

void TableViewCell::didMoveToSuperview() {
    attachContent();
}

void TableViewCell::attachContent() {
    // The content view joins lazily: shared_from_this is not available in the constructor.
    if (contentView_->superview()) return;
    insertSubview(contentView_, selectedBackground_ && selectedBackground_->superview() ? 1 : 0);
}

void TableViewCell::addToContent(const std::shared_ptr<View>& view) {
    attachContent();
    contentView_->addSubview(view);
    setNeedsLayout();
}

void TableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(gfx::Font::boldSystemFont(17));
        textLabel_->setOutletName("textLabel");
        addToContent(textLabel_);
    }
    return textLabel_;
}

const std::shared_ptr<Label>& TableViewCell::detailTextLabel() {
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(gfx::Font::systemFont(14));
        detailTextLabel_->setTextColor(gfx::Color::gray());
        detailTextLabel_->setOutletName("detailTextLabel");
        addToContent(detailTextLabel_);
    }
    return detailTextLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setOutletName("imageView");
        addToContent(imageView_);
    }
    return imageView_;
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    if (textLabel_) textLabel_->setHighlighted(selected || highlighted_);
    updateSelectedBackground();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    if (textLabel_) textLabel_->setHighlighted(selected_ || highlighted);
    updateSelectedBackground();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackground_ == view) return;
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(view);
    updateSelectedBackground();
}

bool TableViewCell::showsSelection() const {
    return (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None;
}

void TableViewCell::updateSelectedBackground() {
    if (!selectedBackground_) return;
    if (!showsSelection()) {
        selectedBackground_->removeFromSuperview();
        return;
    }
    selectedBackground_->setFrame(bounds());
    if (selectedBackground_->superview().get() != this) insertSubview(selectedBackground_, 0);
}

void TableViewCell::layoutSubviews() {
    contentView_->setFrame(bounds());
    if (selectedBackground_ && selectedBackground_->superview().get() == this)
        selectedBackground_->setFrame(bounds());
    gfx::Rect b = contentView_->bounds();
    double x = 15;
    if (imageView_ && imageView_->image()) {
        double side = b.height() - 8;
        imageView_->setFrame({x, 4, side, side});
        x += side + 10;
    }
    double w = std::max(0.0, b.width() - x - 15);
    if (style_ == Style::Subtitle && detailTextLabel_) {
        if (textLabel_) textLabel_->setFrame({x, 2, w, b.height() / 2});
        detailTextLabel_->setFrame({x, b.height() / 2, w, b.height() / 2 - 2});
    } else if (style_ == Style::Value1 && detailTextLabel_) {
        if (textLabel_) textLabel_->setFrame({x, 0, w / 2, b.height()});
        detailTextLabel_->setFrame({x + w / 2, 0, w / 2, b.height()});
        detailTextLabel_->setTextAlignment(gfx::TextAlignment::Right);
    } else {
        if (textLabel_) textLabel_->setFrame({x, 0, w, b.height()});
        if (detailTextLabel_) detailTextLabel_->setFrame({x, 0, w, b.height()});
    }
}

void TableViewCell::drawContent(gfx::Context& ctx) const {
    if (showsSelection() && !selectedBackground_) {
        ctx.setFillColor(selectionStyle_ == SelectionStyle::Blue ? gfx::Color::systemBlue()
                                                                 : gfx::Color::whiteLevel(0.85));
        ctx.fillRect(bounds());
    }
    gfx::Rect b = bounds();
    ctx.setFillColor(gfx::Color::whiteLevel(0.8));
    ctx.fillRect({b.x() + 15, b.maxY() - 0.5, b.width() - 15, 0.5});
}

void TableViewCell::describeState(std::vector<std::string>& parts) const {
    if (!reuseIdentifier_.empty()) parts.push_back("id=" + reuseIdentifier_);
    if (selected_) parts.push_back("selected");
    if (highlighted_) parts.push_back("highlighted");
}

const PropertyTable& TableViewCell::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<TableViewCell>(View::propertyTable())
            .enumeration<SelectionStyle>("selectionStyle",
                                         {{"none", SelectionStyle::None},
                                          {"blue", SelectionStyle::Blue},
                                          {"gray", SelectionStyle::Gray},
                                          {"default", SelectionStyle::Default}},
                                         &TableViewCell::setSelectionStyle)
            .build();
    return table;
}

}  // namespace ui

/*
 * Draws and lays out one table row: a content view holding labels and an image, with the selection
 * fill, accessory and separator painted by the cell itself. The text, detail and image views are
 * made on first request and go into the content view through addToContent, which asks for a new
 * layout. Layout narrows the content view by the accessory's width, then places its children by
 * style. The selected and highlighted flags feed one test that decides whether the fill or the
 * custom background view shows. While drawing, the cell looks to its superview for the table's
 * separator settings.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/gfx/Context.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/TableView.h"

namespace ui {

namespace {

// The room an accessory takes at the right of a row, out of the content view's width.
double accessoryWidth(TableViewCell::Accessory a) {
    // These widths must stay in step with drawAccessory, which paints in the strip they free. In a
    // 320-point row a checkmark leaves content up to 281, and its box runs from 291 to 305.
    switch (a) {
        case TableViewCell::Accessory::DisclosureIndicator:
            return 33;
        case TableViewCell::Accessory::Checkmark:
            return 39;
        case TableViewCell::Accessory::DetailDisclosureButton:
            return 67;
        default:
            return 0;
    }
}

const char* accessoryName(TableViewCell::Accessory a) {
    switch (a) {
        case TableViewCell::Accessory::DisclosureIndicator:
            return "disclosure";
        case TableViewCell::Accessory::Checkmark:
            return "checkmark";
        case TableViewCell::Accessory::DetailDisclosureButton:
            return "detail";
        default:
            return "";
    }
}

// A chevron pointing right, 8 x 13, its tip at `tip`.
void drawChevron(gfx::Context& ctx, gfx::Point tip) {
    ctx.setStrokeColor(gfx::Color::from8Bit(199, 199, 204));
    ctx.setLineWidth(2);
    ctx.setLineCap(gfx::LineCap::Square);
    ctx.setLineJoin(gfx::LineJoin::Miter);
    ctx.beginPath();
    ctx.moveTo({tip.x - 6.5, tip.y - 6.5});
    ctx.lineTo(tip);
    ctx.lineTo({tip.x - 6.5, tip.y + 6.5});
    ctx.strokePath();
}

void drawCheckmark(gfx::Context& ctx, const gfx::Rect& box) {
    ctx.setStrokeColor(gfx::Color::systemBlue());
    ctx.setLineWidth(2);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    ctx.beginPath();
    // The end points sit 1 point inside the box, so the 2-point stroke with its round caps stays
    // within it. In a 14 x 11 box the path runs (1, 5.5), (5.32, 10), (13, 1).
    ctx.moveTo({box.x() + 1, box.midY()});
    ctx.lineTo({box.x() + box.width() * 0.38, box.maxY() - 1});
    ctx.lineTo({box.maxX() - 1, box.y() + 1});
    ctx.strokePath();
}

// The round blue "i" of a detail button, 22 points across, centred on `centre`.
void drawInfoButton(gfx::Context& ctx, gfx::Point centre) {
    ctx.setStrokeColor(gfx::Color::systemBlue());
    ctx.setLineWidth(1);
    // The 21-point ellipse gains half a point of stroke on each side, which makes up the 22
    // points.
    ctx.strokeEllipse({centre.x - 10.5, centre.y - 10.5, 21, 21});
    ctx.setFillColor(gfx::Color::systemBlue());
    ctx.fillEllipse({centre.x - 1.25, centre.y - 6.5, 2.5, 2.5});
    ctx.fillRect({centre.x - 1, centre.y - 2.5, 2, 9});
}

}  // namespace

TableViewCell::TableViewCell() : TableViewCell(Style::Default) {}

TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    // The frame comes first because the content view takes its size from bounds() just below.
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
    // A selected background already in place holds index 0, so the content goes in at 1 to stay
    // above it.
    insertSubview(contentView_, selectedBackground_ && selectedBackground_->superview() ? 1 : 0);
}

// Attaching inserts a subview, so the lazy getters that come through here must not be called from
// a constructor, a subclass's included.
void TableViewCell::addToContent(const std::shared_ptr<View>& view) {
    attachContent();
    contentView_->addSubview(view);
    setNeedsLayout();
}

// Clears only the selection state. Text, image and accessory stay as the last row left them, so
// whoever fills the cell has to set them again.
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

// The label stays lit while either flag is set: ending the highlight on a selected row leaves it
// lit. The second argument is ignored, so the change is immediate.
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

// The old view leaves the cell before its pointer is replaced. Null is accepted: the cell then
// goes back to filling its own selection colour in drawContent.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackground_ == view) return;
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(view);
    updateSelectedBackground();
}

// With style None the flags are still kept and the text label still lights up; only the background
// is held back.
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
    // Index 0 keeps the background behind the content view. The superview test avoids inserting it
    // again when selection and highlight overlap.
    if (selectedBackground_->superview().get() != this) insertSubview(selectedBackground_, 0);
}

void TableViewCell::setAccessoryType(Accessory a) {
    if (accessory_ == a) return;
    accessory_ = a;
    // The accessory's width comes out of the content view, so the labels need placing again.
    setNeedsLayout();
}

// Worked example: a 320 x 44 cell with a disclosure indicator gets a 287-point content view. An
// image takes a 36-point square at x 15, text starts at 61, and 287 - 61 - 15 leaves it 211
// points.
void TableViewCell::layoutSubviews() {
    gfx::Rect content = bounds();
    content.size.width = std::max(0.0, content.width() - accessoryWidth(accessory_));
    contentView_->setFrame(content);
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
    // At height 44 the title takes y 2 to 24 and the detail 22 to 42. Without a detail label, this
    // style and Value1 both drop to the last branch, where the title has the full width.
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
    // Painted first so that the accessory and separator land on top. A custom background view
    // replaces this fill; styles other than Blue and None share the light grey.
    if (showsSelection() && !selectedBackground_) {
        ctx.setFillColor(selectionStyle_ == SelectionStyle::Blue ? gfx::Color::systemBlue()
                                                                 : gfx::Color::whiteLevel(0.85));
        ctx.fillRect(bounds());
    }
    gfx::Rect b = bounds();
    drawAccessory(ctx);
    // The table's separator colour; clear (or a cell outside a table) draws none.
    auto table = std::dynamic_pointer_cast<TableView>(superview());
    // This grey holds when the table has set no colour, and also when the superview is not a
    // table.
    gfx::Color separator = gfx::Color::whiteLevel(0.8);
    if (table && table->separatorColor()) separator = *table->separatorColor();
    if (separator.isClear()) return;
    const gfx::EdgeInsets inset = table ? table->separatorInset() : gfx::EdgeInsets{0, 15, 0, 0};
    const double width = b.width() - inset.left - inset.right;
    if (width <= 0) return;
    ctx.setFillColor(separator);
    // In a 320 x 44 row with the default inset the line is 305 points wide, starts at x 15 and
    // covers y 43.5 to 44.
    ctx.fillRect({b.x() + inset.left, b.maxY() - 0.5, width, 0.5});
}

void TableViewCell::drawAccessory(gfx::Context& ctx) const {
    if (accessory_ == Accessory::None) return;
    // The helpers change colours, line width, caps and joins; save and restore keep those changes
    // from the drawing that follows.
    ctx.save();
    gfx::Rect b = bounds();
    const double right = b.maxX() - 15;
    switch (accessory_) {
        case Accessory::DisclosureIndicator:
            drawChevron(ctx, {right - 1, b.midY()});
            break;
        case Accessory::Checkmark:
            drawCheckmark(ctx, {right - 14, b.midY() - 5.5, 14, 11});
            break;
        case Accessory::DetailDisclosureButton:
            // In a 320-point row the button is centred at 276 and ends at 287, clear of the
            // chevron, whose path starts at 297.5.
            drawInfoButton(ctx, {right - 29, b.midY()});
            drawChevron(ctx, {right - 1, b.midY()});
            break;
        default:
            break;
    }
    ctx.restore();
}

void TableViewCell::describeState(std::vector<std::string>& parts) const {
    if (!reuseIdentifier_.empty()) parts.push_back("id=" + reuseIdentifier_);
    if (selected_) parts.push_back("selected");
    if (highlighted_) parts.push_back("highlighted");
    if (accessory_ != Accessory::None)
        parts.push_back(std::string("accessory=") + accessoryName(accessory_));
}

const PropertyTable& TableViewCell::propertyTable() {
    // Built once, on the first call, on top of View's table; later calls return the same object.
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

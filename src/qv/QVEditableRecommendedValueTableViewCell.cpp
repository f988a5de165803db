/*
 * Builds a table row of caption, framed text field, unit and recommended value, and places them
 * from left to right. `create` assembles the subviews and links the field to the cell through a
 * small delegate object that holds a raw pointer back. Editing events arrive through that object,
 * and the cell passes them on to its own weakly held delegate. In the layout each part starts from
 * the right edge of the one before, so the order of the steps matters.
 */
#include "qv/QVEditableRecommendedValueTableViewCell.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "qv/QVEditableValueTableViewCell.h"

namespace {

// As tall as the content view, so that it grows with the cell's height from the start.
std::shared_ptr<ui::Label> clearLabel(const ui::View& content) {
    auto label = std::make_shared<ui::Label>(gfx::Rect{0, 0, 0, content.bounds().height()});
    label->setBackgroundColor(gfx::Color::clear());
    label->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    return label;
}

}  // namespace

std::shared_ptr<QVEditableRecommendedValueTableViewCell>
QVEditableRecommendedValueTableViewCell::create(
    std::weak_ptr<QVEditableRecommendedValueTableViewCellDelegate> delegate,
    const std::string& reuseIdentifier) {
    // The constructor alone leaves the field, background and labels null, and `layoutSubviews`
    // uses them without a check, so cells have to come from here.
    auto cell = std::make_shared<QVEditableRecommendedValueTableViewCell>();
    cell->setReuseIdentifier(reuseIdentifier);
    cell->delegate_ = std::move(delegate);
    cell->setBackgroundColor(gfx::Color::white());
    // Stretched between caps of 14 points.
    auto background = gfx::Image::named("food_edit_background.png");
    // Without the image there is nothing to stretch, and the image view below is made with a null
    // image.
    if (background) background = background->stretchableImage(14, 14);
    cell->background_ = std::make_shared<ui::ImageView>(background);
    cell->background_->setContentMode(ui::ContentMode::ScaleToFill);
    // Goes in before the field, which lies over the same area, so that the frame is drawn behind
    // the text.
    cell->contentView()->addSubview(cell->background_);
    cell->field_ = std::make_shared<ui::TextField>();
    cell->field_->setBorderStyle(ui::TextField::BorderStyle::None);
    cell->field_->setFont(gfx::Font::systemFont(16));
    cell->field_->setTextAlignment(gfx::TextAlignment::Left);
    cell->fieldDelegate_ = std::make_shared<FieldDelegate>(cell.get());
    cell->field_->setDelegate(cell->fieldDelegate_);
    cell->contentView()->addSubview(cell->field_);
    cell->dimension_ = clearLabel(*cell->contentView());
    cell->contentView()->addSubview(cell->dimension_);
    cell->recommended_ = clearLabel(*cell->contentView());
    cell->contentView()->addSubview(cell->recommended_);
    return cell;
}

QVEditableRecommendedValueTableViewCell::QVEditableRecommendedValueTableViewCell()
    : ui::TableViewCell(Style::Value1) {}

QVEditableRecommendedValueTableViewCell::~QVEditableRecommendedValueTableViewCell() {
    // `valueTextField()` shares ownership, so the field and its delegate can outlive the cell.
    // Detaching clears the raw pointer, and later events then do nothing. A cell made without
    // `create` has no field delegate to detach.
    if (fieldDelegate_) fieldDelegate_->detach();
}

std::string QVEditableRecommendedValueTableViewCell::valueForEditing(const std::string& value) {
    // Zero values are tested whole first; the loop below would turn "0.00" into "0" instead of
    // emptying it.
    if (value == "0.00" || value == "0.0") return {};
    // "12.00" ends in ".00" and becomes "12"; "12.50" matches neither ending and stays.
    for (const char* zeros : {".00", ".0"}) {
        std::string_view z(zeros);
        if (value.size() >= z.size() && value.compare(value.size() - z.size(), z.size(), z) == 0)
            return value.substr(0, value.size() - z.size());
    }
    return value;
}

void QVEditableRecommendedValueTableViewCell::didBeginEditing() {
    // The text is cut before the delegate is told, so the delegate already sees the shortened
    // value.
    field_->setText(valueForEditing(field_->text()));
    if (auto d = delegate_.lock()) d->didBeginEditingInEditableRecommendedValueTableViewCell(*this);
}

void QVEditableRecommendedValueTableViewCell::didEndEditing() {
    if (auto d = delegate_.lock()) d->didEndEditingInEditableRecommendedValueTableViewCell(*this);
}

void QVEditableRecommendedValueTableViewCell::layoutSubviews() {
    // The base layout comes first, because the caption keeps the position and height it gives and
    // only the width is replaced.
    ui::TableViewCell::layoutSubviews();
    auto& caption = *textLabel();
    gfx::Rect c = caption.frame();
    caption.setFrame({c.x(), c.y(), labelWidth_, c.height()});
    double height = contentView()->bounds().height();
    // Six points stay free above and below: a content height of 44 gives a frame 32 high. With a
    // caption from 10 to 70, the default value width puts the frame from 75 to 175.
    background_->setFrame({caption.frame().maxX() + 5, 6, valueWidth_, height - 12});
    gfx::Rect b = background_->frame();
    // Ten points in from each side, so the text keeps clear of the frame's edge: a width of 100
    // leaves 80.
    field_->setFrame({b.x() + 10, b.y(), b.width() - 20, b.height()});
    gfx::Rect u = dimension_->frame();
    dimension_->setFrame({b.maxX() + 5, u.y(), dimensionWidth_ + 1, u.height()});
    gfx::Rect r = recommended_->frame();
    recommended_->setFrame({dimension_->frame().maxX() + 5, r.y(), recommendedWidth_, r.height()});
}

/*
 * Builds a table cell and places its caption, value and accessory by hand on each layout pass. The
 * accessory goes first because its left edge limits the value in auto-size mode, and the caption
 * precedes the value, which starts 5 points after it.
 */
#include "qv/QVValueTableViewCell.h"

#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

std::shared_ptr<QVValueTableViewCell> QVValueTableViewCell::create(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVValueTableViewCell>();
    cell->setReuseIdentifier(reuseIdentifier);
    cell->setBackgroundColor(gfx::Color::white());
    cell->textLabel()->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    auto normal = gfx::Image::named("cell_accessory_normal.png");
    cell->accessory_ = ui::Button::create(ui::Button::Type::Custom);
    cell->accessory_->setImage(normal, ui::ControlState::Normal);
    cell->accessory_->setImage(gfx::Image::named("cell_accessory_highlighted.png"),
                               ui::ControlState::Highlighted);
    // The button takes its size from the normal image; layoutSubviews keeps that size and only
    // moves it.
    if (normal) cell->accessory_->setFrame({0, 0, normal->size().width, normal->size().height});
    cell->addSubview(cell->accessory_);
    return cell;
}

QVValueTableViewCell::QVValueTableViewCell() : ui::TableViewCell(Style::Value1) {}

void QVValueTableViewCell::layoutSubviews() {
    // The base layout runs first: the caption keeps its x from there, and the other frames are
    // replaced below.
    ui::TableViewCell::layoutSubviews();
    gfx::Rect b = bounds();
    if (accessory_) {
        gfx::Size s = accessory_->frame().size;
        // Bounds of 320 by 44 and a 20 by 20 button give x 290 and y 12.
        accessory_->setFrame(
            {b.width() - s.width - 10, (b.height() - s.height) / 2, s.width, s.height});
    }
    auto& caption = *textLabel();
    double height = caption.superview() ? caption.superview()->bounds().height() - 8 : 0;
    double width = autoSize_ ? gfx::measure(caption.text(), caption.font()).width : labelWidth_;
    caption.setFrame({caption.frame().x(), 4, width, height});
    double valueX = caption.frame().maxX() + 5;
    double valueW = valueWidth_;
    if (autoSize_) {
        // With the button at 290 the limit is 275, so a caption ending at 100 leaves a value from
        // 105 that is 170 wide.
        double limit = accessory_ ? accessory_->frame().x() - 15 : b.width();
        valueW = limit - valueX;
    }
    detailTextLabel()->setFrame({valueX, 4, valueW, height});
}

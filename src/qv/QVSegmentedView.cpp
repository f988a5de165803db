/*
 * Builds a row of image buttons from a delegate's answers and keeps at most one of them selected.
 * setCount asks the delegate for each segment, lays the buttons side by side and sizes the view to
 * them; in auto-width mode layoutSubviews later spreads the view's width over the enabled ones. A
 * touch goes through buttonTapped to selectItemAtIndex and then to the delegate, while a direct
 * call to selectItemAtIndex stays silent. The view owns its buttons through buttons_, and
 * selected_ only refers weakly to one of them.
 */
#include "qv/QVSegmentedView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

double imageWidth(const std::shared_ptr<gfx::Image>& image) {
    return image ? image->size().width : 0;
}

}  // namespace

std::shared_ptr<QVSegmentedView> QVSegmentedView::create(gfx::Rect frame) {
    auto view = std::make_shared<QVSegmentedView>();
    // Only the origin of the given frame is used; setCount works out the width from the segments
    // and keeps whatever height the view has then.
    view->setFrame({frame.origin, {0, 0}});
    return view;
}

QVSegmentedView::QVSegmentedView() {
    setClipsToBounds(true);
}

std::shared_ptr<ui::Button> QVSegmentedView::itemButton() {
    auto button = ui::Button::create(ui::Button::Type::Custom);
    button->setTitleColor(gfx::Color::white());
    button->setAdjustsImageWhenHighlighted(false);
    button->setFont(font_);
    button->addAction(
        base::bindWeak(this,
                       [](QVSegmentedView& me, const std::shared_ptr<ui::Control>& c) {
                           me.buttonTapped(std::dynamic_pointer_cast<ui::Button>(c));
                       }),
        ui::ControlEvent::TouchUpInside);
    return button;
}

std::shared_ptr<gfx::Image> QVSegmentedView::stretchableImage(
    const std::shared_ptr<gfx::Image>& image) {
    if (!image) return nullptr;
    const gfx::Size size = image->size();
    // The casts drop the fraction: a 21 × 11 image gives int(9.5) = 9 and int(4.5) = 4.
    return image->stretchableImage(int(size.width / 2 - 1), int(size.height / 2 - 1));
}

int QVSegmentedView::indexOf(const ui::Button* button) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].get() == button) return int(i);
    return -1;
}

// Existing buttons are reused: the row is cut or extended at its end to the new count, then each
// button is filled afresh from the delegate. Without a delegate the segments get no title or image
// and a width of 0.
void QVSegmentedView::setCount(int count) {
    selected_.reset();
    count_ = std::max(count, 0);
    while (int(buttons_.size()) > count_) {
        buttons_.back()->removeFromSuperview();
        buttons_.pop_back();
    }
    while (int(buttons_.size()) < count_) {
        auto button = itemButton();
        addSubview(button);
        buttons_.push_back(button);
    }
    auto d = delegate();
    double x = 0;
    for (int i = 0; i < count_; ++i) {
        auto& button = buttons_[std::size_t(i)];
        auto normal = d ? d->normalImageForItemAtIndex(*this, i) : nullptr;
        double width = imageWidth(normal);
        // A delegate's width replaces the image width only in fixed mode; in auto-width mode the
        // image width is the base to which layoutSubviews adds a share.
        if (!autoWidth_ && d) width = d->widthForItemAtIndex(*this, i).value_or(width);
        updateItemButton(*button, {x, 0}, width,
                         d ? d->titleForItemAtIndex(*this, i) : std::nullopt, normal,
                         d ? d->highlightedImageForItemAtIndex(*this, i) : nullptr,
                         d ? d->selectedImageForItemAtIndex(*this, i) : nullptr,
                         d ? d->disabledImageForItemAtIndex(*this, i) : nullptr);
        // Each segment starts where the one before it ends: widths 50, 60 and 40 start at 0, 50
        // and 110, and the view becomes 150 wide.
        x = button->frame().maxX();
    }
    setFrame({frame().x(), frame().y(), x, frame().height()});
    setNeedsLayout();
}

void QVSegmentedView::updateItemButton(ui::Button& button, gfx::Point origin, double width,
                                       const std::optional<std::string>& title,
                                       const std::shared_ptr<gfx::Image>& normalImage,
                                       const std::shared_ptr<gfx::Image>& highlightedImage,
                                       const std::shared_ptr<gfx::Image>& selectedImage,
                                       const std::shared_ptr<gfx::Image>& disabledImage) {
    button.setTitle(title);
    button.titleLabel()->setShadowColor(gfx::Color::gray());
    button.titleLabel()->setShadowOffset({0, -1});
    button.setBackgroundImage(normalImage, ui::ControlState::Normal);
    button.setBackgroundImage(highlightedImage, ui::ControlState::Highlighted);
    button.setBackgroundImage(selectedImage, ui::ControlState::Selected);
    button.setBackgroundImage(disabledImage, ui::ControlState::Disabled);
    button.setFrame({origin.x, origin.y, width, normalImage ? normalImage->size().height : 0});
}

// Two passes: the first counts the enabled buttons and sums their image widths, the second places
// them. In fixed-width mode the frames set by setCount stand.
void QVSegmentedView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (!autoWidth_ || buttons_.empty()) return;
    int enabled = 0;
    double imagesWidth = 0;
    for (auto& button : buttons_) {
        // The font is applied again here because setFont only stores it; in auto-width mode
        // existing buttons take a new font at the next layout.
        button->setFont(font_);
        button->setHidden(!button->isEnabled());
        if (!button->isEnabled()) continue;
        ++enabled;
        imagesWidth += imageWidth(button->backgroundImageForState(ui::ControlState::Normal));
    }
    // With no enabled segment there is nothing to place, and the division below would be by zero.
    if (enabled == 0) return;
    // The space left beside the images is split evenly in whole points. A view 320 wide with three
    // images of 100 has 20 left, so share is 6; it turns negative when the images are wider than
    // the view, and the segments then shrink.
    double share = std::trunc((bounds().width() - imagesWidth) / enabled);
    double x = 0;
    for (auto& button : buttons_) {
        if (!button->isEnabled()) continue;
        gfx::Rect f = button->frame();
        if (button != buttons_.back()) {
            double width = std::trunc(
                imageWidth(button->backgroundImageForState(ui::ControlState::Normal)) + share);
            button->setFrame({x, f.y(), width, f.height()});
            x += width;
        } else {
            // The last button takes what is left, so rounding leaves no gap: in the example above
            // the first two are 106 wide and the last is 320 - 212 = 108.
            button->setFrame({x, f.y(), bounds().width() - x, f.height()});
        }
    }
}

void QVSegmentedView::selectItemAtIndex(int index) {
    if (index < 0 || index >= int(buttons_.size())) return;
    auto button = buttons_[std::size_t(index)];
    auto previous = selected_.lock();
    if (button == previous || !button->isEnabled()) return;
    button->setSelected(true);
    auto normal = button->backgroundImageForState(ui::ControlState::Normal);
    if (button->backgroundImageForState(ui::ControlState::Highlighted) == normal) {
        // Without a highlighted look of its own the selected image stands in the normal state.
        button->setBackgroundImage(normal, ui::ControlState::Highlighted);
        button->setBackgroundImage(button->backgroundImageForState(ui::ControlState::Selected),
                                   ui::ControlState::Normal);
        if (previous) {
            previous->setBackgroundImage(
                previous->backgroundImageForState(ui::ControlState::Highlighted),
                ui::ControlState::Normal);
            previous->setBackgroundImage(nullptr, ui::ControlState::Highlighted);
        }
    }
    if (previous) previous->setSelected(false);
    selected_ = button;
    button->setSelected(true);
}

void QVSegmentedView::enableItemAtIndex(int index) {
    if (index < 0 || index >= int(buttons_.size())) return;
    auto& button = buttons_[std::size_t(index)];
    button->setEnabled(true);
    button->titleLabel()->setAlpha(1.0);
    // In auto-width mode enabling a segment changes both its visibility and the others' share,
    // which only a new layout works out.
    setNeedsLayout();
}

void QVSegmentedView::disableItemAtIndex(int index) {
    if (index < 0 || index >= int(buttons_.size())) return;
    auto& button = buttons_[std::size_t(index)];
    // If nothing is selected, lock() gives null, which equals no button in the row, so the segment
    // can be disabled.
    if (button == selected_.lock()) return;
    button->setEnabled(false);
    button->titleLabel()->setAlpha(0.5);
    setNeedsLayout();
}

void QVSegmentedView::buttonTapped(const std::shared_ptr<ui::Button>& button) {
    if (!button || button == selected_.lock() || !button->isEnabled()) return;
    // A button that is not in buttons_ gives -1 and is ignored.
    int index = indexOf(button.get());
    if (index < 0) return;
    selectItemAtIndex(index);
    // Told after the selection has changed, so the delegate already sees the new button in
    // selectedButton().
    if (auto d = delegate()) d->didSelectItemAtIndex(*this, index);
}

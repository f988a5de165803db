/*
 * Shows the top controller's navigation item as buttons and a title, over a background drawn from
 * the bar's style. Layout throws away the views of the previous pass and builds new ones, placing
 * left items, then right items, then the title in the room between them. A change to the item asks
 * for another layout, which is how the bar follows it. Styling comes from shared appearance
 * settings, which a bar copies into itself when they are applied, so later changes to them don't
 * reach it by themselves.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace ui {

namespace {
struct Appearances {
    NavigationBar::Appearance general;
    // Settings by container class name, applied over the general ones.
    std::map<std::string, NavigationBar::Appearance> contained;
};

Appearances& appearances() {
    static base::SharedSlot<Appearances> slot;
    return *slot.get();
}

std::map<std::string, NavigationBar::Appearance>& containedAppearances() {
    return appearances().contained;
}
}  // namespace

NavigationBar::Appearance& NavigationBar::appearance() {
    return appearances().general;
}

// Asking for a name creates an empty entry, which changes nothing when applied because unset
// fields are skipped. The reference holds until resetAppearance() clears the map.
NavigationBar::Appearance& NavigationBar::appearanceWhenContainedIn(const std::string& name) {
    return containedAppearances()[name];
}

void NavigationBar::resetAppearance() {
    appearance() = Appearance{};
    containedAppearances().clear();
}

NavigationBar::NavigationBar() {
    setFrame({0, 0, 320, kHeight});
}

// General settings go first and the container's over them, field by field. If the general ones set
// a title font and a bar tint and the container's only a tint, the bar gets the general font and
// the container's tint. A field set in neither keeps the bar's present value.
void NavigationBar::applyAppearance(const std::string& containerClassName) {
    auto apply = [this](const Appearance& a) {
        if (a.backgroundImage) background_ = a.backgroundImage;
        if (a.shadowImage) shadow_ = a.shadowImage;
        if (a.barTintColor) barTint_ = a.barTintColor;
        if (a.tintColor) setTintColor(a.tintColor);
        if (a.titleFont) titleFont_ = *a.titleFont;
        if (a.titleColor) titleColor_ = *a.titleColor;
        // The offset travels with the colour; without a shadow colour it is ignored.
        if (a.titleShadowColor) {
            titleShadowColor_ = a.titleShadowColor;
            titleShadowOffset_ = a.titleShadowOffset;
        }
        if (a.barStyle) style_ = *a.barStyle;
    };
    apply(appearance());
    auto it = containedAppearances().find(containerClassName);
    if (it != containedAppearances().end()) apply(it->second);
}

// The old views go first, so a bar without a controller or with an empty stack ends up bare.
void NavigationBar::layoutSubviews() {
    for (auto& v : itemViews_) v->removeFromSuperview();
    itemViews_.clear();
    titleLabel_.reset();
    backButton_.reset();
    auto nav = nav_.lock();
    if (!nav) return;
    const auto& stack = nav->viewControllers();
    if (stack.empty()) return;
    auto top = stack.back();
    auto item = top->navigationItem();
    // Set again at each layout since the top item may be a different one by now. The bar is bound
    // weakly, so the item doesn't keep it alive.
    item->setChangeHandler(base::bindWeak(this, &NavigationBar::setNeedsLayout));

    gfx::Color tint = tintColor().value_or(gfx::Color(0, 122 / 255.0, 1, 1));
    auto makeButton = [&](const std::shared_ptr<BarButtonItem>& bi) -> std::shared_ptr<View> {
        // A custom view is used as it is, with its own size; only its position is set below.
        if (bi->customView()) return bi->customView();
        auto b = Button::create();
        if (bi->image()) b->setImage(bi->image());
        if (!bi->title().empty()) b->setTitle(bi->title());
        b->setTitleColor(tint);
        b->setFont(gfx::Font::systemFont(17));
        b->setEnabled(bi->isEnabled());
        b->setFrame({0, 0, b->widthFittingTitle(44), 30});
        b->addAction(base::bindWeak(bi, &BarButtonItem::perform), ControlEvent::TouchUpInside);
        return b;
    };

    double h = bounds().height();
    // Ends at the right edge of whatever stands on the left, which the title needs later.
    double leftX = kSideMargin;
    const auto& lefts = item->leftBarButtonItems();
    if (!lefts.empty()) {
        for (const auto& bi : lefts) {
            auto v = makeButton(bi);
            gfx::Rect f = v->frame();
            v->setFrame({leftX, (h - f.height()) / 2, f.width(), f.height()});
            leftX += f.width();
            addSubview(v);
            itemViews_.push_back(v);
        }
    } else if (stack.size() > 1 && !item->hidesBackButton()) {
        // The stack has at least two controllers here, so this index is valid. The title comes
        // from the previous item's back button, else from its own title, else it is "Back".
        auto previous = stack[stack.size() - 2];
        std::string title = "Back";
        auto prevItem = previous->navigationItem();
        if (prevItem->backBarButtonItem() && !prevItem->backBarButtonItem()->title().empty()) {
            title = prevItem->backBarButtonItem()->title();
        } else if (!prevItem->title().empty()) {
            title = prevItem->title();
        }
        auto b = Button::create();
        b->setTitle("‹ " + title);
        b->setTitleColor(tint);
        b->setFont(gfx::Font::systemFont(17));
        b->setOutletName("backButton");
        b->sizeToFit();
        // The width is capped so a long title can't fill the bar: a fitted width of 70 gives 78,
        // while 115 gives 120 instead of 123.
        b->setFrame({kSideMargin, (h - 30) / 2, std::min(120.0, b->frame().width() + 8), 30});
        b->addAction(
            base::bindWeak(nav, [](NavigationController& n) { n.popViewControllerAnimated(true); }),
            ControlEvent::TouchUpInside);
        addSubview(b);
        itemViews_.push_back(b);
        backButton_ = b;
        leftX = b->frame().maxX();
    }
    // Right items are laid from the edge inwards, so the first in the list is the outermost.
    double rightX = bounds().width() - kSideMargin;
    for (const auto& bi : item->rightBarButtonItems()) {
        auto v = makeButton(bi);
        gfx::Rect f = v->frame();
        rightX -= f.width();
        v->setFrame({rightX, (h - f.height()) / 2, f.width(), f.height()});
        addSubview(v);
        itemViews_.push_back(v);
    }
    // A title view takes precedence over the title text and is centred on the bar whatever the
    // items beside it take up.
    if (auto tv = item->titleView()) {
        gfx::Rect f = tv->frame();
        tv->setFrame(
            {(bounds().width() - f.width()) / 2, (h - f.height()) / 2, f.width(), f.height()});
        addSubview(tv);
        itemViews_.push_back(tv);
    } else if (!item->title().empty()) {
        // Centred on the bar; a title too long for that takes all the room the items leave.
        double side = std::max(leftX, bounds().width() - rightX);
        // On a bar 320 wide with leftX 80 and rightX 270, `side` is the larger of 80 and 50, so
        // the centred room runs from 80 to 240. A title wider than those 160 gets 80 to 270
        // instead, off centre but 190 wide.
        gfx::Rect room{side, 0, std::max(0.0, bounds().width() - 2 * side), h};
        if (gfx::measure(item->title(), titleFont_).width > room.width())
            room = {leftX, 0, std::max(0.0, rightX - leftX), h};
        auto label = std::make_shared<Label>(room);
        label->setText(item->title());
        label->setFont(titleFont_);
        label->setTextColor(titleColor_);
        label->setTextAlignment(gfx::TextAlignment::Center);
        // A long title (a workout's, in some languages) wraps to a second line, shrinking only
        // as far as two lines need, rather than losing its end.
        label->setNumberOfLines(2);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.5);
        if (titleShadowColor_) {
            label->setShadowColor(titleShadowColor_);
            label->setShadowOffset(titleShadowOffset_);
        }
        label->setOutletName("navigationTitle");
        addSubview(label);
        itemViews_.push_back(label);
        titleLabel_ = label;
    }
}

// A background image replaces the fill altogether; without one an explicit bar tint wins over the
// style's grey.
void NavigationBar::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    if (background_) {
        ctx.drawImage(*background_, b);
    } else {
        gfx::Color fill = barTint_.value_or(style_ == Style::Black ? gfx::Color::whiteLevel(0.1)
                                                                   : gfx::Color::whiteLevel(0.97));
        ctx.setFillColor(fill);
        ctx.fillRect(b);
    }
    if (shadow_) {
        // A shadow image without height draws nothing yet still keeps the hairline below from
        // being drawn. One with height is drawn under the bar, starting at its bottom edge and so
        // outside its bounds.
        if (shadow_->size().height > 0) {
            ctx.drawImage(*shadow_, gfx::Rect{b.x(), b.maxY(), b.width(), shadow_->size().height});
        }
    } else if (!background_) {
        // The hairline lies within the bar's last half point and appears only when neither image
        // is set.
        ctx.setFillColor(gfx::Color::whiteLevel(0, 0.3));
        ctx.fillRect({b.x(), b.maxY() - 0.5, b.width(), 0.5});
    }
}

}  // namespace ui

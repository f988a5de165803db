/*
 * Builds a menu row from stacked subviews and turns touches into a highlight and a report to the
 * delegate. Both a pan and a plain tap end in the same touch methods, so they share one rule: the
 * highlight follows whether the finger is inside the bounds, and lifting it inside sends the
 * label's text. The delegate is held weakly, so the menu can own its rows without a cycle.
 */
#include "app/look/JOVMenuItem.h"

#include "app/look/UIColorCustomColor.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"

JOVMenuItem::JOVMenuItem(gfx::Rect frame) : ui::View(frame) {
    setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    setAutoresizesSubviews(true);
    menuPosition_ = frame.origin;
    shadingView_ = std::make_shared<ui::View>(bounds());
    shadingView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    shadingView_->setBackgroundColor(gfx::Color::white());
    // The highlight covers the whole row once shown, so it must not take the touches meant for the
    // row.
    shadingView_->setUserInteractionEnabled(false);
    shadingView_->setAlpha(0);
    addSubview(shadingView_);
}

std::shared_ptr<JOVMenuItem> JOVMenuItem::create(gfx::Rect frame) {
    auto row = std::make_shared<JOVMenuItem>(frame);
    // A finger that moves: the recogniser stands in for the row's own touch tracking.
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    // The pan watches without taking the touch away, so the row still gets its ordinary touch
    // handling.
    pan->setCancelsTouchesInView(false);
    pan->addAction([](ui::GestureRecognizer& g) {
        // The row is found through the recogniser instead of being captured: the row owns the
        // recogniser, and a captured shared pointer would close a cycle that keeps both alive.
        auto self = std::dynamic_pointer_cast<JOVMenuItem>(g.view());
        if (!self) return;
        gfx::Point at = g.locationInView(self.get());
        switch (g.state()) {
            case ui::GestureRecognizer::State::Began:
                self->touchesBegan(at);
                break;
            case ui::GestureRecognizer::State::Changed:
                self->touchesMoved(at);
                break;
            case ui::GestureRecognizer::State::Ended:
                self->touchesEnded(at);
                break;
            case ui::GestureRecognizer::State::Cancelled:
                self->touchesCancelled();
                break;
            default:
                break;
        }
    });
    row->addGestureRecognizer(pan);
    return row;
}

void JOVMenuItem::setName(const std::string& text, gfx::Color color,
                          const std::optional<gfx::Font>& font, gfx::Color textColor) {
    name_ = std::make_shared<ui::Label>(gfx::Rect{0, 0, frame().width(), kRowHeight});
    name_->setBackgroundColor(color);
    name_->setTextColor(textColor);
    if (font) name_->setFont(*font);
    name_->setText(text);
    name_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(name_);
    setBackgroundColor(color);
    icon_.reset();
    // Both are reset here, so the variants below must call this first and only then store their
    // own icon or glyph.
    glyph_.reset();
}

void JOVMenuItem::setName(const std::string& text, const std::shared_ptr<gfx::Image>& icon,
                          gfx::Color color, const std::optional<gfx::Font>& font,
                          gfx::Color textColor) {
    setName(text, color, font, textColor);
    if (!icon) return;
    icon_ = std::make_shared<ui::ImageView>(icon);
    icon_->setFrame({10, 10, 27, 27});
    // Added after the full-width label, whose background would otherwise cover it.
    addSubview(icon_);
}

void JOVMenuItem::setNameWithGlyph(const std::string& text, const std::optional<std::string>& glyph,
                                   gfx::Color color, const std::optional<gfx::Font>& font,
                                   const std::optional<gfx::Font>& glyphFont) {
    setName(text, color, font, UIColorCustomColor::textLikeBlackColor());
    // Either one missing leaves a row with text alone, since a glyph is drawn only with the font
    // passed for it.
    if (!glyph || !glyphFont) return;
    glyph_ = std::make_shared<ui::Label>(gfx::Rect{-3.5, 12, 54, 29});
    glyph_->setBackgroundColor(color);
    glyph_->setTextColor(gfx::Color::white());
    glyph_->setTextAlignment(gfx::TextAlignment::Center);
    glyph_->setFont(*glyphFont);
    glyph_->setText(*glyph);
    addSubview(glyph_);
}

void JOVMenuItem::depictSelected() {
    if (isSelected_) return;
    shadingView_->setAlpha(0.5);
    // The labels were added after the shading and would hide it, so it is raised each time a
    // highlight begins.
    bringSubviewToFront(shadingView_);
    isSelected_ = true;
}

void JOVMenuItem::depictUnselected() {
    if (!isSelected_) return;
    shadingView_->setAlpha(0);
    isSelected_ = false;
}

void JOVMenuItem::touchesBegan(gfx::Point) {
    depictSelected();
}

void JOVMenuItem::touchesMoved(gfx::Point p) {
    // Sliding out and back in toggles the highlight; in a row 320 wide and 50 high, (100, 30) is
    // inside and (100, 60) is outside.
    if (bounds().contains(p)) {
        depictSelected();
    } else {
        depictUnselected();
    }
}

void JOVMenuItem::touchesCancelled() {
    depictUnselected();
}

void JOVMenuItem::touchesEnded(gfx::Point p) {
    // The delegate's answer may remove this row from the menu, so the row keeps itself alive until
    // the method returns.
    auto keep = shared_from_this();
    // Cleared before the bounds test, so a finger lifted outside also leaves the row without its
    // highlight.
    depictUnselected();
    if (!bounds().contains(p)) return;
    auto d = delegate();
    if (d && name_) d->jovMenuAction(name_->text());
}

bool JOVMenuItem::handleTap(gfx::Point p) {
    // Runs both phases in one go, so the highlight is gone again on return and a point outside the
    // bounds reports nothing.
    touchesBegan(p);
    touchesEnded(p);
    return true;
}

void JOVMenuItem::describeState(std::vector<std::string>& parts) const {
    if (isSelected_) parts.push_back("selected");
}

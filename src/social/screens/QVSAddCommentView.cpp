/*
 * Builds a comment bar with a text box on the left and a send button on the right. The button is
 * measured first because the text box gets the width that remains. Resizing masks then keep this
 * arrangement when the bar changes size, and the typed text is read back through comment().
 */
#include "social/screens/QVSAddCommentView.h"

#include <algorithm>

#include "platform/base/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "social/frame/QVSocialCustomization.h"

// Use this rather than the constructor: the subviews exist only after build(), and comment() reads
// the text view.
std::shared_ptr<QVSAddCommentView> QVSAddCommentView::create(gfx::Rect frame) {
    auto bar = std::make_shared<QVSAddCommentView>(frame);
    bar->build();
    return bar;
}

void QVSAddCommentView::build() {
    const double w = frame().width(), h = frame().height();
    setBackgroundColor(gfx::Color::whiteLevel(kBackgroundWhite));

    sendButton_ = QVSocialCustomization::customization()->sendButton();
    // As wide as its title in the person's language, 55 points at least; the text takes the rest.
    const double send = sendButton_->widthFittingTitle(kSendWidth);
    // For a 320 by 44 bar and a 55 point button, the button starts at 320 - 55 - 9 = 256 and is 30
    // high. The text box runs from 9 for 320 - 55 - 18 = 247 points, ending at 256 where the
    // button begins.
    sendButton_->setFrame({w - send - 9, 7, send, h - 14});
    sendButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                     ui::Autoresizing::FlexibleHeight);
    sendButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    sendButton_->setOutletName("sendButton");
    addSubview(sendButton_);

    textView_ = std::make_shared<ui::TextView>(gfx::Rect{9, 7, w - send - 18, h - 14});
    textView_->setBackgroundColor(gfx::Color::white());
    // One device pixel: at a scale of 2 the border is 0.5 points wide.
    textView_->setBorderWidth(1 / ui::Device::current().scale());
    textView_->setBorderColor(gfx::Color::whiteLevel(kBorderWhite));
    textView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                   ui::Autoresizing::FlexibleHeight);
    textView_->setFont(
        gfx::Font::named(kTextFont, kTextSize).value_or(gfx::Font::systemFont(kTextSize)));
    textView_->setOutletName("commentTextView");
    textView_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    textView_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    addSubview(textView_);
}

std::string QVSAddCommentView::comment() const {
    return base::text::trim(textView_->text());
}

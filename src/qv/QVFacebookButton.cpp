/*
 * Builds a ready-made button whose size is that of its background image, with a localized title
 * and the logo to its right, centred together as one group. The device kind picks the font size
 * and both images, and the text is measured in the same font the label uses, so the frames fit
 * what is drawn.
 */
#include "qv/QVFacebookButton.h"

#include <string>

#include "platform/base/Bundle.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<QVFacebookButton> QVFacebookButton::button() {
    auto button = std::make_shared<QVFacebookButton>();
    const std::string title =
        base::Bundle::main()->localizedStringForKey(kTitleKey, "", kStringsTable);
    const bool pad = ui::Device::current().isPad();
    const gfx::Font font = gfx::Font::systemFont(pad ? 16 : 18);
    auto logoImage = gfx::Image::named(pad ? "fb_logo_ipad.png" : "fb_logo.png");
    auto background = gfx::Image::named(pad ? "fb_button_ipad.png" : "fb_button.png");

    auto label = std::make_shared<ui::Label>();
    label->setBackgroundColor(gfx::Color::clear());
    label->setTextColor(gfx::Color(197 / 255.0, 212 / 255.0, 1.0, 1.0));
    label->setShadowColor(gfx::Color::black());
    label->setShadowOffset({0, 1});
    label->setFont(font);
    label->setText(title);

    // An image that cannot be found counts as zero by zero, so a missing background gives an empty
    // frame, not a failure.
    const gfx::Size buttonSize = background ? background->size() : gfx::Size{};
    const gfx::Size logoSize = logoImage ? logoImage->size() : gfx::Size{};
    button->setBackgroundImage(background);
    button->setFrame({0, 0, buttonSize.width, buttonSize.height});

    // Whole numbers, the divisions truncating toward zero.
    const int width = static_cast<int>(buttonSize.width);
    const int height = static_cast<int>(buttonSize.height);
    const int textWidth = static_cast<int>(gfx::measure(title, font).width);
    const int content = static_cast<int>(textWidth + logoSize.width + 10);
    // With a 200 by 44 button, a text 120 wide and a 24 by 24 logo, content is 154 and labelX 23.
    // The logo then starts at 153 and ends at 177, leaving 23 on the right as well; its top is 10
    // - 2 = 8.
    const int labelX = (width - content) / 2;
    const int labelY = (height - static_cast<int>(kLabelHeight)) / 2;
    label->setFrame({double(labelX), double(labelY), double(textWidth), kLabelHeight});

    auto logo = std::make_shared<ui::ImageView>(logoImage);
    const int logoX = labelX + textWidth + 10;
    const int logoY = (height - static_cast<int>(logoSize.height)) / 2 - 2;
    logo->setFrame({double(logoX), double(logoY), logoSize.width, logoSize.height});

    // With all four margins flexible, the label and logo keep their sizes when the button is
    // resized and only their surroundings stretch.
    const unsigned keepPlace =
        ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
        ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin;
    label->setAutoresizingMask(keepPlace);
    logo->setAutoresizingMask(keepPlace);
    button->addSubview(label);
    button->addSubview(logo);
    return button;
}

/*
 * Builds the button in two steps: the constructor only sizes the control, and create() adds one
 * image view as both subview and imageView().
 */
#include "social/frame/QVSPhotoButton.h"

#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"

QVSPhotoButton::QVSPhotoButton(Key) : ui::Control(ui::Device::current().screenBounds()) {}

std::shared_ptr<QVSPhotoButton> QVSPhotoButton::create() {
    auto button = std::make_shared<QVSPhotoButton>(Key{});
    auto imageView = std::make_shared<ui::ImageView>(button->bounds());
    // Keeps the image filling the button when its size changes.
    imageView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                   ui::Autoresizing::FlexibleHeight);
    button->addSubview(imageView);
    button->setImageView(imageView);
    return button;
}

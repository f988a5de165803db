/*
 * Builds bar items from a title, an image or a custom view, and runs their action when they are
 * enabled.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace ui {

BarButtonItem::BarButtonItem(std::string title, Style style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<gfx::Image> image, Style style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView)
    : customView_(std::move(customView)) {}

void BarButtonItem::perform() {
    if (!enabled_ || !action_) return;
    // Keeps a shared item alive should its action release the last other reference to it.
    auto keep = weak_from_this().lock();
    action_(*this);
}

}  // namespace ui

/*
 * Renders a view into an image through the platform renderer, with a null view giving null.
 */
#include "app/share/sheet/SSFrameworkScreen.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

std::shared_ptr<gfx::Image> SSFrameworkScreen::takeScreenshotWithView(
    const std::shared_ptr<ui::View>& view) {
    if (!view) return nullptr;
    return ui::Renderer::render(view);
}

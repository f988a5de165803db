/*
 * Makes a one-by-one image of a colour by delegating to UIImageColor.
 */
#include "app/core/UIImageDXImgFromColor.h"

#include "app/core/UIImageColor.h"

std::shared_ptr<gfx::Image> UIImageDXImgFromColor::imageWithColor(gfx::Color color) {
    return UIImageColor::imageWithColor(color, {1, 1});
}

/*
 * Asks UIImageColor for a 1 by 1 point image.
 */
#include "app/look/UIImageDXImgFromColor.h"

#include "app/look/UIImageColor.h"

std::shared_ptr<gfx::Image> UIImageDXImgFromColor::imageWithColor(gfx::Color color) {
    return UIImageColor::imageWithColor(color, {1, 1});
}

/*
 * Supplies the application's fixed colours and the two conversions behind them. Hex strings are
 * split into three pairs, scanned to integers and passed on with alpha 1, so they end in the same
 * division by 255 as colours given by number. Nothing is cached or shared between calls.
 */
#include "app/look/UIColorCustomColor.h"

#include "platform/base/Log.h"
#include "platform/base/Text.h"

namespace {

// Reads a two-character pair the way a hex scanner would: as many leading digits as there are.
int scanPair(std::string_view pair) {
    // Each digit shifts the earlier one up by sixteen: "fd" gives 15 * 16 + 13 = 253, while "7g"
    // stops at the g and gives 7.
    int value = 0;
    for (char c : pair) {
        auto d = base::text::hexDigitValue(c);
        if (!d) break;
        value = value * 16 + *d;
    }
    return value;
}

gfx::Color channels(int r, int g, int b) {
    return UIColorCustomColor::colorWith8BitRed(r, g, b, 1);
}

}  // namespace

gfx::Color UIColorCustomColor::topViewColor() {
    return colorWithHex("#fd7166");
}
gfx::Color UIColorCustomColor::myGreenColor() {
    return colorWithHex("#95dd75");
}
gfx::Color UIColorCustomColor::myOrangeColor() {
    return colorWithHex("#ffd36c");
}
gfx::Color UIColorCustomColor::myBlueColor() {
    return channels(65, 217, 235);
}
gfx::Color UIColorCustomColor::textRedColor() {
    return topViewColor();
}

gfx::Color UIColorCustomColor::colorWithHex(std::string_view hex) {
    // The length check also keeps the three substr calls below in range. "#fd7166" is cut into
    // "fd", "71" and "66", giving 253, 113 and 102.
    if (hex.size() != 7 || hex[0] != '#') {
        LOG_WARNING("colorWithHex: not a \"#rrggbb\" colour: \"{}\"", hex);
        return channels(0, 0, 0);
    }
    return channels(scanPair(hex.substr(1, 2)), scanPair(hex.substr(3, 2)),
                    scanPair(hex.substr(5, 2)));
}

gfx::Color UIColorCustomColor::colorWith8BitRed(int red, int green, int blue, double alpha) {
    // The divisor must stay a floating-point number: with an integer 255, every channel from 0 to
    // 254 would become 0.
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

gfx::Color UIColorCustomColor::baseExercisesCurrentCategoryColor() {
    return colorWithHex("#e9e9ec");
}
gfx::Color UIColorCustomColor::baseExercisesSelectCategoryColor() {
    return channels(246, 244, 243);
}
gfx::Color UIColorCustomColor::startButtonColor() {
    return channels(206, 196, 188);
}
gfx::Color UIColorCustomColor::placeHolderSupportColor() {
    return channels(204, 196, 187);
}
gfx::Color UIColorCustomColor::textLikeBlackColor() {
    return colorWithHex("#676a80");
}
gfx::Color UIColorCustomColor::textLessonTimeColor() {
    return channels(165, 160, 162);
}
gfx::Color UIColorCustomColor::createIndividualTextColor() {
    return channels(95, 87, 88);
}
gfx::Color UIColorCustomColor::readyWorkCellDescriptionColor() {
    return channels(122, 117, 117);
}
gfx::Color UIColorCustomColor::tableCellSeparatorColor() {
    return colorWithHex("#e9e9ec");
}
gfx::Color UIColorCustomColor::achivementHeaderColor() {
    return colorWithHex("#f9f9fa");
}

#pragma once

#include <string_view>

#include "platform/gfx/Color.h"

// The application's palette. Every accessor builds a new opaque colour.
class UIColorCustomColor {
  public:
    static gfx::Color topViewColor();  // "#fd7166", the navigation bar red
    static gfx::Color myGreenColor();
    static gfx::Color myOrangeColor();
    static gfx::Color myBlueColor();
    static gfx::Color textRedColor();  // same as topViewColor
    // "#" and six hexadecimal digits. A pair that does not start with a hex digit gives 0, a
    // pair whose second character is not one gives the first digit alone. Any other shape of
    // string is logged and gives opaque black.
    static gfx::Color colorWithHex(std::string_view hex);
    // Channels divided by 255.0, not clamped; alpha as given.
    static gfx::Color colorWith8BitRed(int red, int green, int blue, double alpha);
    static gfx::Color baseExercisesCurrentCategoryColor();
    static gfx::Color baseExercisesSelectCategoryColor();
    static gfx::Color startButtonColor();
    static gfx::Color placeHolderSupportColor();
    static gfx::Color textLikeBlackColor();  // the ordinary text colour
    static gfx::Color textLessonTimeColor();
    static gfx::Color createIndividualTextColor();
    static gfx::Color readyWorkCellDescriptionColor();
    static gfx::Color tableCellSeparatorColor();
    static gfx::Color achivementHeaderColor();
};

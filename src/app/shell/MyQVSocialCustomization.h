#pragma once

#include "social/frame/QVSocialCustomization.h"

// The application's values for the social library's flags and colours.
class MyQVSocialCustomization : public QVSocialCustomization {
  public:
    MyQVSocialCustomization();
};

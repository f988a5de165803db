#pragma once

#include "app/share/sheet/SSFrameworkComposeSheet.h"

// Shares through the compose sheet of Facebook: text and link, never the picture.
class SSFrameworkFacebook : public SSFrameworkComposeSheet<SSFrameworkFacebook> {
  public:
    static constexpr const char* kServiceType = svc::ComposeViewController::kServiceTypeFacebook;
    static constexpr bool kAddsImage = false;

    static bool isAvailable();
};

#pragma once

#include "app/share/sheet/SSFrameworkComposeSheet.h"

// Shares through the compose sheet of Twitter: text, picture and link.
class SSFrameworkTwitter : public SSFrameworkComposeSheet<SSFrameworkTwitter> {
  public:
    static constexpr const char* kServiceType = svc::ComposeViewController::kServiceTypeTwitter;
    static constexpr bool kAddsImage = true;

    static bool isAvailable();
};

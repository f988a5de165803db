#pragma once

#include "app/share/sheet/SSFrameworkComposeSheet.h"

// Shares through the compose sheet of Sina Weibo: text, picture and link. No destination type leads
// here.
class SSFrameworkWeibo : public SSFrameworkComposeSheet<SSFrameworkWeibo> {
  public:
    static constexpr const char* kServiceType = svc::ComposeViewController::kServiceTypeSinaWeibo;
    static constexpr bool kAddsImage = true;

    static bool isAvailable();
};

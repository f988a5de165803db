#pragma once

#include "app/share/sheet/SSFrameworkComposeSheet.h"

// Shares through the compose sheet of Tencent Weibo: text, picture and link. No destination type
// leads here.
class SSFrameworkTencent : public SSFrameworkComposeSheet<SSFrameworkTencent> {
  public:
    static constexpr const char* kServiceType =
        svc::ComposeViewController::kServiceTypeTencentWeibo;
    static constexpr bool kAddsImage = true;

    static bool isAvailable();
};

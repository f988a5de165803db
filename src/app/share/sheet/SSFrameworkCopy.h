#pragma once

#include <memory>

#include "platform/base/Value.h"

namespace ui {
class ViewController;
}

// Copies the picture (PNG) and the text, as two items in that order, to the general pasteboard
// and says so in an alert. With neither, nothing happens.
class SSFrameworkCopy {
  public:
    static constexpr const char* kCopiedTitleKey = "Copied";
    static constexpr const char* kCopiedMessageKey = "Paste and send to your friends.";
    static constexpr const char* kOkTitle = "OK";

    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController);
    static bool isAvailable() { return true; }
};

/*
 * Stateless, with static methods only: shareWithDict opens the link that sendURL builds.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"

namespace ui {
class ViewController;
}

// Opens the messenger with the text: "whatsapp://send?text=<text, percent-encoded>".
class SSFrameworkWhatsapp {
  public:
    // Only asked about, to see whether the app is there; the text travels in sendURL's link.
    static constexpr const char* kAppURL = "whatsapp://app";

    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController);
    static bool isAvailable();
    static std::string sendURL(const std::string& text);
};

#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

// Shares the application itself through the share sheet: an invitation text per destination,
// with the application's link, and the share picture of the current language.
class DXShareUtil {
  public:
    static constexpr const char* kFacebookSharingText = "txt_socialSharingFacebookText";
    static constexpr const char* kTwitterSharingText = "txt_socialSharingTwitterText";
    static constexpr const char* kMailSharingText = "txt_socialSharingMailText";
    static constexpr const char* kMailSharingSubject = "txt_socialSharingMailSubject";
    static constexpr const char* kSMSSharingText = "txt_SMSSharingText";
    static constexpr const char* kInstagramSharingText = "txt_socialSharingInstagramText";
    static constexpr const char* kPlace = "app";
    static constexpr int kTwitterMaxLength = 140;

    // Opens the share sheet over `viewController`.
    static void runShareUtilOnViewController(
        const std::shared_ptr<ui::ViewController>& viewController);
    static base::Value shareDictForFB();
    static base::Value shareDictForTwitter();
    // {"app": {destination name: dictionary}}.
    static base::Value sharingParams();
    // The package picture "share_pic_<language code>", none when missing.
    static std::shared_ptr<gfx::Image> sharePicture();
    // The CRM's redirect link when it is an http(s) link, else the Open Graph page of the
    // application, so a shared text always carries a working link.
    static std::string link();
    // The text of `key` with the link in its placeholder.
    static std::string linkedText(const std::string& key);
};

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

// A share destination's type. Its name is the key of the destination's dictionary in the
// sharing parameters; its CRM name goes into the share events.
using SSFrameworkSocialType = unsigned;
constexpr SSFrameworkSocialType SSFrameworkSocialTypeFacebook = 0;
constexpr SSFrameworkSocialType SSFrameworkSocialTypeTwitter = 1;
constexpr SSFrameworkSocialType SSFrameworkSocialTypeInstagram = 2;
constexpr SSFrameworkSocialType SSFrameworkSocialTypeSMS = 3;
constexpr SSFrameworkSocialType SSFrameworkSocialTypeMail = 4;
constexpr SSFrameworkSocialType SSFrameworkSocialTypeCopy = 5;
constexpr SSFrameworkSocialType SSFrameworkSocialTypeWhatsapp = 6;

// The sharing parameters: {place: {destination name: destination dictionary}, "params": custom
// parameters}. A destination dictionary may hold "text", "url" (a link object, `urlValue`),
// "image" (an image object, `imageValue`), "subject", "maxlength", "footer" and "noimage".
// Custom parameters: string entries are placeholders (key replaced by value in the texts);
// "custom" holds entries copied into every prepared destination dictionary.
class SSFrameworkSocial {
  public:
    static constexpr unsigned DXCRMShareSucceedEventId = 312;
    static constexpr unsigned DXCRMShareFailedEventId = 313;
    static constexpr unsigned DXCRMShareInitiatedEventId = 314;
    // Characters kept free of the length budget for a picture's link.
    static constexpr int kPictureAllowance = 23;
    static constexpr const char* kParamsKey = "params";
    static constexpr const char* kCustomKey = "custom";

    // The prepared destination dictionary: placeholders replaced, the text cut to its budget
    // (lengths in UTF-16 units) and given its footer, then the custom entries. The given
    // dictionaries are values and never change.
    static base::Value processSocialDict(const base::Value& socialDict,
                                         const base::Value& customParamsDict);
    // The destination name of a type, none for a type that has no destination.
    static std::optional<std::string> stringByType(SSFrameworkSocialType type);
    // The name the share events carry for a type.
    static std::optional<std::string> crmNameByType(SSFrameworkSocialType type);
    // One share: event 314, then the destination; its answer records 312 or 313. Nothing at all
    // when the place, the type or the destination's dictionary is missing.
    static void shareWithSocial(SSFrameworkSocialType type, const std::string& place,
                                const base::Value& dictionary,
                                const std::shared_ptr<ui::ViewController>& viewController);
    static bool isAvailableWithSocial(SSFrameworkSocialType type);

    // Link and picture entries of a destination dictionary.
    static base::Value urlValue(const std::string& url);
    static std::optional<std::string> urlFromValue(const base::Value* value);
    static base::Value imageValue(const std::shared_ptr<gfx::Image>& image);
    static std::shared_ptr<gfx::Image> imageFromValue(const base::Value* value);
    // A string entry, none when missing or not a string.
    static std::optional<std::string> stringFromValue(const base::Value* value);
};

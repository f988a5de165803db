#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"

namespace svc {
class DocumentInteractionController;
}
namespace ui {
class ViewController;
}

// Hands the picture, written as a JPEG to Documents/SSFrameworkInstagram.igo, to the photo
// application through the open-in menu, with the text as its caption. Without a picture, or when
// the file cannot be written, nothing is handed over.
class SSFrameworkInstagram {
  public:
    static constexpr const char* kFileName = "SSFrameworkInstagram.igo";
    static constexpr const char* kUTI = "com.instagram.exclusivegram";
    static constexpr const char* kCaptionKey = "InstagramCaption";
    static constexpr const char* kAppURL = "instagram://app";

    // The destination object of the last share.
    static std::shared_ptr<SSFrameworkInstagram>& holder();

    const std::shared_ptr<svc::DocumentInteractionController>& doc() const { return doc_; }
    void setDoc(std::shared_ptr<svc::DocumentInteractionController> doc) { doc_ = std::move(doc); }

    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController);
    static bool isAvailable();
    // Where the picture goes.
    static std::string filePath();
    // "file://" and the path, percent-encoded.
    static std::string fileURL(const std::string& path);

  private:
    std::shared_ptr<svc::DocumentInteractionController> doc_;
};

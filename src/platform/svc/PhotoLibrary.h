#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/gfx/ImageAdditions.h"

namespace svc {

// The device's photo library, standing in as a folder of PNG and JPEG files: each file is an
// asset ("assets-library://asset/asset?id=<file name>"); a side file "<file name>.json" may hold
// its orientation (0 up ... 7, the device's numbering) and metadata. Saved photos are written
// there as PNG. Answers come on the main loop, never inside the call.
class PhotoLibrary {
  public:
    static constexpr const char* kErrorDomain = "svc.photolibrary";
    static constexpr const char* kFolderVariable = "CORVANA_PHOTO_LIBRARY_DIR";
    static constexpr const char* kURLPrefix = "assets-library://asset/asset?id=";

    struct Asset {
        std::string url;
        gfx::RawBitmap bitmap;  // as stored, or at a reduced scale within the decoding budget
        int orientation = 0;
        base::Value metadata;
    };
    using AssetHandler = std::function<void(std::optional<Asset>)>;  // none: no such asset
    using FailureHandler = std::function<void(const base::Error&)>;
    using WriteHandler =
        std::function<void(const std::string& url, const std::optional<base::Error>&)>;

    explicit PhotoLibrary(std::string folder = defaultFolder());

    // $CORVANA_PHOTO_LIBRARY_DIR, else "<home>/PhotoLibrary".
    static std::string defaultFolder();
    const std::string& folder() const { return folder_; }

    // The assets' URLs, by file name.
    std::vector<std::string> assetURLs() const;
    // The file name an asset URL names; none unless it is a plain name in this library's form.
    static std::optional<std::string> fileNameOfURL(const std::string& url);
    static std::string urlForFileName(const std::string& name);
    // Reads a side file's orientation (0 when absent or out of range) and metadata.
    static void readSideFile(const std::string& json, int& orientation, base::Value& metadata);

    // The asset at the URL, decoded on a background queue; `failure` when the library cannot be
    // read or the file is no image that decodes (damaged, cut short, too many pixels).
    void assetForURL(const std::string& url, AssetHandler result, FailureHandler failure);
    // Saves the bitmap with its orientation and metadata; the handler gets the new URL.
    void writeImageToSavedPhotosAlbum(const gfx::RawBitmap& bitmap, int orientation,
                                      const base::Value& metadata, WriteHandler completion);

    // Makes the next write fail, for tests.
    void setFailsWrites(bool fails) { failsWrites_ = fails; }

  private:
    std::string folder_;
    bool failsWrites_ = false;
};

}  // namespace svc

#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/store/EntityObject.h"

// One picture file of a photo, in one of three sizes.
class QVSImage : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSImage";
    enum Type { Thumbnail = 1, ProfileSize = 2, FeedSize = 3 };
    using EntityObject::EntityObject;

    int type() const { return static_cast<int>(getInt("type")); }
    std::string url() const { return getString("url"); }
    int width() const { return static_cast<int>(getInt("width")); }
    int height() const { return static_cast<int>(getInt("height")); }

    // The downloaded file (named by a hash of the URL), when it exists.
    std::optional<std::string> localImagePath() const;
    // Downloads the file into the image cache; the completion gets the error.
    void loadImageWithCompletion(std::function<void(const std::optional<base::Error>&)> completion);
};

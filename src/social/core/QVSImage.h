#pragma once

#include <string>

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
};

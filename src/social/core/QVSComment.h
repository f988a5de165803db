#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/store/EntityObject.h"

class QVSUser;

// A comment under a photo.
class QVSComment : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSComment";
    using EntityObject::EntityObject;

    std::int64_t commentId() const { return getInt("commentId"); }
    std::string text() const { return getString("text"); }
    double createdAt() const { return getDouble("createdAt"); }
    // The author; empty until stored.
    QVSUser user() const;
    std::int64_t photoId() const;

    // POST "object/:photoId/comment/:commentId/delete". The handler runs only once the server
    // has deleted it (a failure is logged, an exchange's shown); the stored comment stays until
    // the comments are read again.
    void deleteCommentWithHandler(std::function<void()> handler);
};

#pragma once

#include <string>

#include "platform/store/EntityObject.h"

// What another user did for the signed-in user: "like", "fb_friend", "follow", "comment" or
// "top". `isOld` is local: set once the notifications screen has shown it; mapping keeps it.
class QVSNotification : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSNotification";
    using EntityObject::EntityObject;

    std::string type() const { return getString("type"); }
    std::string text() const { return getString("text"); }
    double createdAt() const { return getDouble("createdAt"); }
    bool isOld() const { return getBool("isOld"); }
    void setIsOld(bool old) { put("isOld", old); }

    // The display text: the type's "QVSLocalizable" format with the acting user's name; a top
    // list place with its place and count; the server's text for anything else.
    std::string localizedText() const;
};

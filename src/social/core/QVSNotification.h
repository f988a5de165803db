#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/store/EntityObject.h"

class QVSComment;
class QVSPhoto;
class QVSUser;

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
    // Who acted, whom it tells, and the photo and comment it is about; each empty when the
    // notification carries none.
    QVSUser user() const;
    QVSUser targetUser() const;
    QVSPhoto photo() const;
    QVSComment comment() const;
    void setIsOld(bool old) { put("isOld", old); }

    // The display text: the type's "QVSLocalizable" format with the acting user's name; a top
    // list place with its place and count; the server's text for anything else.
    std::string localizedText() const;
    // The place and the count of a top-list text ("You got 3 place in ... photo top (100 by
    // gender)"), when the text holds exactly one such sentence.
    static std::optional<std::pair<std::string, std::string>> topPlaceAndCount(
        const std::string& text);
};

#pragma once

#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"

// What a screen or view answers when a person, a follow state, a photo or the notification count
// changes under it. Rows and lists tell their delegate; an operation left alone does nothing.
class QVSUserChangedProtocol {
  public:
    virtual ~QVSUserChangedProtocol() = default;
    virtual void didSelectUser(const QVSUser& /*user*/) {}
    virtual void didSelectFollow(const QVSUser& /*user*/) {}
    virtual void didSelectUnfollow(const QVSUser& /*user*/) {}
    virtual void didSelectPhoto(const QVSPhoto& /*photo*/) {}
    virtual void didChangeNotifications() {}
};

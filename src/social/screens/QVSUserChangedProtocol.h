#pragma once

class QVSPhoto;
class QVSUser;

// What rows and lists tell the screen under them when a person, a follow state, a photo or the
// notification count changes. Every operation is optional: the defaults do nothing.
class QVSUserChangedProtocol {
  public:
    virtual ~QVSUserChangedProtocol() = default;
    virtual void didSelectUser(const QVSUser& /*user*/) {}
    virtual void didSelectFollow(const QVSUser& /*user*/) {}
    virtual void didSelectUnfollow(const QVSUser& /*user*/) {}
    virtual void didSelectPhoto(const QVSPhoto& /*photo*/) {}
    virtual void didChangeNotifications() {}
};

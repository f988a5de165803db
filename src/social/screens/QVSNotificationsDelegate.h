#pragma once

#include "social/screens/QVSUserChangedProtocol.h"

// The opener of the notifications screen on a tablet (the feed): it hears person taps,
// `didChangeNotifications` once the screen has marked what it showed as read, and the photo of a
// tapped like or comment.
class QVSNotificationsDelegate : public QVSUserChangedProtocol {
  public:
    virtual void didSelectPhotoFromNotifications(const QVSPhoto& photo) = 0;
};

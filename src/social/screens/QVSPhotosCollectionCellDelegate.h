#pragma once

#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"

// What a photo cell asks of the screen that shows it. The optional calls have empty bodies: a
// screen that does not answer them hears nothing.
class QVSPhotosCollectionCellDelegate {
  public:
    virtual ~QVSPhotosCollectionCellDelegate() = default;

    virtual void didSelectUser(const QVSUser& user) = 0;
    virtual void didSelectPhoto(const QVSPhoto& photo) = 0;
    virtual void didLikedPhoto(const QVSPhoto& photo) = 0;
    virtual void didUnlikedPhoto(const QVSPhoto& photo) = 0;
    virtual void didSelectCommentButton(const QVSPhoto& photo) = 0;
    virtual void didSelectLikers(const QVSPhoto& photo) = 0;
    virtual void didRemovePhoto(const QVSPhoto& photo) = 0;

    virtual void didSelectComments(const QVSPhoto& /*photo*/) {}
    virtual void didFollowUser(const QVSUser& /*user*/) {}
    virtual void cellTouched() {}
};

#pragma once

#include "social/core/QVSPhoto.h"
#include "social/core/QVSUserAction.h"

// A like of a photo; `user` is the liker.
class QVSLike : public QVSUserAction {
  public:
    static constexpr const char* kEntityName = "QVSLike";
    using QVSUserAction::QVSUserAction;

    QVSPhoto photo() const { return getRelated<QVSPhoto>("photo"); }
};

#pragma once

#include "platform/store/EntityMapping.h"

// The JSON mappings of the social entities; each call builds a new mapping.
//
// Records that the server tells apart only by their creation time (likes, follows,
// notifications) are identified together with their owner and user, so two in the same second
// stay two.
class QVSMappings {
  public:
    static store::EntityMapping userBaseMapping();
    static store::EntityMapping userInfoMapping();
    static store::EntityMapping currentUserInfoMapping();
    static store::EntityMapping userFollowersMapping();
    static store::EntityMapping userFollowingMapping();
    static store::EntityMapping userFacebookFriendingMapping();
    static store::EntityMapping userSearchMapping();
    static store::EntityMapping userNotificationsMapping();
    static store::RequestMapping userPostInfoMapping();

    static store::EntityMapping photoBaseMapping();
    static store::EntityMapping photoMapping();
    static store::EntityMapping photoLikesMapping();

    static store::EntityMapping imageMapping();
    static store::EntityMapping commentMapping();
    static store::EntityMapping likeMapping();
    static store::EntityMapping followingBaseMapping();
    static store::EntityMapping followingFollowingMapping();
    static store::EntityMapping followingFollowerMapping();
    static store::EntityMapping friendshipFacebookFriendingMapping();
    static store::EntityMapping friendshipSearchMapping();
    static store::EntityMapping notificationMapping();
    static store::EntityMapping feedMapping();
};

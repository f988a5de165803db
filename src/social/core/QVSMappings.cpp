/*
 * Describes how the server's JSON becomes records of the social store, and which user fields go
 * back in a request. Small base mappings give an entity its identity, and larger ones extend a
 * fresh copy by chaining more attributes, nested mappings and connections. Nested lists are built
 * by calling the other builders, so a photo pulls in its comments, likes and images, and through
 * them users. The builders call each other directly, so the calls must not form a circle: a
 * mapping that reached itself again would recurse without end.
 */
#include "social/core/QVSMappings.h"

using store::EntityMapping;

// The identity and the few fields that come with a user wherever one is nested. It nests nothing
// itself, which ends the chain of builder calls: notification, photo, comment, user.
EntityMapping QVSMappings::userBaseMapping() {
    return EntityMapping("QVSUser")
        .identifiedBy({"userId"})
        .attribute("id", "userId")
        .attribute("picture_url", "pictureUrl")
        .attribute("name");
}

// Dotted names are paths into the reply: {"object_counts": {"photo": 12}} gives photoCount 12.
EntityMapping QVSMappings::userInfoMapping() {
    return userBaseMapping()
        .attribute("follower_count", "followerCount")
        .attribute("following_count", "followingCount")
        .attribute("object_counts.photo", "photoCount")
        .attribute("is_follow", "isFollow")
        .attribute("gender")
        .attribute("location")
        .attribute("age")
        .attribute("birthday");
}

// No other mapping here reads the email, so a user met in a list or as an author does not get one
// from that reply.
EntityMapping QVSMappings::currentUserInfoMapping() {
    return userInfoMapping().attribute("email");
}

// Extends the user mapping because each nested follow takes the owner's userId from its parent.
// Without that identity the follow would lack part of its own.
EntityMapping QVSMappings::userFollowersMapping() {
    return userBaseMapping()
        .attribute("users.created_at", "followerIds")
        .nested("users", "followers", followingFollowerMapping());
}

// Mirror of the followers mapping: the same "users" list of the reply, but filled into "following"
// with the owner on the other side of each follow.
EntityMapping QVSMappings::userFollowingMapping() {
    return userBaseMapping()
        .attribute("users.created_at", "followingIds")
        .nested("users", "following", followingFollowingMapping());
}

// The path "users.facebook_id" gathers one id per listed entry, and the connection then matches
// those ids with the facebookId that identifies each friendship. Both sides must keep using the
// same attribute.
EntityMapping QVSMappings::userFacebookFriendingMapping() {
    return userBaseMapping()
        .attribute("users.facebook_id", "friendingIds")
        .nested("users", "friending", friendshipFacebookFriendingMapping())
        .connect("friending", "friendingIds", "facebookId");
}

EntityMapping QVSMappings::userSearchMapping() {
    // Search results have no identity: the previous result's records are deleted, or every
    // search would leave its records in the store, reachable from nothing.
    return userBaseMapping()
        .attribute("users.created_at", "friendingIds")
        .nested("users", "friending", friendshipSearchMapping(), true);
}

// The owner's userId becomes each notification's targetUserId, so this list has to hang under a
// user.
EntityMapping QVSMappings::userNotificationsMapping() {
    return userBaseMapping()
        .attribute("notifications.created_at", "notificationIds")
        .nested("notifications", "userNotifications", notificationMapping());
}

// The outgoing direction: these fields have the same name in the store and in the request. Fields
// that are read but not listed here, such as the age or the follower count, are not sent by this
// mapping.
store::RequestMapping QVSMappings::userPostInfoMapping() {
    return store::RequestMapping()
        .attribute("name")
        .attribute("gender")
        .attribute("location")
        .attribute("birthday");
}

// Only the identity, so that a reply about one part of a photo, such as its likes, can be tied to
// the photo's record without naming its other fields.
EntityMapping QVSMappings::photoBaseMapping() {
    return EntityMapping("QVSPhoto").identifiedBy({"photoId"}).attribute("id", "photoId");
}

// Ids are copied beside the nested objects, and the connections link the two: files with urls A
// and B put both urls into imageIds, and "images" is matched through each image's url. Likes have
// no connection, because likeIds holds creation times and a time alone does not identify a like.
EntityMapping QVSMappings::photoMapping() {
    return photoBaseMapping()
        .attribute("from_id", "fromId")
        .attribute("bundle_id", "bundleId")
        .attribute("created_at", "createdAt")
        .attribute("comment_count", "commentCount")
        .attribute("has_more_comments", "hasMoreComments")
        .attribute("like_count", "likeCount")
        .attribute("has_more_likes", "hasMoreLikes")
        .attribute("has_liked", "hasLiked")
        .attribute("lng", "lon")
        .attribute("lat")
        .attribute("user.id", "userId")
        .attribute("files.url", "imageIds")
        .attribute("likers.created_at", "likeIds")
        .attribute("comments.id", "commentIds")
        .nested("user", "user", userBaseMapping())
        .nested("comments", "comments", commentMapping())
        .nested("likers", "likes", likeMapping())
        .nested("files", "images", imageMapping())
        .connect("user", "userId")
        .connect("images", "imageIds", "url")
        .connect("comments", "commentIds", "commentId");
}

// The parent must be a photo mapping with photoId, since each like takes its photoId from there.
EntityMapping QVSMappings::photoLikesMapping() {
    return photoBaseMapping()
        .attribute("users.created_at", "likeIds")
        .nested("users", "likes", likeMapping());
}

// The url is the identity, so two replies that name the same url describe one image record, and
// the later one updates it.
EntityMapping QVSMappings::imageMapping() {
    return EntityMapping("QVSImage")
        .identifiedBy({"url"})
        .attribute("url")
        .attribute("type")
        .attribute("width")
        .attribute("height");
}

// The author appears twice on purpose: "user.id" is kept as a plain userId and the nested object
// becomes a user record. The connection ties the relation to that id.
EntityMapping QVSMappings::commentMapping() {
    return EntityMapping("QVSComment")
        .identifiedBy({"commentId"})
        .attribute("id", "commentId")
        .attribute("created_at", "createdAt")
        .attribute("text")
        .attribute("user.id", "userId")
        .nested("user", "user", userBaseMapping())
        .connect("user", "userId");
}

EntityMapping QVSMappings::likeMapping() {
    // The time alone would make two people's likes of the same second one record.
    return EntityMapping("QVSLike")
        .identifiedBy({"photoId", "userId", "createdAt"})
        .fromParent("photoId")
        .attribute("created_at", "createdAt")
        .attribute("is_follow", "isFollow")
        .attribute("user.id", "userId")
        .nested("user", "user", userBaseMapping())
        .connect("user", "userId");
}

// Not complete alone: userId and followedUserId are part of the identity but are not filled here.
// Each of the two mappings built on it takes one from the parent and the other from "user.id", in
// opposite roles.
EntityMapping QVSMappings::followingBaseMapping() {
    // The time alone would make two follows of the same second one record.
    return EntityMapping("QVSFollowing")
        .identifiedBy({"userId", "followedUserId", "createdAt"})
        .attribute("created_at", "createdAt")
        .attribute("is_follow", "isFollow");
}

EntityMapping QVSMappings::followingFollowingMapping() {
    // In a user's following list: the owner follows the listed user.
    return followingBaseMapping()
        .fromParent("userId")
        .attribute("user.id", "followedUserId")
        .nested("user", "followedUser", userBaseMapping())
        .connect("followedUser", "followedUserId", "userId");
}

EntityMapping QVSMappings::followingFollowerMapping() {
    // In a user's follower list: the listed user follows the owner.
    return followingBaseMapping()
        .fromParent("userId", "followedUserId")
        .attribute("user.id", "userId")
        .nested("user", "user", userBaseMapping())
        .connect("user", "userId");
}

// Identified by the Facebook id instead of the user id, and the listed user is linked separately
// through friendedUserId.
EntityMapping QVSMappings::friendshipFacebookFriendingMapping() {
    return EntityMapping("QVSFriendship")
        .identifiedBy({"facebookId"})
        .attribute("facebook_id", "facebookId")
        .attribute("is_follow", "isFollow")
        .attribute("user.id", "friendedUserId")
        .nested("user", "friendedUser", userBaseMapping())
        .connect("friendedUser", "friendedUserId", "userId");
}

// Has no identifiedBy, so a record cannot be matched with one from an earlier search. It therefore
// relies on the deletion that the search mapping asks for when it nests this one.
EntityMapping QVSMappings::friendshipSearchMapping() {
    return EntityMapping("QVSFriendship")
        .attribute("is_follow", "isFollow")
        .attribute("user.id", "friendedUserId")
        .nested("user", "friendedUser", userBaseMapping())
        .connect("friendedUser", "friendedUserId", "userId");
}

// The acting user and the told user are both user ids and must not be swapped: in the list of user
// 7, a like by user 9 gets targetUserId 7 from the parent and userId 9 from "user.id".
EntityMapping QVSMappings::notificationMapping() {
    // The time alone would make two notifications of the same second one record.
    return EntityMapping("QVSNotification")
        .identifiedBy({"targetUserId", "type", "userId", "createdAt"})
        .fromParent("userId", "targetUserId")
        .attribute("type")
        .attribute("created_at", "createdAt")
        .attribute("text")
        .attribute("user.id", "userId")
        .attribute("object.id", "photoId")
        .attribute("comment.id", "commentId")
        .nested("user", "user", userBaseMapping())
        .nested("object", "photo", photoMapping())
        .nested("comment", "comment", commentMapping())
        .connect("user", "userId")
        .connect("photo", "photoId")
        .connect("comment", "commentId");
}

// Nothing here reads feedId from the reply, although it is the identity. The page has to come from
// the object the request chooses to map onto.
EntityMapping QVSMappings::feedMapping() {
    return EntityMapping("QVSFeed")
        .identifiedBy({"feedId"})
        .attribute("has_more_objects", "hasMorePhotos")
        .attribute("objects.id", "photoIds")
        .nested("objects", "photos", photoMapping())
        .connect("photos", "photoIds", "photoId");
}

#pragma once

#include <string>

class QVFacebook;

// Facebook publishing of social likes and posts. Neither publishes anything: the photo screens
// call them after a like or an upload, and a host that wants the posts publishes them itself.
namespace QVFacebookSocial {

inline void publishLikeWithPhotoId(QVFacebook& /*facebook*/, const std::string& /*photoId*/,
                                   const std::string& /*username*/, bool /*force*/) {}
inline void publishPostWithImageId(QVFacebook& /*facebook*/, const std::string& /*imageId*/,
                                   const std::string& /*username*/, const std::string& /*message*/,
                                   bool /*force*/) {}

}  // namespace QVFacebookSocial

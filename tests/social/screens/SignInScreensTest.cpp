// The sign-in screens against the social servers peer.
#include <gtest/gtest.h>

#include "social/screens/QVSocialScreens.h"

namespace {

TEST(SocialScreens, Placeholder) {
    QVSocialScreens::registerMakers();
}

}  // namespace

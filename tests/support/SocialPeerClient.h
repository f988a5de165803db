#pragma once

// Points this process's social client at a running social servers peer: its CA, its three host
// names resolved to the loopback, and the CORVANA_*_HOST settings with the peer's port.
#include <cstdlib>

#include "platform/net/NetworkSettings.h"
#include "social/SocialPeer.h"

namespace testsupport {

inline void useSocialPeer(const peers::SocialPeer& peer) {
    using peers::SocialPeer;
    net::NetworkSettings::setCAFile(peer.caFile());
    for (const char* host : {SocialPeer::kSSOHost, SocialPeer::kSocialHost, SocialPeer::kAdsHost})
        net::NetworkSettings::addResolveOverride({host, peer.port(), "127.0.0.1"});
    ::setenv("CORVANA_SSO_HOST", peer.hostWithPort(SocialPeer::kSSOHost).c_str(), 1);
    ::setenv("CORVANA_SOCIAL_HOST", peer.hostWithPort(SocialPeer::kSocialHost).c_str(), 1);
    ::setenv("CORVANA_ADS_HOST", peer.hostWithPort(SocialPeer::kAdsHost).c_str(), 1);
}

}  // namespace testsupport

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/net/NetworkSettings.h"
#include "toolkit/TestCertificates.h"

namespace nettest {

// Real I/O against loopback peers: wait on the main loop, bounded in real time.
inline bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
}

// Lets the loop run a little so that a callback that should not come has its chance.
inline void settle(double seconds = 0.3) {
    base::RunLoop::main().runUntil([] { return false; }, seconds);
}

// One test authority per test process (its keys take a while to make), trusted by the network
// code through its settings; those start afresh with every test, so each call trusts it again.
inline std::shared_ptr<peers::TestCertificateAuthority> trustedAuthority() {
    static auto ca = peers::TestCertificateAuthority::create("Corvana Net Test CA");
    net::NetworkSettings::setCAFile(ca->caFile());
    return ca;
}

}  // namespace nettest

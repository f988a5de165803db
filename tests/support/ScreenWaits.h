#pragma once

#include <cstddef>
#include <functional>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/TestDriver.h"

namespace testsupport {

// Runs the main loop and moves the screens' clock half a second at a time until `done`, for at
// most 200 steps: for screens waiting on a loopback peer.
inline bool advanceUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        (void)base::RunLoop::main().runUntil(done, 0.1);
        ui::TestDriver::advance(0.5);
    }
    return done();
}

// Runs the loop and the clock until `count` (of a peer's requests) has stayed the same for ten
// steps and no reply is still on its way in: nothing more is coming.
inline void advanceUntilQuiet(const std::function<std::size_t()>& count) {
    std::size_t seen = count();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) {
            (void)base::RunLoop::main().runUntil([] { return false; }, 0.05);
            ui::TestDriver::advance(0.5);
            if (count() != seen) {
                seen = count();
                i = 0;
            }
        }
        // On a loaded machine a reply can take longer than the steps above. It is waited for in
        // real time only, so that a request a test holds at the peer times out no sooner.
        (void)base::RunLoop::main().runUntil(
            [] { return net::HttpClient::runningTaskCountOfAllClients() == 0; }, 2);
        if (count() == seen) return;
        seen = count();
    }
}

}  // namespace testsupport

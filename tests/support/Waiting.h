#pragma once

#include <functional>

#include "platform/base/RunLoop.h"

namespace testsupport {

// Runs the main loop until `done`, for at most `realSeconds`, and moves the manual clock by
// `step` every twentieth of a real second: for real transfers whose retries and deadlines wait
// on the clock.
inline bool runUntilMovingTheClock(const std::function<bool()>& done, double realSeconds = 10,
                                   double step = 0.25) {
    auto& loop = base::RunLoop::main();
    for (double spent = 0; spent < realSeconds; spent += 0.05) {
        if (loop.runUntil(done, 0.05)) return true;
        loop.advance(step);
    }
    return done();
}

}  // namespace testsupport

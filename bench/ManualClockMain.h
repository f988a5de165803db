#pragma once

// The main of a benchmark of screens: the run loop on a manual clock, so that animations and
// delayed calls cost no real time.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

int main(int argc, char** argv) {
    base::Clock::setCurrent(
        std::make_shared<base::ManualClock>(base::Time::fromSeconds(1768471200)));
    base::RunLoop::main();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once
// The main of a benchmark program that draws in real windows: its
// benchmarks run on a private X display of the given geometry, `report`
// prints what they measured, and the director their windows left is ended
// while the display is still there.
#include "testsupport/PrivateXServer.h"
#include "gx/GXDirector.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace windowbench {

inline int runOnPrivateDisplay(int argc, char** argv, const char* screen, const std::function<void()>& report = {})
{
    testsupport::PrivateXServer xserver(screen);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (report)
        report();
    benchmark::Shutdown();
    if (gx::GXDirector::hasSharedInstance()) {
        gx::GXDirector::sharedDirector()->end();
        gx::GXDirector::sharedDirector()->mainLoop();
    }
    return 0;
}

} // namespace windowbench

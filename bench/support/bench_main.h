#pragma once

#include <functional>

// The main of every benchmark program: an application object (offscreen, so window benchmarks
// run without a display), then the benchmarks named on the command line, then `after`.
int runBenchmarks(int argc, char** argv, const std::function<void()>& after = {});

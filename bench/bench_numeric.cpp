// Line arithmetic runs on every keystroke in the entry grid; rounding must stay cheap next to
// the plain library rounding it replaces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "data/numeric.h"

namespace {

std::vector<double> amounts() {
    std::vector<double> v;
    for (int i = 0; i < 4096; ++i)
        v.push_back(i * 0.37 + 0.005);
    return v;
}

void BM_LibraryRound(benchmark::State& state) {
    const auto v = amounts();
    for (auto _ : state)
        for (double x : v)
            benchmark::DoNotOptimize(std::nearbyint(x * 100.0) / 100.0);
}
BENCHMARK(BM_LibraryRound);

void BM_RoundTo(benchmark::State& state) {
    const auto v = amounts();
    for (auto _ : state)
        for (double x : v)
            benchmark::DoNotOptimize(RoundTo(x, 2));
}
BENCHMARK(BM_RoundTo);

} // namespace

BENCHMARK_MAIN();

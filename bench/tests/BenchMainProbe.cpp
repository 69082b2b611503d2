// Benchmarks that pass, report an error, or count mismatches, run by the
// tests of the shared benchmark main (bench/bench_main_test.cmake): one
// selected with --benchmark_filter, the exit status tells what the main made
// of it.
#include <benchmark/benchmark.h>

namespace {

void BM_Passes(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(state.iterations());
  }
  state.counters["mismatches"] = 0;
}
BENCHMARK(BM_Passes)->Iterations(1);

void BM_ReportsError(benchmark::State& state) {
  for (auto _ : state) {
    state.SkipWithError("the copy failed");
  }
}
BENCHMARK(BM_ReportsError)->Iterations(1);

void BM_CountsMismatches(benchmark::State& state) {
  for (auto _ : state) {
  }
  state.counters["mismatches"] = 2;
}
BENCHMARK(BM_CountsMismatches)->Iterations(1);

}  // namespace

// How a benchmark program runs: the full measurement, or the smoke run that
// CI makes of every benchmark to prove it still works (LMV_BENCH_SMOKE set
// to anything but "" or "0"). A smoke run takes each benchmark's smallest
// size and one round, and has no timing goal.
//
// A benchmark registers through these, so that one registration serves both:
//   BENCHMARK(BM_Copy)->ArgsProduct({lmv::bench::Sizes({64, 1024})})
//       ->Iterations(lmv::bench::Rounds(3));
//   BENCHMARK(BM_Frame)->MinTime(lmv::bench::MinSeconds(2.0));
//   const size_t kFileSize = lmv::bench::FullOrSmoke<size_t>(256 << 20, 4 << 20);
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace lmv::bench {

inline bool SmokeMode() {
  const char* value = std::getenv("LMV_BENCH_SMOKE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// The full run's value, or the smoke run's.
template <typename T>
T FullOrSmoke(T full, T smoke) {
  return SmokeMode() ? smoke : full;
}

// The sizes a benchmark runs at, smallest first: all of them, or in a smoke
// run the first alone.
inline std::vector<int64_t> Sizes(std::vector<int64_t> sizes) {
  if (SmokeMode() && sizes.size() > 1) {
    sizes.resize(1);
  }
  return sizes;
}

// A fixed number of iterations or rounds: one in a smoke run.
inline int64_t Rounds(int64_t full) { return FullOrSmoke<int64_t>(full, 1); }

// A benchmark's minimum measuring time: in a smoke run so short that one
// iteration of any real work is enough.
inline double MinSeconds(double full) { return FullOrSmoke(full, 1e-6); }

}  // namespace lmv::bench

// How a benchmark program runs: the full measurement, or the smoke run that
// CI makes of every benchmark to prove it still works (LMV_BENCH_SMOKE set
// to anything but "" or "0"). A smoke run takes each benchmark's smallest
// size and one round, and has no timing goal.
#pragma once

#include <cstdlib>
#include <string_view>

namespace lmv::bench {

inline bool SmokeMode() {
  const char* value = std::getenv("LMV_BENCH_SMOKE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace lmv::bench

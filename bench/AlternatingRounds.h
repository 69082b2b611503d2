// Runs the project's work and the reference programs' in turn, round after
// round (A, B, C, A, B, C, ...), in one process, so that a change in the
// machine's load in the course of a run falls on every contender alike. Each
// contender's figure is the median of its rounds; ratios are taken between
// medians. Before each timed work the disk is settled (sync, untimed): what
// the work before wrote must not be written back, or waited for, in the
// time of the next.
//
//   lmv::bench::AlternatingRounds rounds;
//   rounds.Add("copy", [&] { return CopyOnce(); });
//   rounds.Add("dd", [&] { return std::system(dd.c_str()) == 0; });
//   if (rounds.Run(state, lmv::bench::Rounds(5))) {
//     state.counters["speed_vs_dd"] = rounds.Median("dd") / rounds.Median("copy");
//     rounds.Report(state, "BM_DeviceCopy");
//   }
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMode.h"
#include "bench/Median.h"

namespace lmv::bench {

class AlternatingRounds {
public:
  // One contender's work, done once; false when it failed.
  using Work = std::function<bool()>;

  // `prepare`, when given, runs untimed before each of the contender's rounds.
  void Add(std::string name, Work work, Work prepare = {}) {
    contenders_.push_back({std::move(name), std::move(work), std::move(prepare), {}});
  }

  // Runs the rounds, timing each contender's work; a failure ends the run
  // with SkipWithError naming the contender, and gives false.
  bool Run(benchmark::State& state, int64_t rounds) {
    for (int64_t round = 0; round < rounds; ++round) {
      for (Contender& contender : contenders_) {
        if (contender.prepare && !contender.prepare()) {
          failure_ = contender.name + " could not be prepared";
          state.SkipWithError(failure_.c_str());
          return false;
        }
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        const bool done = contender.work();
        contender.seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!done) {
          failure_ = contender.name + " failed";
          state.SkipWithError(failure_.c_str());
          return false;
        }
      }
    }
    return true;
  }

  // The median of a contender's rounds, in seconds.
  double Median(const std::string& name) const { return lmv::bench::Median(Find(name).seconds); }

  // Sets a counter "<name>_ms" to each contender's median and prints every
  // round's time to stderr under `label`.
  void Report(benchmark::State& state, const std::string& label) const {
    for (const Contender& contender : contenders_) {
      state.counters[contender.name + "_ms"] = 1000.0 * Median(contender.name);
      std::fprintf(stderr, "%s %s ms:", label.c_str(), contender.name.c_str());
      for (const double seconds : contender.seconds) {
        std::fprintf(stderr, " %.1f", 1000.0 * seconds);
      }
      std::fprintf(stderr, " (median %.1f)\n", 1000.0 * Median(contender.name));
    }
  }

private:
  struct Contender {
    std::string name;
    Work work;
    Work prepare;
    std::vector<double> seconds;
  };

  const Contender& Find(const std::string& name) const {
    return *std::find_if(contenders_.begin(), contenders_.end(),
                         [&](const Contender& contender) { return contender.name == name; });
  }

  std::vector<Contender> contenders_;
  std::string failure_;  // SkipWithError keeps the pointer it is given
};

} // namespace lmv::bench

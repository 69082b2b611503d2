// The main of every benchmark program. Google Benchmark's own exit status
// ignores a benchmark that reported an error, so this one watches the runs:
// it exits non-zero when a run reported an error (SkipWithError), when a run
// counted a mismatch against its reference (a "mismatches" counter above
// zero), or when no benchmark ran at all. The output is the library's own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Hands every report to the display the flags chose, and keeps the failures.
class FailureWatch : public benchmark::BenchmarkReporter {
 public:
  explicit FailureWatch(benchmark::BenchmarkReporter* display) : display_(display) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failures_.push_back(run.benchmark_name() + ": " + run.error_message);
      }
      const auto mismatches = run.counters.find("mismatches");
      if (mismatches != run.counters.end() && mismatches->second.value > 0) {
        failures_.push_back(run.benchmark_name() + ": " + std::to_string(static_cast<long long>(mismatches->second.value)) +
                            " mismatches against the reference");
      }
    }
    display_->ReportRuns(runs);
  }

  void Finalize() override { display_->Finalize(); }

  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  benchmark::BenchmarkReporter* display_;
  std::vector<std::string> failures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  FailureWatch watch(benchmark::CreateDefaultDisplayReporter());
  const size_t ran = benchmark::RunSpecifiedBenchmarks(&watch);
  benchmark::Shutdown();
  for (const std::string& failure : watch.Failures()) {
    std::fprintf(stderr, "FAILED %s\n", failure.c_str());
  }
  if (ran == 0) {
    std::fprintf(stderr, "FAILED: no benchmark ran\n");
  }
  return watch.Failures().empty() && ran > 0 ? 0 : 1;
}

// Cost of a log call: one line to a file sink, and a call whose module is off.
#include <string>

#include <benchmark/benchmark.h>

#include "ostrellib/debug/LogSink.h"
#include "tests/support/TempFolder.h"

namespace {

LMV_DEFINE_LOG_MODULE(g_logBenchOn, "BenchOn");
LMV_DEFINE_LOG_MODULE(g_logBenchOff, "BenchOff");

void BM_LogLineToFileSink(benchmark::State& state) {
  const lmv::testing::TempFolder folder;
  const std::string path = folder / "bench.log";
  auto* sink = new ostrellib::debug::FileSink(path.c_str());
  // The name has to match the string g_logBenchOn is defined with; this file attaches no sink for
  // BenchOff.
  ostrellib::debug::AttachSink("BenchOn", ostrellib::debug::kInfo, sink);
  int i = 0;
  for (auto _ : state) {
    LMV_LOG(g_logBenchOn, ostrellib::debug::kInfo, "Downloaded %s: %d bytes", "maps/europe.fpak", ++i);
  }
  // Deleted after the timed loop and while `folder`, which holds the log file, still exists:
  // `folder` is destroyed on return.
  delete sink;
}
BENCHMARK(BM_LogLineToFileSink);

void BM_LogCallModuleDisabled(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    LMV_LOG(g_logBenchOff, ostrellib::debug::kInfo, "Downloaded %s: %d bytes", "maps/europe.fpak", ++i);
    // Makes i count as used, so the compiler cannot drop its updates when the call writes nothing.
    benchmark::DoNotOptimize(i);
  }
}
BENCHMARK(BM_LogCallModuleDisabled);

} // namespace

// Cost of a log call: one line to a file sink, and a call whose module is off.
#include <cstdio>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "ostrellib/debug/LogSink.h"

namespace {

LMV_DEFINE_LOG_MODULE(g_logBenchOn, "BenchOn");
LMV_DEFINE_LOG_MODULE(g_logBenchOff, "BenchOff");

void BM_LogLineToFileSink(benchmark::State& state) {
  char path[] = "/tmp/lmv_log_bench_XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  auto* sink = new ostrellib::debug::FileSink(path);
  ostrellib::debug::AttachSink("BenchOn", ostrellib::debug::kInfo, sink);
  int i = 0;
  for (auto _ : state) {
    LMV_LOG(g_logBenchOn, ostrellib::debug::kInfo, "Downloaded %s: %d bytes", "maps/europe.fpak", ++i);
  }
  delete sink;
  std::remove(path);
}
BENCHMARK(BM_LogLineToFileSink);

void BM_LogCallModuleDisabled(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    LMV_LOG(g_logBenchOff, ostrellib::debug::kInfo, "Downloaded %s: %d bytes", "maps/europe.fpak", ++i);
    benchmark::DoNotOptimize(i);
  }
}
BENCHMARK(BM_LogCallModuleDisabled);

} // namespace

BENCHMARK_MAIN();

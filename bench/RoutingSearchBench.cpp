// Route searches on generated grid networks (one map, profile 0, the
// overlay built for that profile): per size, 1,000 random pairs of directed
// segments searched by the bidirectional search over the overlay; the
// median and 99th percentile of settled, relaxed and stalled vertices and of
// the query time, and the reference Dijkstra's settled count and time on the
// same pairs with the ratios. The network and overlay building is timed
// apart and not part of the figures. LMV_ROUTING_BENCH_MAX_LOG (default 20)
// caps the largest size, LMV_ROUTING_BENCH_MIN_LOG (default 14) the smallest;
// LMV_ROUTING_BENCH_REFERENCE_PAIRS (default 1,000) the pairs the reference
// runs; LMV_ROUTING_BENCH_DENSE (default 2,500) where the contraction stops
// and leaves the rest as the core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/routing/BidirectionalAStar.h"
#include "ostrellib/routing/OverlayGraph.h"
#include "ostrellib/routing/tests/RoutingTestMaps.h"
#include "ostrellib/system/AmemoryManager.h"
#include "tests/maps/RoadNetwork.h"

using namespace ostrellib::routing;

namespace {

constexpr uint32_t kQueries = 1000;

void InstallBenchMemory() {
  if (ostrellib::files::SharedBlockCache::Instance() == nullptr) {
    auto memory = std::make_unique<ostrellib::system::AmemoryManager>(2000u << 20);
    auto cache = std::make_unique<ostrellib::files::SharedBlockCache>(512u << 20);
    memory->SetBlockCache(cache.get());
    ostrellib::files::SharedBlockCache::InstallInstance(std::move(cache));
    ostrellib::system::AmemoryManager::InstallInstance(std::move(memory));
  }
}

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

template <typename T>
T Percentile(std::vector<T> values, double q) {
  if (values.empty()) {
    return T{};
  }
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())));
  return values[index];
}

void BM_RouteSearch(benchmark::State& state) {
  const uint32_t log2 = static_cast<uint32_t>(state.range(0));
  if (log2 > EnvNumber("LMV_ROUTING_BENCH_MAX_LOG", 20) || log2 < EnvNumber("LMV_ROUTING_BENCH_MIN_LOG", 14)) {
    state.SkipWithError("size outside LMV_ROUTING_BENCH_MIN_LOG..LMV_ROUTING_BENCH_MAX_LOG");
    for (auto _ : state) {
    }
    return;
  }
  InstallBenchMemory();
  for (auto _ : state) {
    road_network::NetworkOptions options;
    options.seed = 42;
    options.directedSegments = 1u << log2;
    road_network::OverlayOptions overlay;
    overlay.profileMask = 0x01;
    overlay.denseProduct = EnvNumber("LMV_ROUTING_BENCH_DENSE", 2500);
    const auto buildStart = std::chrono::steady_clock::now();
    routing_test::OpenNetwork maps(road_network::Network::Generate(options), "bench_" + std::to_string(log2), true,
                                   overlay);
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
    if (!maps.IsOpen()) {
      state.SkipWithError("maps not open");
      return;
    }
    const road_network::Network& network = maps.Network();
    OverlayGraph graph;
    graph.SetProfile(0);
    BidirectionalAStar search(graph);
    road_network::ReferenceDijkstra reference(network, 0);
    const uint32_t referencePairs = std::min(kQueries, EnvNumber("LMV_ROUTING_BENCH_REFERENCE_PAIRS", kQueries));
    std::mt19937 random(log2);
    std::vector<uint64_t> settled, relaxed, stalled, referenceSettled;
    std::vector<double> micros, referenceMicros;
    uint32_t mismatches = 0;
    for (uint32_t i = 0; i < kQueries; ++i) {
      const uint32_t source = random() % network.DirectedCount();
      const uint32_t target = random() % network.DirectedCount();
      const auto start = std::chrono::steady_clock::now();
      search.Reset();
      graph.ResetCurrentVertex();
      search.Seed(0, maps.Key(source, true), 0);
      search.Seed(1, maps.Key(target, true), 0);
      search.Run();
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      settled.push_back(search.SettledCount());
      relaxed.push_back(search.RelaxedCount());
      stalled.push_back(search.StalledCount());
      if (i < referencePairs) {
        const uint64_t before = reference.SettledCount();
        const auto referenceStart = std::chrono::steady_clock::now();
        const uint32_t expected = reference.Distance(source, target);
        referenceMicros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - referenceStart).count());
        referenceSettled.push_back(reference.SettledCount() - before);
        if (expected < 0x1000000u && expected != search.Best()) {
          ++mismatches;
        }
      }
    }
    const double settledMedian = static_cast<double>(Percentile(settled, 0.5));
    const double referenceSettledMedian = static_cast<double>(Percentile(referenceSettled, 0.5));
    const double timeMedian = Percentile(micros, 0.5);
    const double referenceTimeMedian = Percentile(referenceMicros, 0.5);
    state.counters["build_s"] = buildSeconds;
    state.counters["settled_p50"] = settledMedian;
    state.counters["settled_p99"] = static_cast<double>(Percentile(settled, 0.99));
    state.counters["relaxed_p50"] = static_cast<double>(Percentile(relaxed, 0.5));
    state.counters["relaxed_p99"] = static_cast<double>(Percentile(relaxed, 0.99));
    state.counters["stalled_p50"] = static_cast<double>(Percentile(stalled, 0.5));
    state.counters["stalled_p99"] = static_cast<double>(Percentile(stalled, 0.99));
    state.counters["query_us_p50"] = timeMedian;
    state.counters["query_us_p99"] = Percentile(micros, 0.99);
    state.counters["ref_settled_p50"] = referenceSettledMedian;
    state.counters["ref_us_p50"] = referenceTimeMedian;
    state.counters["settled_ratio"] = referenceSettledMedian / std::max(1.0, settledMedian);
    state.counters["time_ratio"] = referenceTimeMedian / std::max(1e-3, timeMedian);
    state.counters["mismatches"] = mismatches;
    std::printf("2^%u: build %.1f s; settled p50 %.0f p99 %llu; relaxed p50 %llu p99 %llu; stalled p50 %llu p99 "
                "%llu; query p50 %.0f us p99 %.0f us; reference (%u pairs) settled p50 %.0f, p50 %.0f us; ratios "
                "settled %.1f, time %.1f; mismatches %u\n",
                log2, buildSeconds, settledMedian, (unsigned long long)Percentile(settled, 0.99),
                (unsigned long long)Percentile(relaxed, 0.5), (unsigned long long)Percentile(relaxed, 0.99),
                (unsigned long long)Percentile(stalled, 0.5), (unsigned long long)Percentile(stalled, 0.99),
                timeMedian, Percentile(micros, 0.99), referencePairs, referenceSettledMedian, referenceTimeMedian,
                referenceSettledMedian / std::max(1.0, settledMedian), referenceTimeMedian / std::max(1e-3, timeMedian),
                mismatches);
    std::fflush(stdout);
  }
}

BENCHMARK(BM_RouteSearch)->DenseRange(14, 20, 2)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();

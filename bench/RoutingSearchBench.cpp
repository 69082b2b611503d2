// Route searches on generated grid networks (one map, profile 0, the
// overlay built for that profile): per size, 1,000 random pairs of directed
// segments searched by the bidirectional search over the overlay; the
// median and 99th percentile of settled, relaxed and stalled vertices and of
// the query time, and the reference Dijkstra's settled count and time on the
// same pairs with the ratios. The network and overlay building is timed
// apart and not part of the figures. LMV_ROUTING_BENCH_MAX_LOG (default 20)
// caps the largest size, LMV_ROUTING_BENCH_MIN_LOG (default 14) the smallest;
// LMV_ROUTING_BENCH_REFERENCE_PAIRS (default 1,000) the pairs the reference
// runs; LMV_ROUTING_BENCH_DENSE (default: never) where the contraction
// stops and leaves the rest as the core; LMV_ROUTING_BENCH_WITNESS (default
// 1,000) and LMV_ROUTING_BENCH_ESTIMATE (default 50) the vertices a witness
// search settles when a vertex is contracted and when its priority is
// estimated; LMV_ROUTING_BENCH_THREADS the threads the overlay writer runs
// its witness searches on (default: from 2^17 directed segments the
// machine's, up to 8, else one; the overlay is the same on any number). A
// graph decodes each vertex record once
// and keeps it for later routes: LMV_ROUTING_BENCH_WARMUP (default 10,000)
// other random pairs run first on the fresh graph, their median time shown
// apart ("first": a graph still decoding), so that the figures are those of
// a graph in use, whose searches find their vertices decoded. The
// 1,000 measured searches run one after another; the reference then runs on
// the pairs, each followed by the same search timed again ("after each
// reference": the search with caches that the reference has filled).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchMode.h"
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
    overlay.denseProduct = EnvNumber("LMV_ROUTING_BENCH_DENSE", 0xFFFFFFFFu);
    overlay.witnessSettleLimit = EnvNumber("LMV_ROUTING_BENCH_WITNESS", 1000);
    overlay.estimateSettleLimit = EnvNumber("LMV_ROUTING_BENCH_ESTIMATE", overlay.estimateSettleLimit);
    overlay.threads = EnvNumber("LMV_ROUTING_BENCH_THREADS", 0);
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
    auto query = [&](uint32_t source, uint32_t target) {
      search.Reset();
      graph.ResetCurrentVertex();
      search.Seed(0, maps.Key(source, true), 0);
      search.Seed(1, maps.Key(target, true), 0);
      search.Run();
    };
    std::mt19937 warmupRandom(log2 + 1000);
    std::vector<double> firstMicros;
    for (uint32_t i = 0; i < EnvNumber("LMV_ROUTING_BENCH_WARMUP", 10000); ++i) {
      const uint32_t source = warmupRandom() % network.DirectedCount();
      const uint32_t target = warmupRandom() % network.DirectedCount();
      const auto start = std::chrono::steady_clock::now();
      query(source, target);
      firstMicros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::mt19937 random(log2);
    std::vector<uint64_t> settled, relaxed, stalled, referenceSettled;
    std::vector<double> micros, referenceMicros;
    uint32_t mismatches = 0;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t i = 0; i < kQueries; ++i) {
      const uint32_t source = random() % network.DirectedCount();
      const uint32_t target = random() % network.DirectedCount();
      pairs.emplace_back(source, target);
    }
    // The searches one after another, as a router answers them; on a busy
    // machine LMV_ROUTING_BENCH_ROUNDS (default 1) repeats them, each round's
    // median shown, and the figures are those of the median round.
    const uint32_t rounds = std::max(1u, EnvNumber("LMV_ROUTING_BENCH_ROUNDS", 1));
    std::vector<std::pair<double, std::vector<double>>> roundMicros;
    for (uint32_t round = 0; round < rounds; ++round) {
      std::vector<double> times;
      for (const auto& [source, target] : pairs) {
        const auto start = std::chrono::steady_clock::now();
        query(source, target);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (round == 0) {
          settled.push_back(search.SettledCount());
          relaxed.push_back(search.RelaxedCount());
          stalled.push_back(search.StalledCount());
        }
      }
      roundMicros.emplace_back(Percentile(times, 0.5), std::move(times));
      if (rounds > 1) {
        std::printf("2^%u round %u: query p50 %.0f us\n", log2, round + 1, roundMicros.back().first);
      }
    }
    std::sort(roundMicros.begin(), roundMicros.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    micros = std::move(roundMicros[roundMicros.size() / 2].second);
    // Each search again, right after the reference Dijkstra of its pair has
    // filled the processor's caches with its own data.
    std::vector<double> interleavedMicros;
    for (uint32_t i = 0; i < referencePairs; ++i) {
      const auto [source, target] = pairs[i];
      const uint64_t before = reference.SettledCount();
      const auto referenceStart = std::chrono::steady_clock::now();
      const uint32_t expected = reference.Distance(source, target);
      referenceMicros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - referenceStart).count());
      referenceSettled.push_back(reference.SettledCount() - before);
      const auto start = std::chrono::steady_clock::now();
      query(source, target);
      interleavedMicros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      if (expected < 0x1000000u && expected != search.Best()) {
        ++mismatches;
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
    state.counters["first_us_p50"] = Percentile(firstMicros, 0.5);
    state.counters["interleaved_us_p50"] = Percentile(interleavedMicros, 0.5);
    state.counters["ref_settled_p50"] = referenceSettledMedian;
    state.counters["ref_us_p50"] = referenceTimeMedian;
    state.counters["settled_ratio"] = referenceSettledMedian / std::max(1.0, settledMedian);
    state.counters["time_ratio"] = referenceTimeMedian / std::max(1e-3, timeMedian);
    state.counters["mismatches"] = mismatches;
    std::printf("2^%u: build %.1f s; settled p50 %.0f p99 %llu; relaxed p50 %llu p99 %llu; stalled p50 %llu p99 "
                "%llu; query p50 %.0f us p99 %.0f us (first %zu pairs p50 %.0f us, after each reference p50 %.0f us); reference (%u pairs) settled p50 %.0f, p50 %.0f us; ratios "
                "settled %.1f, time %.1f; mismatches %u\n",
                log2, buildSeconds, settledMedian, (unsigned long long)Percentile(settled, 0.99),
                (unsigned long long)Percentile(relaxed, 0.5), (unsigned long long)Percentile(relaxed, 0.99),
                (unsigned long long)Percentile(stalled, 0.5), (unsigned long long)Percentile(stalled, 0.99),
                timeMedian, Percentile(micros, 0.99), firstMicros.size(), Percentile(firstMicros, 0.5),
                Percentile(interleavedMicros, 0.5), referencePairs, referenceSettledMedian, referenceTimeMedian,
                referenceSettledMedian / std::max(1.0, settledMedian), referenceTimeMedian / std::max(1e-3, timeMedian),
                mismatches);
    std::fflush(stdout);
  }
}

// The sizes LMV_ROUTING_BENCH_MIN_LOG..LMV_ROUTING_BENCH_MAX_LOG let run
// (the smallest of them in a smoke run), so that a size left out is not
// reported as an error; none at all is.
std::vector<int64_t> LogSizes() {
  std::vector<int64_t> sizes;
  for (uint32_t log2 = 14; log2 <= 20; log2 += 2) {
    if (log2 >= EnvNumber("LMV_ROUTING_BENCH_MIN_LOG", 14) && log2 <= EnvNumber("LMV_ROUTING_BENCH_MAX_LOG", 20)) {
      sizes.push_back(log2);
    }
  }
  return sizes.empty() ? std::vector<int64_t>{14} : lmv::bench::Sizes(sizes);
}

BENCHMARK(BM_RouteSearch)->ArgsProduct({LogSizes()})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// Whole route calculations per network size: two random points snapped to
// the roads, the bidirectional search over the overlay (profile 0), the
// route unpacked and its event delivered; beside the reference Dijkstra of
// the generated network between the first candidates' segments of the same
// pairs. Networks of 2^12 to 2^16 directed segments, one map; generation,
// the overlay and the map files are made once, untimed.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

#include "bench/BenchMode.h"
#include "ostrellib/address/MapArchive.h"
#include "ostrellib/address/MapSet.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/files/SharedBlockCache.h"
#include "ostrellib/position/Location.h"
#include "ostrellib/routing/RouteCalculator.h"
#include "ostrellib/system/AmemoryManager.h"
#include "tests/maps/RoadNetwork.h"

using namespace ostrellib::routing;
using ostrellib::position::Location;

namespace {

// The timed loops take the pairs in turn and start again at the first when they run out.
constexpr int kPairs = 256;

// Does nothing once a block cache is installed, so each network can call it. The manager is given
// the raw cache pointer before ownership moves on; moving the unique_ptr leaves the cache at the
// same address.
void InstallBenchMemory() {
  if (ostrellib::files::SharedBlockCache::Instance() == nullptr) {
    auto memory = std::make_unique<ostrellib::system::AmemoryManager>(1024u << 20);
    auto cache = std::make_unique<ostrellib::files::SharedBlockCache>(512u << 20);
    memory->SetBlockCache(cache.get());
    ostrellib::files::SharedBlockCache::InstallInstance(std::move(cache));
    ostrellib::system::AmemoryManager::InstallInstance(std::move(memory));
  }
}

struct BenchNetwork {
  explicit BenchNetwork(uint32_t directed) {
    // Must come before the archive is made, since archives take the process-wide memory and cache
    // at that moment.
    InstallBenchMemory();
    road_network::NetworkOptions options;
    options.seed = 5;
    options.directedSegments = directed;
    network = road_network::Network::Generate(options);
    road_network::OverlayOptions overlay;
    overlay.profileMask = 1;  // profile 0 only
    // The size in the name keeps the map files of different networks apart.
    const auto written =
        road_network::WriteMaps(network, "route_bench_" + std::to_string(directed), true, overlay);
    map = std::make_unique<MapArchive>();
    map->Open(written.paths[0].c_str());
    // Each bound starts at the opposite extreme, so the first junction sets all four.
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (const auto& j : network.junctions) {
      x0 = std::min(x0, j.x), x1 = std::max(x1, j.x), y0 = std::min(y0, j.y), y1 = std::max(y1, j.y);
    }
    std::mt19937 random(directed);
    for (int i = 0; i < kPairs; ++i) {
      auto point = [&] {
        // The + 1 lets points fall on the far edge too: bounds 10 and 14 give a modulus of 5 and
        // results from 10 to 14.
        return GeoPoint{x0 + static_cast<int32_t>(random() % static_cast<uint32_t>(x1 - x0 + 1)),
                        static_cast<uint32_t>(y0 + static_cast<int32_t>(random() % static_cast<uint32_t>(y1 - y0 + 1)))};
      };
      pairs.emplace_back(point(), point());
    }
  }

  road_network::Network network;
  std::unique_ptr<MapArchive> map;
  std::vector<std::pair<GeoPoint, GeoPoint>> pairs;
};

// Builds a network on first request and keeps it until the program ends, so both benchmarks of a
// size work on the same roads and pairs.
BenchNetwork& NetworkOfSize(uint32_t directed) {
  static std::map<uint32_t, std::unique_ptr<BenchNetwork>> networks;
  auto& slot = networks[directed];
  if (slot == nullptr) {
    slot = std::make_unique<BenchNetwork>(directed);
  }
  return *slot;
}

// Counts the delivered routes and their segments. An event with a null route adds nothing to
// either count.
struct RouteListener : ostrellib::core::ListenerBase {
  void OnRoute(ostrellib::journey::RouteEvent* event) {
    segments += event->route != nullptr ? event->route->size() : 0;
    found += event->route != nullptr ? 1 : 0;
    // The listener disposes of the route, so its size has to be read first; deleting a null route
    // does nothing.
    delete event->route;
  }
  uint64_t segments = 0;
  uint64_t found = 0;
};

void BM_WholeCalculation(benchmark::State& state) {
  BenchNetwork& bench = NetworkOfSize(static_cast<uint32_t>(state.range(0)));
  MapSet maps;
  maps.Add(bench.map.get());
  SetMapSet(&maps);
  // The graph outlives the single calculations, so later ones run on a graph that earlier ones
  // have already used.
  OverlayGraph graph;
  ostrellib::core::Notifier notifier;
  RouteListener listener;
  notifier.AddListener(&listener, &RouteListener::OnRoute);
  uint64_t settled = 0, calculations = 0;
  size_t pair = 0;
  for (auto _ : state) {
    const auto& [from, to] = bench.pairs[pair++ % bench.pairs.size()];
    // Each iteration makes a new calculator and new locations inside the timed loop, so their
    // construction is part of the figure.
    RouteCalculator calculator(graph, &notifier, std::make_unique<Location>(from, 0), std::make_unique<Location>(to, 0));
    RunRouteCalculation(calculator);
    settled += calculator.Search().SettledCount();
    ++calculations;
  }
  // Totals are divided by the number of calculations, so this and the next counter are means per
  // calculation, with those that found no route included.
  state.counters["settled"] = benchmark::Counter(static_cast<double>(settled) / calculations);
  state.counters["segments"] = benchmark::Counter(static_cast<double>(listener.segments) / calculations);
  state.counters["found%"] = benchmark::Counter(100.0 * listener.found / calculations);
  // The map set is a local object, so the shared pointer to it is cleared before it goes out of
  // scope.
  SetMapSet(nullptr);
}

void BM_ReferenceDijkstra(benchmark::State& state) {
  BenchNetwork& bench = NetworkOfSize(static_cast<uint32_t>(state.range(0)));
  MapSet maps;
  maps.Add(bench.map.get());
  SetMapSet(&maps);
  // The same pairs, from the first start candidate's segment to the first
  // destination candidate's (snapped once, untimed).
  std::vector<std::pair<uint32_t, uint32_t>> directed;
  for (const auto& [from, to] : bench.pairs) {
    Location start(from, 0), destination(to, 0);
    // A pair with an end that finds no candidate is left out, so this list can be shorter than the
    // network's pairs and its positions need not match theirs.
    if (!start.EnsureCandidates() || !destination.EnsureCandidates()) continue;
    const auto& segments = bench.network.maps[0].segments;
    // Segment ids count from 1 while the table counts from 0, and each entry is doubled to a
    // directed number: id 1 reads entry 0, and an entry of 7 gives 14.
    directed.emplace_back(2 * segments.at(start.GetCandidate(0).segmentId - 1),
                          2 * segments.at(destination.GetCandidate(0).segmentId - 1));
  }
  SetMapSet(nullptr);
  road_network::ReferenceDijkstra reference(bench.network, 0);
  size_t pair = 0;
  // SettledCount is a running total, so its starting value is kept and subtracted before the mean
  // is taken.
  uint64_t before = reference.SettledCount(), runs = 0;
  for (auto _ : state) {
    const auto& [s, t] = directed[pair++ % directed.size()];
    // Keeps the compiler from dropping a search whose result is not otherwise used.
    benchmark::DoNotOptimize(reference.Distance(s, t));
    ++runs;
  }
  state.counters["settled"] = benchmark::Counter(static_cast<double>(reference.SettledCount() - before) / runs);
}

BENCHMARK(BM_WholeCalculation)->ArgsProduct({lmv::bench::Sizes({1 << 12, 1 << 14, 1 << 16})})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceDijkstra)->ArgsProduct({lmv::bench::Sizes({1 << 12, 1 << 14, 1 << 16})})->Unit(benchmark::kMicrosecond);

} // namespace

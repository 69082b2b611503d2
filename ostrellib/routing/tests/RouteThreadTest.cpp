// Two route calculators on two threads over one map set (two maps sharing a
// border): each has its own graph, and both search at the same time. Every
// route costs what the same calculation costs alone on this thread.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "ostrellib/routing/RouteCalculator.h"
#include "ostrellib/routing/tests/RouteFixtures.h"
#include "ostrellib/routing/tests/RoutingTestMaps.h"

using namespace ostrellib::routing;
using ostrellib::position::Location;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRoutes = 24;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature, so this test is nested: a compiler without
// __has_feature could not parse the call in the #elif itself. The smaller count keeps slow
// sanitizer runs short, as every pair is calculated twice.
constexpr int kRoutes = 24;
#else
constexpr int kRoutes = 150;
#endif
#else
constexpr int kRoutes = 150;
#endif

struct Pair {
  GeoPoint from;
  GeoPoint to;
};

// Runs every pair with a calculator of its own over `graph`; the bests.
std::vector<uint32_t> Calculate(OverlayGraph& graph, const std::vector<Pair>& pairs) {
  // Notifier and sink belong to one call, so two threads in Calculate share neither.
  ostrellib::core::Notifier notifier;
  route_fixture::RouteEventSink sink(notifier);
  std::vector<uint32_t> bests;
  for (const Pair& pair : pairs) {
    RouteCalculator calculator(graph, &notifier, std::make_unique<Location>(pair.from, 0),
                               std::make_unique<Location>(pair.to, 0));
    RunRouteCalculation(calculator);
    // A pair without a route adds its kUnreachable too, which keeps bests[i] in step with
    // pairs[i].
    bests.push_back(calculator.Search().Best());
    sink.Events();  // takes the routes
  }
  return bests;
}

TEST(RouteThreads, TwoCalculatorsOnTwoThreadsOverOneMapSet) {
  road_network::NetworkOptions options;
  options.seed = 23;
  options.directedSegments = 1024;
  options.twoMaps = true;
  road_network::OverlayOptions overlay;
  overlay.profileMask = 1;
  routing_test::OpenNetwork maps(road_network::Network::Generate(options), "route_threads", true, overlay);
  ASSERT_TRUE(maps.IsOpen());
  // The limits start inverted, so the first junction sets all four.
  int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (const auto& j : maps.Network().junctions) {
    x0 = std::min(x0, j.x), x1 = std::max(x1, j.x), y0 = std::min(y0, j.y), y1 = std::max(y1, j.y);
  }
  std::mt19937 random(23);
  auto point = [&] {
    // The + 1 makes the upper limit reachable: x0 = 100 and x1 = 109 give a remainder of 0 to 9,
    // so x runs from 100 to 109.
    return GeoPoint{x0 + static_cast<int32_t>(random() % static_cast<uint32_t>(x1 - x0 + 1)),
                    static_cast<uint32_t>(y0 + static_cast<int32_t>(random() % static_cast<uint32_t>(y1 - y0 + 1)))};
  };
  std::vector<Pair> first, second;
  for (int i = 0; i < kRoutes; ++i) {
    first.push_back(Pair{point(), point()});
    second.push_back(Pair{point(), point()});
  }
  std::vector<uint32_t> expectedFirst, expectedSecond;
  {
    // The expected costs are complete before the second thread starts. The parallel runs below
    // build new graphs, so they cannot profit from what this one has loaded.
    OverlayGraph graph;
    expectedFirst = Calculate(graph, first);
    expectedSecond = Calculate(graph, second);
  }

  std::vector<uint32_t> bestsFirst, bestsSecond;
  // This thread writes only bestsSecond and the main thread only bestsFirst, so the results need
  // no lock.
  std::thread other([&] {
    OverlayGraph graph;
    bestsSecond = Calculate(graph, second);
  });
  {
    OverlayGraph graph;
    bestsFirst = Calculate(graph, first);
  }
  // The join must come before bestsSecond is read.
  other.join();
  EXPECT_EQ(bestsFirst, expectedFirst);
  EXPECT_EQ(bestsSecond, expectedSecond);
  // Two lists full of kUnreachable would also compare equal. More than half of the first list must
  // therefore be real routes: at least 76 of 150, or 13 of 24.
  uint32_t found = 0;
  for (uint32_t best : expectedFirst) {
    found += best != BidirectionalAStar::kUnreachable ? 1 : 0;
  }
  EXPECT_GT(found, static_cast<uint32_t>(kRoutes) / 2);
}

} // namespace

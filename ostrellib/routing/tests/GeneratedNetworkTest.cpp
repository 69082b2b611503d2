// The search against the reference Dijkstra on generated networks: one map
// and two maps across a border, several sizes and seeds, the profiles that
// use the overlay (0, 3, 5) and one that runs on segment pseudo-vertices (9).
#include <gtest/gtest.h>

#include <random>

#include "ostrellib/routing/BidirectionalAStar.h"
#include "ostrellib/routing/OverlayGraph.h"
#include "ostrellib/routing/tests/RoutingTestMaps.h"
#include "tests/maps/RoadNetwork.h"

using namespace ostrellib::routing;
using road_network::Network;
using road_network::NetworkOptions;
using road_network::ReferenceDijkstra;

namespace {

constexpr uint32_t kOverlayProfiles = (1u << 0) | (1u << 3) | (1u << 5);
constexpr uint32_t kExactBelow = 0x1000000u;

struct Tally {
  uint32_t exact = 0;         // pairs below the penalty: best equals the reference
  uint32_t penalised = 0;     // only penalised moves reach: best is not below
  uint32_t crossingForward = 0;
  uint32_t crossingBackward = 0;
  uint64_t levelZeroStops = 0;
  uint64_t settled = 0;
};

// Runs `pairs` random queries and compares each with the reference.
void Compare(const routing_test::OpenNetwork& maps, uint32_t profile, uint32_t pairs, uint32_t seed, Tally& tally) {
  const Network& network = maps.Network();
  OverlayGraph graph;
  graph.SetProfile(profile);
  BidirectionalAStar search(graph);
  ReferenceDijkstra reference(network, profile);
  std::mt19937 random(seed * 7919 + profile);
  for (uint32_t i = 0; i < pairs; ++i) {
    const uint32_t source = random() % network.DirectedCount();
    const uint32_t target = random() % network.DirectedCount();
    const uint32_t expected = reference.Distance(source, target);
    search.Reset();
    graph.ResetCurrentVertex();
    search.Seed(0, maps.Key(source, profile < 8), 0);
    search.Seed(1, maps.Key(target, profile < 8), 0);
    search.Run();
    tally.levelZeroStops += search.LevelZeroStops();
    tally.settled += search.SettledCount();
    SCOPED_TRACE(testing::Message() << "profile " << profile << " pair " << i << ": " << source << " -> " << target);
    if (expected < kExactBelow) {
      ASSERT_EQ(search.Best(), expected);
      ASSERT_TRUE(search.Found());
      ++tally.exact;
      if (network.maps.size() > 1) {
        const uint32_t sourceMap = network.segments[source / 2].map;
        const uint32_t targetMap = network.segments[target / 2].map;
        if (sourceMap != targetMap) {
          // Which half crossed: the meeting vertex's map tells.
          const uint32_t meetingMap = search.MeetingVertex().mapId == network.maps[sourceMap].tag ? sourceMap : targetMap;
          (meetingMap == sourceMap ? tally.crossingBackward : tally.crossingForward)++;
        }
      }
    } else {
      ASSERT_GE(search.Best(), expected);
      ++tally.penalised;
    }
  }
}

struct NetworkCase {
  uint32_t directedSegments;
  uint32_t seed;
  bool twoMaps;
  std::vector<uint32_t> profiles;
};

class GeneratedNetwork : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(GeneratedNetwork, SearchEqualsTheReference) {
  const NetworkCase c = GetParam();
  NetworkOptions options;
  options.seed = c.seed;
  options.directedSegments = c.directedSegments;
  options.twoMaps = c.twoMaps;
  road_network::OverlayOptions overlay;
  overlay.profileMask = kOverlayProfiles;
  routing_test::OpenNetwork maps(Network::Generate(options),
                                 "net_" + std::to_string(c.directedSegments) + "_" + std::to_string(c.seed) +
                                     (c.twoMaps ? "_two" : "_one"),
                                 true, overlay);
  ASSERT_TRUE(maps.IsOpen());
  for (uint32_t profile : c.profiles) {
    Tally tally;
    Compare(maps, profile, 300, c.seed, tally);
    if (HasFatalFailure()) {
      return;
    }
    EXPECT_GT(tally.exact, 200u) << "profile " << profile;
    // The level-0 limit cuts no path here.
    EXPECT_EQ(tally.levelZeroStops, 0u) << "profile " << profile;
    if (c.twoMaps) {
      EXPECT_GT(tally.crossingForward, 0u) << "profile " << profile;
      EXPECT_GT(tally.crossingBackward, 0u) << "profile " << profile;
    }
  }
}

// The largest network runs the overlay profiles only: the pseudo-vertex
// profile there is a plain Dijkstra over the road map (the benchmark has it).
INSTANTIATE_TEST_SUITE_P(
    Sizes, GeneratedNetwork,
    ::testing::Values(NetworkCase{1u << 10, 1, false, {0, 3, 5, 9}}, NetworkCase{1u << 10, 2, false, {0, 3, 5, 9}},
                      NetworkCase{1u << 10, 3, true, {0, 3, 5, 9}}, NetworkCase{1u << 12, 4, false, {0, 3, 5, 9}},
                      NetworkCase{1u << 12, 5, true, {0, 3, 5, 9}}, NetworkCase{1u << 14, 6, false, {0, 9}},
                      NetworkCase{1u << 14, 7, true, {3, 5}}, NetworkCase{1u << 16, 8, false, {0}}));

} // namespace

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

// The sanitizer builds run each network with fewer pairs and leave the
// largest networks to the plain build: they run some fifty times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr uint32_t kPairs = kSanitized ? 30 : 300;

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

// One search from the start of `source` to the start of `target`.
void Search(const routing_test::OpenNetwork& maps, BidirectionalAStar& search, uint32_t source, uint32_t target) {
  const bool overlay = search.Graph().Profile() < 8;
  search.Reset();
  search.Graph().ResetCurrentVertex();
  search.Seed(0, maps.Key(source, overlay), 0);
  search.Seed(1, maps.Key(target, overlay), 0);
  search.Run();
}

// Runs `pairs` random queries and compares each with the reference. A pair
// whose only paths need a penalised move is found too: the overlay stores
// such a move (and a shortcut through it) at the largest 24-bit cost, so the
// search's best lies from that cost up to the reference's. Where the road map stands in for the overlay (`roadMapOnly`), its
// penalised moves are not the reference's: only the pairs below the
// penalty count.
void Compare(const routing_test::OpenNetwork& maps, uint32_t profile, uint32_t pairs, uint32_t seed, bool roadMapOnly,
             Tally& tally) {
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
    Search(maps, search, source, target);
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
    } else if (profile >= 8) {
      ASSERT_GE(search.Best(), expected);
      ++tally.penalised;
    } else if (!roadMapOnly && expected != road_network::kInfinity) {
      ASSERT_TRUE(search.Found());
      ASSERT_GE(search.Best(), road_network::kLargestStoredCost);
      ASSERT_LE(search.Best(), expected);
      ++tally.penalised;
    }
  }
}

struct NetworkCase {
  uint32_t directedSegments;
  uint32_t seed;
  bool twoMaps;
  std::vector<uint32_t> profiles;
  // The profiles the overlay is built for; a profile searched without its
  // own costs in the overlay takes every vertex's edges from the road map.
  uint32_t overlayProfiles = kOverlayProfiles;
};

class GeneratedNetwork : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(GeneratedNetwork, SearchEqualsTheReference) {
  const NetworkCase c = GetParam();
  if (kSanitized && c.directedSegments > (1u << 12)) {
    GTEST_SKIP() << "the plain build runs the largest networks";
  }
  if (kSanitized && c.overlayProfiles != kOverlayProfiles) {
    // Every vertex read from the road map: the slowest searches.
    GTEST_SKIP() << "the plain build runs the road-map fallback";
  }
  NetworkOptions options;
  options.seed = c.seed;
  options.directedSegments = c.directedSegments;
  options.twoMaps = c.twoMaps;
  road_network::OverlayOptions overlay;
  overlay.profileMask = c.overlayProfiles;
  overlay.witnessSettleLimit = 40;  // more shortcuts, a quicker build
  routing_test::OpenNetwork maps(Network::Generate(options),
                                 "net_" + std::to_string(c.directedSegments) + "_" + std::to_string(c.seed) +
                                     (c.twoMaps ? "_two_" : "_one_") + std::to_string(c.overlayProfiles),
                                 true, overlay);
  ASSERT_TRUE(maps.IsOpen());
  for (uint32_t profile : c.profiles) {
    Tally tally;
    Compare(maps, profile, kPairs, c.seed, profile < 8 && ((c.overlayProfiles >> profile) & 1) == 0, tally);
    if (HasFatalFailure()) {
      return;
    }
    EXPECT_GT(tally.exact, kPairs * 2 / 3) << "profile " << profile;
    if (!kSanitized && profile < 8 && ((c.overlayProfiles >> profile) & 1) != 0) {
      EXPECT_GT(tally.penalised, 0u) << "profile " << profile;
    }
    // The level-0 limit cuts no path here.
    EXPECT_EQ(tally.levelZeroStops, 0u) << "profile " << profile;
    if (c.twoMaps) {
      EXPECT_GT(tally.crossingForward, 0u) << "profile " << profile;
      EXPECT_GT(tally.crossingBackward, 0u) << "profile " << profile;
    }
  }
}

#if LMV_NETWORK_GROUP == 0
// Every segment that ends at a border junction, searched to every segment
// that leaves the junction in the other map: the search directions must meet
// across the crossing (one crossing, 30), whether the segments are graph
// vertices (profiles below 8) or segment pseudo-vertices (9).
TEST(GeneratedNetworkBorders, SegmentsMeetingAtABorderJunctionCostOneCrossing) {
  NetworkOptions options;
  options.seed = 61;
  options.directedSegments = 400;
  options.twoMaps = true;
  road_network::OverlayOptions overlay;
  overlay.profileMask = kOverlayProfiles;
  routing_test::OpenNetwork maps(Network::Generate(options), "net_border_junctions", true, overlay);
  ASSERT_TRUE(maps.IsOpen());
  const Network& network = maps.Network();
  for (uint32_t profile : {0u, 3u, 9u}) {
    OverlayGraph graph;
    graph.SetProfile(profile);
    BidirectionalAStar search(graph);
    ReferenceDijkstra reference(network, profile);
    uint32_t pairs = 0;
    for (uint32_t junction = 0; junction < network.junctions.size(); ++junction) {
      if (!network.junctions[junction].border) {
        continue;
      }
      for (uint32_t from = 0; from < network.DirectedCount(); ++from) {
        if (network.EndJunction(from) != junction) {
          continue;
        }
        for (uint32_t to : network.Successors(from)) {
          if (network.segments[to / 2].map == network.segments[from / 2].map) {
            continue;
          }
          const uint32_t expected = reference.Distance(from, to);
          Search(maps, search, from, to);
          EXPECT_EQ(search.Best(), expected) << "profile " << profile << ": " << from << " -> " << to;
          EXPECT_EQ(expected, 30u);
          ++pairs;
        }
      }
    }
    EXPECT_GT(pairs, 40u) << "profile " << profile;
  }
}

// Without routing data every vertex is a level-0 pseudo-vertex and no upper
// vertex is ever settled: the level-0 limit must not take the unset lowest
// upper distance (0xFFFFFFFF) plus its slack as a small bound.
TEST(GeneratedNetworkLimits, TheLevelZeroLimitWaitsForAnUpperVertex) {
  NetworkOptions options;
  options.seed = 11;
  options.directedSegments = 1u << 14;
  routing_test::OpenNetwork maps(Network::Generate(options), "net_no_overlay", false);
  ASSERT_TRUE(maps.IsOpen());
  const Network& network = maps.Network();
  OverlayGraph graph;
  graph.SetProfile(0);
  BidirectionalAStar search(graph);
  ReferenceDijkstra reference(network, 0);
  std::mt19937 random(11);
  uint32_t checked = 0;
  uint64_t settled = 0;
  const uint32_t queries = kSanitized ? 1 : 12;
  for (uint32_t i = 0; i < queries; ++i) {
    // Far apart: from the first rows to the last ones.
    const uint32_t source = random() % (network.DirectedCount() / 8);
    const uint32_t target = network.DirectedCount() - 1 - random() % (network.DirectedCount() / 8);
    const uint32_t expected = reference.Distance(source, target);
    search.Reset();
    graph.ResetCurrentVertex();
    search.Seed(0, maps.Key(source, false), 0);
    search.Seed(1, maps.Key(target, false), 0);
    search.Run();
    EXPECT_EQ(search.LevelZeroStops(), 0u);
    settled += search.SettledCount();
    if (expected < kExactBelow) {
      EXPECT_EQ(search.Best(), expected) << source << " -> " << target;
      ++checked;
    }
  }
  EXPECT_GE(checked, queries / 2);
  EXPECT_GT(settled / queries, 10000u);  // enough level-0 vertices for the limit to matter
}
#endif

// The cases are split over test programs (LMV_NETWORK_GROUP) so that each
// stays short; the largest networks run one profile each (the overlay build
// dominates there) and the benchmark runs up to 2^20 directed segments.
#if LMV_NETWORK_GROUP == 0
INSTANTIATE_TEST_SUITE_P(Small, GeneratedNetwork,
                         ::testing::Values(NetworkCase{1u << 10, 1, false, {0, 3, 5, 9}},
                                           NetworkCase{1u << 10, 2, false, {0, 3, 5, 9}},
                                           NetworkCase{1u << 10, 3, true, {0, 3, 5, 9}},
                                           // Overlay edges all closed to profiles 3 and 7: every
                                           // vertex falls back to the road map, border ones too.
                                           NetworkCase{1u << 10, 8, true, {3, 7}, 1u << 0}));
#elif LMV_NETWORK_GROUP == 1
INSTANTIATE_TEST_SUITE_P(Medium, GeneratedNetwork,
                         ::testing::Values(NetworkCase{1u << 12, 4, false, {0, 3, 5, 9}},
                                           NetworkCase{1u << 12, 5, true, {0, 3, 5, 9}}));
#elif LMV_NETWORK_GROUP == 2
INSTANTIATE_TEST_SUITE_P(Large, GeneratedNetwork, ::testing::Values(NetworkCase{1u << 14, 6, false, {0}}));
#else
INSTANTIATE_TEST_SUITE_P(LargeTwoMaps, GeneratedNetwork, ::testing::Values(NetworkCase{1u << 14, 7, true, {5}}));
#endif

} // namespace

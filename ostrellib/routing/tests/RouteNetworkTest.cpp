// Whole route calculations on generated road networks (one map, and two
// maps sharing a border; profiles 0 and 9): for random point pairs, the
// search's best equals a plain Dijkstra over the generator's directed
// segments seeded with the start and destination costs computed here from
// the snapped candidates; the route is a connected chain from a start
// segment to a destination segment whose cost, recomputed from its
// segments, is best; on two maps routes cross the border in both halves,
// half of them between points close to a border junction.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <random>

#include "ostrellib/routing/RouteCalculator.h"
#include "ostrellib/routing/tests/RouteFixtures.h"
#include "tests/maps/RoadNetwork.h"

using namespace ostrellib::routing;
using ostrellib::position::Location;
using ostrellib::position::SegmentCandidate;
using road_network::Network;

namespace {

constexpr uint32_t kTimePart = 0x3FFFF;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kLargest = 0xFFFFFFFEu;

uint32_t Clamp(int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, kLargest)); }

// The cost of the part of a segment behind a position in the travel
// direction, from the segment's whole cost and length.
uint32_t Behind(uint32_t cost, uint32_t length, uint32_t direction, uint32_t position) {
  uint32_t part = std::min(position, length);
  if (direction == 0) {
    part = length - part;
  }
  while (length >= 16384) {
    length >>= 1;
    part >>= 1;
  }
  if (length == 0) {
    return cost;
  }
  return cost - ((cost & kTimePart) * part) / length;
}

struct Seeds {
  std::map<uint32_t, uint32_t> forward;   // directed segment -> g
  std::map<uint32_t, uint32_t> backward;
};

class NetworkRoutes {
public:
  NetworkRoutes(const Network& network, uint32_t profile) : network_(network), profile_(profile) {}

  uint32_t Directed(const SegmentCandidate& candidate, uint32_t direction) const {
    const uint32_t map = MapIndex(candidate.mapId);
    return 2 * network_.maps[map].segments.at(candidate.segmentId - 1) + direction;
  }
  uint32_t MapIndex(uint32_t tag) const {
    for (uint32_t m = 0; m < network_.maps.size(); ++m) {
      if (network_.maps[m].tag == tag) return m;
    }
    throw std::runtime_error("no map with that tag");
  }
  uint32_t Cost(uint32_t directed) const { return network_.SegmentCost(directed, profile_); }
  uint32_t Length(uint32_t directed) const { return network_.segments[directed / 2].length; }

  // The seeds of the calculator's candidates, by the calculator's rules.
  Seeds SeedsOf(Location& start, Location& destination) const {
    Seeds seeds;
    uint32_t largest = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> startPositions;
    for (uint32_t i = 0; i < start.CandidateCount(); ++i) {
      const SegmentCandidate& c = start.GetCandidate(i);
      largest = std::max(largest, Cost(Directed(c, c.direction)) & kTimePart);
    }
    auto lower = [](std::map<uint32_t, uint32_t>& seedMap, uint32_t directed, uint32_t g) {
      auto [it, inserted] = seedMap.emplace(directed, g);
      if (!inserted) it->second = std::min(it->second, g);
    };
    for (uint32_t i = 0; i < start.CandidateCount(); ++i) {
      const SegmentCandidate& c = start.GetCandidate(i);
      startPositions.emplace(std::make_pair(c.mapId, c.segmentId), c.position);
      for (uint32_t d : {uint32_t{c.direction}, uint32_t{c.direction ^ 1u}}) {
        if (d != c.direction && c.twoWay == 0) continue;
        const uint32_t directed = Directed(c, d);
        const uint32_t behind = Behind(Cost(directed), Length(directed), d, c.position) & kTimePart;
        lower(seeds.forward, directed, Clamp(int64_t{c.extraCost} - behind + largest));
      }
    }
    for (uint32_t i = 0; i < destination.CandidateCount(); ++i) {
      const SegmentCandidate& c = destination.GetCandidate(i);
      const auto found = startPositions.find({c.mapId, c.segmentId});
      for (uint32_t d : {uint32_t{c.direction}, uint32_t{c.direction ^ 1u}}) {
        if (d != c.direction && c.twoWay == 0) continue;
        const uint32_t directed = Directed(c, d);
        const uint32_t partial = Behind(Cost(directed), Length(directed), d, c.position);
        int64_t g = partial;
        if (found != startPositions.end()) {
          const uint32_t s = found->second;
          const bool ahead = d == 0 ? c.position >= s : s >= c.position;
          g = ahead ? 0 : int64_t{partial} + Cost(directed) + 72000;
        }
        lower(seeds.backward, directed, Clamp(g + c.extraCost));
      }
    }
    return seeds;
  }

  // Dijkstra from the forward seeds; the cheapest meeting with a backward seed.
  uint32_t Reference(const Seeds& seeds) const {
    std::vector<uint32_t> distance(network_.DirectedCount(), kInfinite);
    using Item = std::pair<uint32_t, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (const auto& [v, g] : seeds.forward) {
      distance[v] = g;
      queue.emplace(g, v);
    }
    while (!queue.empty()) {
      const auto [d, v] = queue.top();
      queue.pop();
      if (d != distance[v]) continue;
      for (uint32_t w : network_.Successors(v)) {
        const uint32_t cost = network_.MoveCost(v, w, profile_);
        if (cost == kInfinite) continue;
        const uint32_t next = Clamp(int64_t{d} + cost);
        if (next < distance[w]) {
          distance[w] = next;
          queue.emplace(next, w);
        }
      }
    }
    uint32_t best = kInfinite;
    for (const auto& [v, g] : seeds.backward) {
      if (distance[v] != kInfinite) best = std::min(best, Clamp(int64_t{distance[v]} + g));
    }
    return best;
  }

  const Network& network_;
  uint32_t profile_;
};

struct NetworkCase {
  const char* name;
  bool twoMaps;
  uint32_t profile;
  uint32_t seed;
  // Smaller networks put more of their junctions on the border.
  uint32_t directedSegments = 1024;
};

class RouteOnNetwork : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(RouteOnNetwork, BestEqualsTheReferenceAndTheRouteIsAChainOfThatCost) {
  const NetworkCase& c = GetParam();
  road_network::NetworkOptions options;
  options.seed = c.seed;
  options.directedSegments = c.directedSegments;
  options.twoMaps = c.twoMaps;
  const Network network = Network::Generate(options);
  road_fixture::InstallMapMemory();
  // Profile 9 does not use the overlay; profile 0's is built for it alone.
  road_network::OverlayOptions overlay;
  overlay.profileMask = 1u << (c.profile % 8);
  const road_network::WrittenMaps written = road_network::WriteMaps(network, c.name, c.profile < 8, overlay);
  std::vector<std::unique_ptr<MapArchive>> maps;
  road_fixture::ScopedMapSet mapSet;
  for (const std::string& path : written.paths) {
    maps.push_back(std::make_unique<MapArchive>());
    ASSERT_TRUE(maps.back()->Open(path.c_str()));
    ASSERT_TRUE(mapSet.Maps().Add(maps.back().get()));
  }
  int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (const auto& j : network.junctions) {
    x0 = std::min(x0, j.x), x1 = std::max(x1, j.x), y0 = std::min(y0, j.y), y1 = std::max(y1, j.y);
  }

  std::vector<uint32_t> borderJunctions;
  for (uint32_t j = 0; j < network.junctions.size(); ++j) {
    if (network.junctions[j].border) {
      borderJunctions.push_back(j);
    }
  }

  OverlayGraph graph;
  graph.SetProfile(c.profile);
  const NetworkRoutes routes(network, c.profile);
  ostrellib::core::Notifier notifier;
  route_fixture::RouteEventSink sink(notifier);
  std::mt19937 random(c.seed * 7919u + c.profile);
  uint32_t found = 0, crossingForward = 0, crossingBackward = 0;
  for (int pair = 0; pair < 200; ++pair) {
    SCOPED_TRACE(testing::Message() << "pair " << pair);
    auto point = [&] {
      return GeoPoint{x0 + static_cast<int32_t>(random() % static_cast<uint32_t>(x1 - x0 + 1)),
                      static_cast<uint32_t>(y0 + static_cast<int32_t>(random() % static_cast<uint32_t>(y1 - y0 + 1)))};
    };
    GeoPoint from = point();
    GeoPoint to = point();
    if (c.twoMaps && pair % 2 == 1) {
      // Close to a border junction on either side: the routes start or end
      // on a segment that meets the crossing.
      const auto& j = network.junctions[borderJunctions[random() % borderJunctions.size()]];
      auto near = [&](int32_t dx) {
        const int32_t dy = static_cast<int32_t>(random() % 301) - 150;
        return GeoPoint{j.x + dx, static_cast<uint32_t>(j.y + dy)};
      };
      const int32_t reach = 100 + static_cast<int32_t>(random() % 300);
      from = near(random() % 2 == 0 ? -reach : reach);
      to = near(random() % 2 == 0 ? -reach : reach);
    }
    RouteCalculator calculator(graph, &notifier, std::make_unique<Location>(from, 0),
                               std::make_unique<Location>(to, 0));
    const uint32_t result = RunRouteCalculation(calculator);
    auto events = sink.Events();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(result, 1u);
    ASSERT_EQ(events[0].kind, 2u);

    const Seeds seeds = routes.SeedsOf(calculator.Start(), calculator.Destination());
    const uint32_t reference = routes.Reference(seeds);
    const uint32_t best = calculator.Search().Best();
    // Moves of 0x1000000 and more (closed directions, prohibited turns,
    // Z changes) are stored in the overlay at its largest cost: only cheaper
    // paths are exact, the others found at a cost from there to their own.
    const bool exact = reference < 0x1000000u;
    if (exact) {
      ASSERT_EQ(best, reference);
      ASSERT_NE(events[0].route, nullptr);
    } else if (c.profile < 8 && reference != kInfinite) {
      ASSERT_NE(events[0].route, nullptr);
      ASSERT_GE(best, road_network::kLargestStoredCost);
      ASSERT_LE(best, reference);
    }
    if (events[0].route == nullptr) {
      continue;
    }
    ++found;
    const auto& route = *events[0].route;
    ASSERT_FALSE(route.empty());
    std::vector<uint32_t> directed;
    for (const auto& segment : route) {
      directed.push_back(routes.Directed(SegmentCandidate{segment.mapId, segment.segmentId, 0, 0, 0, 0, 0},
                                         segment.direction));
    }
    if (directed.size() == 1) {
      // Start and destination on one segment (its direction may be inverted).
      const uint32_t v = directed[0];
      EXPECT_TRUE((seeds.forward.count(v) && seeds.backward.count(v)) ||
                  (seeds.forward.count(v ^ 1) && seeds.backward.count(v ^ 1)));
      continue;
    }
    ASSERT_EQ(seeds.forward.count(directed.front()), 1u);
    ASSERT_EQ(seeds.backward.count(directed.back()), 1u);
    int64_t cost = seeds.forward.at(directed.front());
    for (size_t i = 0; i + 1 < directed.size(); ++i) {
      const uint32_t move = network.MoveCost(directed[i], directed[i + 1], c.profile);
      ASSERT_NE(move, kInfinite) << "not a chain at " << i;
      cost += move;
    }
    cost += seeds.backward.at(directed.back());
    if (exact) {
      EXPECT_EQ(Clamp(cost), best);
    }

    // Where the route changes maps, against the meeting vertex's segment.
    if (c.twoMaps) {
      const VertexKey meeting = calculator.Search().MeetingVertex();
      const OverlayVertex* vertex = graph.GetVertex(0, meeting);
      ASSERT_NE(vertex, nullptr);
      const ostrellib::journey::RouteSegment at(VertexKey{meeting.mapId, vertex->id});
      size_t meetingIndex = route.size();
      for (size_t i = 0; i < route.size(); ++i) {
        if (route[i].mapId == at.mapId && route[i].segmentId == at.segmentId && route[i].direction == at.direction) {
          meetingIndex = i;
        }
      }
      ASSERT_LT(meetingIndex, route.size());
      for (size_t i = 0; i + 1 < route.size(); ++i) {
        if (route[i].mapId != route[i + 1].mapId) {
          ++(i < meetingIndex ? crossingForward : crossingBackward);
        }
      }
    }
  }
  EXPECT_GT(found, 150u);
  if (c.twoMaps) {
    EXPECT_GT(crossingForward, 0u);
    EXPECT_GT(crossingBackward, 0u);
  }
  RecordProperty("routes", static_cast<int>(found));
}

INSTANTIATE_TEST_SUITE_P(Networks, RouteOnNetwork,
                         ::testing::Values(NetworkCase{"OneMapProfile0", false, 0, 11},
                                           NetworkCase{"OneMapProfile9", false, 9, 12},
                                           NetworkCase{"TwoMapsProfile0", true, 0, 13},
                                           NetworkCase{"TwoMapsProfile9", true, 9, 14},
                                           NetworkCase{"TwoMapsManyBordersProfile0", true, 0, 61, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

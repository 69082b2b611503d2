// Table tests of the overlay graph, the neighbour finders and the search on
// small hand-made maps: the edge cases of each, and one case per mended fault.
#include <gtest/gtest.h>

#include "ostrellib/routing/BidirectionalAStar.h"
#include "ostrellib/routing/OverlayGraph.h"
#include "ostrellib/routing/SegmentCost.h"
#include "ostrellib/routing/tests/RoutingFixtures.h"
#include "tests/support/CaptureSink.h"

using namespace ostrellib::routing;
using routing_test::EdgeSpec;
using routing_test::FixtureMaps;
using routing_test::MapSpec;
using routing_test::RoadSpec;
using routing_test::RoadWord;
using routing_test::VertexSpec;

namespace {

constexpr uint32_t P = 0x1000000u;
constexpr uint32_t kBorder = 1u << 18;
constexpr uint32_t kFlagT = 1u << 17;

VertexKey Pseudo(uint32_t map, uint32_t id, uint32_t direction) {
  return VertexKey{map, id | VertexKey::kPseudoVertex | (direction << 31)};
}

// Cost of an edge to the target in the direction, or kClosedCost when absent.
uint32_t CostTo(const OverlayGraph& graph, const OverlayVertex& vertex, const VertexKey& expanded,
                const VertexKey& target, uint32_t direction) {
  uint32_t best = kClosedCost;
  for (size_t i = 0; i < vertex.EdgeCount(); ++i) {
    const OverlayEdge& edge = vertex.EdgeAt(i);
    if (edge.targetMap == target.mapId && edge.target == target.vertexId) {
      best = std::min(best, graph.EdgeCost(EdgePosition{&vertex, i}, expanded, direction));
    }
  }
  return best;
}

size_t ForeignEdges(const OverlayVertex& vertex, uint32_t ownMap) {
  size_t count = 0;
  for (const OverlayEdge& edge : vertex.edges) {
    count += edge.targetMap != ownMap ? 1 : 0;
  }
  return count;
}

// Map 1: road 1 (Z clear, speed 0 with bit F: 140 per direction at profile
// 0) whose digitised end meets the digitised start of road 2 (Z set, speed
// 0: 540); roads 4 and 5 end on a border (list A, list B); road 6 is a class-
// 10 element without road attributes that road 7 connects to; road 8 has
// only two attribute words; road 9 claims 127 connections and a list B far
// past its attributes. Map 2 ("BBB"): road 1 starts on the border where map
// 1's road 4 ends (4 units away), road 2 has a crossing at (0, 0).
std::vector<MapSpec> FinderMaps() {
  MapSpec one;
  one.tag = 1;
  RoadSpec r1;
  r1.id = 1;
  r1.word0 = RoadWord(0, 4, true, true, 0, false, true);
  r1.listA = {2};
  RoadSpec r2;
  r2.id = 2;
  r2.word0 = RoadWord(0, 4, true, true, 0, true, false);
  r2.listB = {1u | (1u << 31)};
  RoadSpec r3;
  r3.id = 3;
  r3.word0 = RoadWord(0, 4, true, false, 0, false, true);
  RoadSpec r4;
  r4.id = 4;
  r4.word0 = r1.word0;
  r4.headerA = kBorder;
  RoadSpec r5;
  r5.id = 5;
  r5.word0 = r1.word0;
  r5.headerB = kBorder;
  RoadSpec r6;
  r6.id = 6;
  r6.noRoadAttributes = true;
  RoadSpec r7;
  r7.id = 7;
  r7.word0 = r1.word0;
  r7.listA = {6, 1};
  RoadSpec r8;
  r8.id = 8;
  r8.rawAttributes = map_writer::Bytes{0x00, 0x60, 0x00, 0x06, 0, 0, 0, 0};
  RoadSpec r9;
  r9.id = 9;
  {
    map_writer::Bytes bytes;
    for (uint32_t word : {r1.word0, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 4500u,
                          (127u << 4) | (0x3Fu << 19) | 0xFu, 1u, 2u}) {
      archive_fixtures::PutLe32(bytes, word);
    }
    r9.rawAttributes = bytes;
  }
  one.roads = {r1, r2, r3, r4, r5, r6, r7, r8, r9};
  one.borders = {{4, 5000, 5000}};
  MapSpec two;
  two.tag = 2;
  two.code = std::string("BBB\0", 4);
  RoadSpec t1;
  t1.id = 1;
  t1.word0 = r1.word0;
  t1.headerB = kBorder;
  RoadSpec t2;
  t2.id = 2;
  t2.word0 = r1.word0;
  t2.headerA = kBorder;
  two.roads = {t1, t2};
  two.borders = {{1u | (1u << 31), 5004, 5000}, {2, 0, 0}};
  return {one, two};
}

class FinderTest : public ::testing::Test {
protected:
  FixtureMaps maps_{FinderMaps(), "finders"};
  OverlayGraph graph_;
};

TEST_F(FinderTest, SegmentCostsByProfile) {
  struct Case {
    uint32_t word0;
    uint32_t headerB;
    uint8_t direction;
    uint32_t profile;
    uint32_t expected;
  } cases[] = {
      {RoadWord(0, 4, true, true, 0, false, true), 0, 0, 0, 140},           // speed 115 from bit F
      {RoadWord(0, 4, true, true, 0), 0, 0, 0, 540},                        // speed 30
      {RoadWord(0, 4, true, false, 0), 0, 1, 0, 540 + P},                   // closed in direction 1
      {RoadWord(0, 4, true, true, 50), 0, 0, 0, 324},                       // speed 50
      {RoadWord(0, 1, true, true, 50), 0, 0, 0, 274},                       // class factor 217
      {RoadWord(3, 4, true, true, 50), 0, 0, 1, 356 + 0x40000},             // kind 3: factor 282, condition fails
      {RoadWord(0, 4, true, true, 50), 0, 1, 2, 324 + 0x40000},             // list B's flag T clear
      {RoadWord(0, 4, true, true, 50), kFlagT, 1, 2, 324},                  // ... set
      {RoadWord(0, 4, true, true, 50), 0, 0, 4, 360},                       // fixed speed
      {RoadWord(7, 4, true, true, 50), 0, 0, 9, 300},                       // kind 7: 5/6
      {RoadWord(0, 4, true, true, 50, false, false, false), 0, 0, 9, 360 + P},  // bit W clear
      {RoadWord(0, 4, true, true, 50), 0, 0, 12, kClosedCost},
  };
  for (const Case& c : cases) {
    RoadSpec road;
    road.word0 = c.word0;
    road.headerB = c.headerB;
    const map_writer::Bytes bytes = routing_test::RoadAttributeBytes(road);
    EXPECT_EQ(SegmentCost(RoadAttributes(bytes.data(), static_cast<uint32_t>(bytes.size())), c.direction, c.profile),
              c.expected)
        << std::hex << c.word0 << " profile " << std::dec << c.profile;
  }
}

TEST_F(FinderTest, BaseEdgesAndTheirCosts) {
  ASSERT_TRUE(maps_.IsOpen());
  struct Case {
    const char* what;
    uint32_t profile;
    uint32_t search;
    VertexKey vertex;
    VertexKey target;
    uint32_t edgeDirection;
    uint32_t expected;
  } cases[] = {
      // The move from road 1 (Z clear) into road 2 (Z set) is penalised by
      // forward edges and by backward edges, whichever search builds them.
      {"Z forward, forward search", 0, 0, Pseudo(1, 1, 0), Pseudo(1, 2, 0), 0, 140 + P},
      {"Z forward, backward search", 0, 1, Pseudo(1, 1, 0), Pseudo(1, 2, 0), 0, 140 + P},
      {"Z backward, backward search", 0, 1, Pseudo(1, 2, 0), Pseudo(1, 1, 0), 1, 140 + P},
      {"Z backward, forward search", 0, 0, Pseudo(1, 2, 0), Pseudo(1, 1, 0), 1, 140 + P},
      // The other way round (set into clear) is free.
      {"Z set to clear", 0, 0, Pseudo(1, 2, 1), Pseudo(1, 1, 1), 0, 540},
      // Turn-around: 36,000 more, and a penalty more when the opposite
      // direction is closed.
      {"turn-around", 0, 0, Pseudo(1, 1, 0), Pseudo(1, 1, 1), 0, 140 + 36000},
      {"turn-around into a closed direction", 0, 0, Pseudo(1, 3, 0), Pseudo(1, 3, 1), 0, 140 + 36000 + P},
      // Profiles 8 to 11 write slot profile mod 8, which EdgeCost reads; no
      // Z penalty and no turn-around extra.
      {"profile 9 into road 2", 9, 0, Pseudo(1, 1, 0), Pseudo(1, 2, 0), 0, 360},
      {"profile 9 turn-around", 9, 0, Pseudo(1, 1, 0), Pseudo(1, 1, 1), 0, 360},
      // A class-10 neighbour without road attributes is no road: no edge.
      {"neighbour without attributes", 0, 0, Pseudo(1, 7, 0), Pseudo(1, 6, 0), 0, kClosedCost},
      {"and the next one is read", 0, 0, Pseudo(1, 7, 0), Pseudo(1, 1, 0), 0, 140},
      // Connections capped at the attribute end; list B past it reads 0.
      {"capped list", 0, 0, Pseudo(1, 9, 0), Pseudo(1, 2, 0), 0, 140 + P},
  };
  for (const Case& c : cases) {
    graph_.SetProfile(c.profile);
    const OverlayVertex* vertex = graph_.GetVertex(c.search, c.vertex);
    ASSERT_NE(vertex, nullptr) << c.what;
    EXPECT_EQ(CostTo(graph_, *vertex, c.vertex, c.target, c.edgeDirection), c.expected) << c.what;
  }
}

TEST_F(FinderTest, UnreadableSegmentsGiveNoEdges) {
  lmv::testing::CaptureSink sink("NeighbourFinder");
  for (const VertexKey key : {Pseudo(1, 6, 0), Pseudo(1, 40, 0)}) {
    const OverlayVertex* vertex = graph_.GetVertex(0, key);
    ASSERT_NE(vertex, nullptr);
    EXPECT_TRUE(vertex->edges.empty());
  }
  EXPECT_TRUE(sink.Has("_Init(mapId, vertex) = 0"));
  // Road 7 connects to road 6 (no road) and road 1: one neighbour and the
  // two turn-arounds.
  const OverlayVertex* seven = graph_.GetVertex(0, Pseudo(1, 7, 0));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->edges.size(), 3u);
  // Two attribute words: the lists read as empty, only turn-arounds remain.
  const OverlayVertex* shortRoad = graph_.GetVertex(0, Pseudo(1, 8, 0));
  ASSERT_NE(shortRoad, nullptr);
  EXPECT_EQ(shortRoad->edges.size(), 2u);
}

TEST_F(FinderTest, ForeignMaskNamesTheDigitisedEnds) {
  struct Case {
    VertexKey key;
    uint8_t mask;
  } cases[] = {
      {Pseudo(1, 4, 0), 2}, {Pseudo(1, 4, 1), 2},  // digitised end on the border
      {Pseudo(1, 5, 0), 1}, {Pseudo(1, 5, 1), 1},  // digitised start
      {Pseudo(1, 1, 0), 0},
  };
  lmv::testing::CaptureSink sink("ForeignNeighbourFinder");
  for (const Case& c : cases) {
    const OverlayVertex* vertex = graph_.GetVertex(0, c.key);
    ASSERT_NE(vertex, nullptr);
    EXPECT_EQ(vertex->foreignMask, c.mask) << std::hex << c.key.vertexId;
  }
}

TEST_F(FinderTest, ForeignEdgesFollowTheSearchDirection) {
  lmv::testing::CaptureSink sink("ForeignNeighbourFinder");
  // Road 4 of map 1 travelled forward ends on the crossing, matched with map
  // 2's crossing 4 units away: the forward search goes on with map 2's road 1.
  const VertexKey road4 = Pseudo(1, 4, 0);
  const OverlayVertex* forward = graph_.GetVertex(0, road4);
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(CostTo(graph_, *forward, road4, Pseudo(2, 1, 0), 0), 30u);
  EXPECT_EQ(ForeignEdges(*forward, 1), 1u);
  // The same key in the backward search starts away from the border: the
  // buffer is built again, without the forward search's foreign edge.
  const OverlayVertex* backward = graph_.GetVertex(1, road4);
  ASSERT_NE(backward, nullptr);
  EXPECT_EQ(ForeignEdges(*backward, 1), 0u);
  // Map 2's road 1 starts on the border: the backward search goes back into
  // map 1's road 4.
  const VertexKey other = Pseudo(2, 1, 0);
  const OverlayVertex* into = graph_.GetVertex(1, other);
  ASSERT_NE(into, nullptr);
  EXPECT_EQ(CostTo(graph_, *into, other, Pseudo(1, 4, 0), 1), 30u);
  // Road 5 has no crossing record: a missing record would read as (0, 0),
  // where map 2 has one; no edge.
  const OverlayVertex* missing = graph_.GetVertex(0, Pseudo(1, 5, 1));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(ForeignEdges(*missing, 1), 0u);
  EXPECT_TRUE(sink.Heard("Coordinates not found for border crossing at 5r for"));
}

TEST_F(FinderTest, CrossingsAreMatchedOnlyCloseAndAcrossCodes) {
  graph_.RefreshCrossings();
  struct Case {
    const char* what;
    uint32_t otherX;
    uint32_t otherMap;
    size_t expected;
  } cases[] = {
      {"4 units, other code", 5004, 2, 1},
      {"900 units apart", 5900, 2, 0},
      {"same code", 5004, 1, 0},
  };
  for (const Case& c : cases) {
    graph_.ForeignFinder().SetCrossings(
        {BorderCrossing{5000, 5000, 1, Pseudo(1, 4, 0).vertexId, Pseudo(1, 4, 1).vertexId},
         BorderCrossing{c.otherX, 5000, c.otherMap, Pseudo(c.otherMap, 1, 1).vertexId, Pseudo(c.otherMap, 1, 0).vertexId}},
        true);
    OverlayVertex vertex;
    vertex.id = 4;
    graph_.ForeignFinder().FillForeign(1, vertex, 0);
    EXPECT_EQ(vertex.edges.size(), c.expected) << c.what;
  }
}

// Routing data: vertex A at 4 (road 1, forward), B after it (road 2).
struct GraphMaps {
  std::vector<MapSpec> specs;
  uint32_t b = 0;
  uint32_t c = 0;
};

GraphMaps GraphFixture(bool truncate) {
  GraphMaps g;
  MapSpec one = FinderMaps()[0];
  VertexSpec b;
  b.id = 2;
  b.level = 1;
  b.incoming = {4};
  b.edges = {EdgeSpec{4, 2, {{0x01, 700}}, std::nullopt, {}}};
  VertexSpec a;
  a.id = 1;
  a.level = 1;
  map_writer::Bytes data(4, 0);
  a.edges = {
      EdgeSpec{0, 1, {}, std::nullopt, {}},              // no cost group: closed to every profile
      EdgeSpec{0, 1, {{0x81, 500}}, std::nullopt, {}},   // profiles 0 and 7
      EdgeSpec{0, 2, {{0x01, 100}}, std::nullopt, {}},   // backward only
      EdgeSpec{0, 1, {{0x02, 50}}, 77, {}},               // a shortcut, profile 1 only
      EdgeSpec{0, 1, {{0x02, 60}}, 77, {}},               // through the same middle
  };
  g.b = 4 + static_cast<uint32_t>(routing_test::EncodeVertex(a).size());
  for (EdgeSpec& edge : a.edges) {
    edge.target = g.b;
  }
  map_writer::Bytes recordA = routing_test::EncodeVertex(a);
  data.insert(data.end(), recordA.begin(), recordA.end());
  map_writer::Bytes recordB = routing_test::EncodeVertex(b);
  if (truncate) {
    recordB.resize(recordB.size() - 4);
  }
  data.insert(data.end(), recordB.begin(), recordB.end());
  one.routing = data;
  g.specs = {one};
  return g;
}

TEST(OverlayGraphTest, RecordsDecodeWithTheirCostSlots) {
  GraphMaps g = GraphFixture(false);
  FixtureMaps maps(g.specs, "graph");
  OverlayGraph graph;
  OverlayVertex a;
  ASSERT_TRUE(graph.ReadVertex(a, 1, 4));
  ASSERT_EQ(a.edges.size(), 5u);
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(a.level, 1u);
  for (uint32_t p = 0; p < 8; ++p) {
    EXPECT_EQ(a.edges[0].costs[p], kClosedCost);
    EXPECT_EQ(a.edges[1].costs[p], p == 0 || p == 7 ? 500u : kClosedCost);
  }
  EXPECT_EQ(a.edges[3].viaCount, OverlayEdge::kSingleVia);
  EXPECT_EQ(a.edges[3].MiddleVertex(), 77u);
  EXPECT_EQ(a.edges[1].targetMap, 1u);
  // Backward only: closed to the forward search.
  EXPECT_EQ(graph.EdgeCost(EdgePosition{&a, 2}, VertexKey{1, 4}, 0), kClosedCost);
  EXPECT_EQ(graph.EdgeCost(EdgePosition{&a, 2}, VertexKey{1, 4}, 1), 100u);
  // A vertex penalty whose top bits are set adds exactly 2^20.
  graph.vertexPenalties[VertexKey{1, 4}] = 0x80000005u;
  EXPECT_EQ(graph.EdgeCost(EdgePosition{&a, 1}, VertexKey{1, 4}, 0), 500u + 0x100000u);
  graph.vertexPenalties[VertexKey{1, 4}] = 0x5u;
  EXPECT_EQ(graph.EdgeCost(EdgePosition{&a, 1}, VertexKey{1, 4}, 0), 505u);
}

// A turn penalty of 4,096 × 2^20 or more, or one that with the vertex
// penalty passes 32 bits, closes the edge instead of wrapping into a cheap one.
TEST(OverlayGraphTest, TurnPenaltiesSaturate) {
  GraphMaps g = GraphFixture(false);
  FixtureMaps maps(g.specs, "graph_turns");
  OverlayGraph graph;
  OverlayVertex a;
  ASSERT_TRUE(graph.ReadVertex(a, 1, 4));
  const VertexKey key{1, 4};
  struct Case {
    TurnRecord turn;
    uint32_t vertexPenalty;
    uint32_t expected;
  };
  const Case cases[] = {
      {TurnRecord{0x0FFF, 0, 0, 0}, 0, 0xFFF00000u + 500},
      {TurnRecord{0x1000, 0, 0, 0}, 0, kClosedCost},
      {TurnRecord{0, 0, 0, 0xFFFF}, 0, kClosedCost},
      {TurnRecord{0, 0, 0x2000, 0}, 0, kClosedCost},
      {TurnRecord{0x0FFF, 0, 0, 0}, 0x80000000u, kClosedCost},  // 0xFFF00000 + 2^20 = 2^32
      {TurnRecord{0, 0xFFFFF000u, 0, 0}, 0x1000u, kClosedCost},
  };
  for (const Case& c : cases) {
    graph.turnPenalties[key][1] = c.turn;
    graph.vertexPenalties.clear();
    if (c.vertexPenalty != 0) {
      graph.vertexPenalties[key] = c.vertexPenalty;
    }
    EXPECT_EQ(graph.EdgeCost(EdgePosition{&a, 1}, key, 0), c.expected)
        << "a " << c.turn.a << " b " << c.turn.b << " c " << c.turn.c << " t " << c.turn.t;
  }
}

TEST(OverlayGraphTest, VerticesWithoutOpenEdgesTakeTheRoadMap) {
  GraphMaps g = GraphFixture(false);
  FixtureMaps maps(g.specs, "graph_fallback");
  OverlayGraph graph;
  graph.SetProfile(3);  // no slot of A's edges is open for profile 3
  const OverlayVertex* a = graph.GetVertex(0, VertexKey{1, 4});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->level, 0u);
  EXPECT_GT(a->edges.size(), 5u);
  // The same key again: the same buffer.
  EXPECT_EQ(graph.GetVertex(0, VertexKey{1, 4}), a);
  graph.SetProfile(0);
  graph.ResetCurrentVertex();
  const OverlayVertex* open = graph.GetVertex(0, VertexKey{1, 4});
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->level, 1u);
  EXPECT_EQ(open->edges.size(), 5u);
}

TEST(OverlayGraphTest, BackEdgesReadEachMiddleOnce) {
  GraphMaps g = GraphFixture(false);
  FixtureMaps maps(g.specs, "graph_back");
  OverlayGraph graph;
  graph.turnPenalties[VertexKey{1, g.b}][0] = TurnRecord{0, 7, 0, 0};
  graph.SetProfile(0);
  // B's incoming vertex A has five edges into B: five back edges, read once.
  const OverlayVertex* b = graph.GetVertex(0, VertexKey{1, g.b});
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->backEdges.size(), 5u);
  EXPECT_EQ(b->backEdges[1].target, 4u);
  EXPECT_EQ(b->backEdges[1].directions, OverlayEdge::kBackward);
  EXPECT_EQ(b->backEdges[1].turnIndex, 1u + 65536u);
}

TEST(OverlayGraphTest, ARecordRunningPastTheDataFails) {
  GraphMaps g = GraphFixture(true);
  FixtureMaps maps(g.specs, "graph_truncated");
  OverlayGraph graph;
  lmv::testing::CaptureSink sink("RouteSearch");
  EXPECT_EQ(graph.GetVertex(0, VertexKey{1, g.b}), nullptr);
  OverlayVertex vertex;
  EXPECT_FALSE(graph.ReadVertex(vertex, 1, g.b));
  EXPECT_TRUE(sink.Has("Cannot read the vertex " + std::to_string(g.b)));
  EXPECT_FALSE(graph.ReadVertex(vertex, 1, 1u << 29));
  EXPECT_NE(graph.GetVertex(0, VertexKey{1, 4}), nullptr);
}

// The search on the finder maps, driven by hand.
class SearchTest : public ::testing::Test {
protected:
  FixtureMaps maps_{FinderMaps(), "search"};
  OverlayGraph graph_;
  BidirectionalAStar search_{graph_};
};

TEST_F(SearchTest, StepsTheSmallerSideAndStopsWhenEmpty) {
  search_.Reset();
  EXPECT_FALSE(search_.StepBalanced());
  EXPECT_EQ(search_.Best(), 0xFFFFFFFFu);
  EXPECT_EQ(search_.Limits(0).lowestUpperDistance, 0xFFFFFFFFu);
  EXPECT_EQ(search_.Limits(0).levelZeroCount, 0u);
  // Only the backward heap holds a key: the step goes backward.
  search_.Seed(1, Pseudo(1, 2, 0), 0);
  EXPECT_TRUE(search_.StepBalanced());
  EXPECT_EQ(search_.Records(1)[Pseudo(1, 2, 0)].priority, 0u);
  // Equal sizes step forward.
  search_.Reset();
  search_.Seed(0, Pseudo(1, 1, 0), 0);
  search_.Seed(1, Pseudo(1, 2, 0), 0);
  EXPECT_TRUE(search_.StepBalanced());
  EXPECT_EQ(search_.Records(0)[Pseudo(1, 1, 0)].priority, 0u);
  EXPECT_EQ(search_.SettledCount(), 1u);
  search_.Run();
  EXPECT_TRUE(search_.Found());
  EXPECT_EQ(search_.Best(), 140u + P);  // only the penalised move leads there
}

TEST_F(SearchTest, HeapOrderAndSettledRecords) {
  search_.Reset();
  SearchHeap& heap = search_.Heap(0);
  heap.Update(5, 5, 0, VertexKey{1, 10}, VertexKey::None());
  heap.Update(7, 7, 0, VertexKey{1, 11}, VertexKey::None());
  heap.Update(7, 7, 0, VertexKey{1, 12}, VertexKey::None());
  heap.Update(9, 9, 0, VertexKey{1, 12}, VertexKey::None());  // not lower: unchanged
  heap.Update(9, 9, 0, VertexKey{1, 13}, VertexKey::None());
  EXPECT_EQ(search_.Records(0)[(VertexKey{1, 12})].g, 7u);
  EXPECT_EQ(heap.Pop()->key, (VertexKey{1, 10}));
  EXPECT_EQ(heap.Pop()->key, (VertexKey{1, 11}));  // equal children: the left one
  SearchRecord* settled = heap.Pop();
  EXPECT_EQ(settled->key, (VertexKey{1, 12}));
  search_.Records(0).SetPriority(*settled, 0);
  heap.Update(1, 1, 0, VertexKey{1, 12}, VertexKey::None());  // settled: never queued again
  EXPECT_EQ(heap.Size(), 1u);
  heap.Pop();
  EXPECT_TRUE(heap.Empty());
  EXPECT_EQ(heap.Pop(), nullptr);
}

TEST_F(SearchTest, ADirectionAboveBestEmptiesAtOnce) {
  search_.Reset();
  search_.Seed(0, Pseudo(1, 1, 0), 0);
  search_.Seed(1, Pseudo(1, 1, 0), 0);
  search_.Step(0);
  search_.Step(1);
  EXPECT_TRUE(search_.Found());  // a meeting at equal cost still sets the vertex
  EXPECT_EQ(search_.Best(), 0u);
  EXPECT_EQ(search_.MeetingVertex(), (Pseudo(1, 1, 0)));
  search_.Step(0);  // the lowest forward priority (140) exceeds best
  EXPECT_TRUE(search_.Heap(0).Empty());
}

TEST_F(SearchTest, DistancesSaturateInsteadOfWrapping) {
  search_.Reset();
  search_.Seed(0, Pseudo(1, 1, 0), 0xFFFFFF00u);
  search_.Seed(1, Pseudo(1, 7, 0), 0xFFFFFF00u);
  search_.Run();
  // Road 1's neighbours lie 140 + 2^24 further: saturated, never wrapped.
  EXPECT_EQ(search_.Records(0)[Pseudo(1, 2, 0)].g, BidirectionalAStar::kMaxDistance);
  EXPECT_EQ(search_.Best(), BidirectionalAStar::kMaxDistance);
}

} // namespace

TEST_F(SearchTest, SearchesOnOneGraphKeepTheirRecordsApart) {
  search_.Reset();
  search_.Seed(0, Pseudo(1, 1, 0), 0);
  search_.Seed(1, Pseudo(1, 7, 0), 0);
  search_.Run();
  const uint32_t best = search_.Best();
  const uint32_t reached = search_.Records(0).at(Pseudo(1, 2, 0)).g;
  {
    // A second search while the first lives: empty, and what it does leaves
    // the first one's records alone.
    BidirectionalAStar second(graph_);
    EXPECT_EQ(second.Records(0).size(), 0u);
    EXPECT_EQ(second.Records(0).count(Pseudo(1, 1, 0)), 0u);
    second.Seed(0, Pseudo(1, 2, 0), 5);
    second.Seed(1, Pseudo(1, 1, 0), 0);
    second.Run();
    EXPECT_EQ(search_.Records(0).at(Pseudo(1, 2, 0)).g, reached);
    EXPECT_EQ(search_.Records(0).at(Pseudo(1, 1, 0)).parent, VertexKey::None());
  }
  // A search made after another one ended starts empty too (it takes over
  // the ended search's slots).
  for (int i = 0; i < 3; ++i) {
    BidirectionalAStar later(graph_);
    EXPECT_EQ(later.Records(0).size(), 0u);
    EXPECT_EQ(later.Records(0).count(Pseudo(1, 2, 0)), 0u);
    EXPECT_EQ(later.Records(1).count(Pseudo(1, 1, 0)), 0u);
    EXPECT_EQ(later.Records(0).FindAt(graph_.Index().Of(Pseudo(1, 2, 0))), nullptr);
    later.Seed(0, Pseudo(1, 1, 0), 0);
    later.Seed(1, Pseudo(1, 7, 0), 0);
    later.Run();
    EXPECT_EQ(later.Best(), best);
  }
}

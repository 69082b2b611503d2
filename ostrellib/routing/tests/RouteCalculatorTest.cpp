// The route calculator on small written road maps (no overlay: the search
// runs on segment pseudo-vertices): seeding, costs on shared segments, the
// phase results, the unpacking progress and the one event per calculation.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <tuple>

#include "ostrellib/journey/RouteEvent.h"
#include "ostrellib/routing/RouteCalculator.h"
#include "ostrellib/routing/RouteCosts.h"
#include "ostrellib/routing/tests/RouteFixtures.h"
#include "ostrellib/system/Athr.h"
#include "tests/support/CaptureSink.h"

using namespace ostrellib::routing;
using namespace route_fixture;
using ostrellib::core::Notifier;
using ostrellib::journey::RouteEvent;
using ostrellib::position::Location;
using ostrellib::position::SegmentCandidate;
using road_fixture::At;

namespace {

constexpr uint32_t kMap = 5;
constexpr uint32_t kSegmentCost = 72;  // 1,000 dm at speed 50, profile 0

VertexKey Pseudo(uint32_t segment, uint32_t direction) {
  return VertexKey{kMap, segment | VertexKey::kPseudoVertex | (direction != 0 ? VertexKey::kDirectionBit : 0)};
}

// A location named by one candidate of the fixture's map.
std::unique_ptr<Location> OnSegment(uint32_t segment, uint32_t position, uint8_t direction, uint8_t twoWay,
                                    uint32_t extra = 0) {
  auto location = std::make_unique<Location>(GeoPoint{1, 1}, 0);
  location->AddCandidate(SegmentCandidate{kMap, segment, position, direction, twoWay, extra, 0});
  return location;
}

// Segments 1-3 in a line west to east (J0-J1-J2-J3); 4 isolated further
// north; 5 is a road element of another class (no road attributes).
class LineNetwork : public ::testing::Test {
protected:
  void SetUp() override {
    const std::vector<MapPoint> junctions = {At(0, 0), At(400, 0), At(800, 0), At(1200, 0), At(0, 4000),
                                             At(400, 4000), At(0, 8000), At(400, 8000)};
    std::vector<SegmentSpec> segments(4);
    segments[0].from = 0, segments[0].to = 1;
    segments[1].from = 1, segments[1].to = 2;
    segments[2].from = 2, segments[2].to = 3;
    segments[3].from = 4, segments[3].to = 5, segments[3].connected = false;
    std::vector<road_fixture::Road> roads = BuildRoads(junctions, segments);
    roads.emplace_back(std::vector<MapPoint>{At(0, 8000), At(400, 8000)}, Bytes{}, 0, 0x70);
    map_ = road_fixture::WriteRoadMap(kMap, roads);
    ASSERT_NE(map_, nullptr);
    ASSERT_TRUE(maps_.Maps().Add(map_.get()));
  }

  std::unique_ptr<MapArchive> map_;
  road_fixture::ScopedMapSet maps_;
  OverlayGraph graph_;
};

TEST_F(LineNetwork, ATwoWayStartSeedsBothDirectionsDifferingByTheSplit) {
  RouteCalculator calculator(graph_, nullptr, OnSegment(1, 300, 0, 1, 7), OnSegment(3, 500, 0, 0));
  ASSERT_EQ(calculator._Initialize(), 1u);
  const SearchRecords& forward = calculator.Search().Records(0);
  ASSERT_EQ(forward.size(), 2u);
  // Ahead of the start: 700 of 1,000 dm in the digitised direction, 300 against it.
  const uint32_t ahead0 = (kSegmentCost * 700) / 1000;
  const uint32_t ahead1 = kSegmentCost - (kSegmentCost - (kSegmentCost * 300) / 1000);
  const uint32_t base = 7 + kSegmentCost;  // extra cost + the largest start segment
  EXPECT_EQ(forward.at(Pseudo(1, 0)).g, base - (kSegmentCost - ahead0));
  EXPECT_EQ(forward.at(Pseudo(1, 1)).g, base - (kSegmentCost - ahead1));
  EXPECT_EQ(forward.at(Pseudo(1, 0)).g - forward.at(Pseudo(1, 1)).g, ahead0 - ahead1);
  EXPECT_EQ(forward.at(Pseudo(1, 0)).parent, VertexKey::None());
  // A one-way destination seeds one vertex, at its partial cost.
  const SearchRecords& backward = calculator.Search().Records(1);
  ASSERT_EQ(backward.size(), 1u);
  EXPECT_EQ(backward.at(Pseudo(3, 0)).g, kSegmentCost - (kSegmentCost * 500) / 1000);
  EXPECT_EQ(calculator.StartPositions().at({kMap, 1}), 300u);
  EXPECT_TRUE(calculator.SameSegments().empty());
  EXPECT_EQ(calculator.PhaseText(), "initialization");
}

TEST_F(LineNetwork, ADestinationOnTheStartSegmentAheadOrBehind) {
  const struct {
    const char* name;
    uint32_t destination;
    uint8_t sameDirection;
    uint32_t expected;
  } cases[] = {
      {"ahead", 600, 1, 11},
      // Partial cost before 100 dm, the whole segment and a way round.
      {"behind", 100, 0, 11 + (kSegmentCost - (kSegmentCost * 900) / 1000) + kSegmentCost + 72000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouteCalculator calculator(graph_, nullptr, OnSegment(2, 300, 0, 0), OnSegment(2, c.destination, 0, 0, 11));
    ASSERT_EQ(calculator._Initialize(), 1u);
    EXPECT_EQ(calculator.Search().Records(1).at(Pseudo(2, 0)).g, c.expected);
    EXPECT_EQ(calculator.SameSegments(), (std::set<std::tuple<uint32_t, uint32_t, uint8_t>>{
                                             {kMap, 2, c.sameDirection}}));
  }
}

TEST_F(LineNetwork, AOneSegmentRouteAgainstTheOrderOfItsEndsIsInverted) {
  const struct {
    uint8_t direction;
    uint32_t start;
    uint32_t destination;
    uint8_t expected;
  } cases[] = {
      {1, 100, 500, 0},  // travelled against the digitisation from 100 to 500: contradicts
      {0, 100, 500, 0},  // agrees
      {0, 500, 100, 1},  // contradicts the other way
      {1, 500, 100, 1},  // agrees
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.direction) << " " << c.start << " -> " << c.destination);
    Notifier notifier;
    RouteEventSink sink(notifier);
    RouteCalculator calculator(graph_, &notifier, OnSegment(4, c.start, c.direction, 0), OnSegment(4, c.destination, c.direction, 0));
    ASSERT_EQ(RunRouteCalculation(calculator), 1u);
    auto events = sink.Events();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_NE(events[0].route, nullptr);
    ASSERT_EQ(events[0].route->size(), 1u);
    EXPECT_EQ(events[0].route->front().segmentId, 4u);
    EXPECT_EQ(events[0].route->front().direction, c.expected);
  }
}

TEST_F(LineNetwork, AShortRouteUnpacksWithProgressAboveNinety) {
  Notifier notifier;
  RouteEventSink sink(notifier);
  lmv::testing::CaptureSink log("RouteSearch");
  RouteCalculator calculator(graph_, &notifier, OnSegment(1, 500, 0, 0), OnSegment(3, 500, 0, 0));
  ASSERT_EQ(RunRouteCalculation(calculator), 1u);
  EXPECT_LT(calculator.Search().Best(), 1000u);
  auto events = sink.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, 2u);
  ASSERT_NE(events[0].route, nullptr);
  std::vector<std::pair<uint32_t, uint8_t>> segments;
  for (const auto& segment : *events[0].route) {
    EXPECT_EQ(segment.mapId, kMap);
    segments.emplace_back(segment.segmentId, segment.direction);
  }
  EXPECT_EQ(segments, (std::vector<std::pair<uint32_t, uint8_t>>{{1, 0}, {2, 0}, {3, 0}}));
  // One per segment above 90 while unpacking (best below 1,000).
  EXPECT_EQ(calculator.Search().Progress(), 93);
  EXPECT_EQ(calculator.PhaseText(), "finished");
  // Seeds: the start less the part behind it, plus the largest start segment.
  EXPECT_EQ(calculator.Search().Best(), (kSegmentCost - (kSegmentCost - (kSegmentCost * 500) / 1000)) + kSegmentCost +
                                            kSegmentCost + (kSegmentCost - (kSegmentCost * 500) / 1000));
  bool found = false;
  for (const std::string& message : log.Messages()) {
    found |= message.find(": Found route \"\" -> \"\".") != std::string::npos;
  }
  EXPECT_TRUE(found);
}

TEST_F(LineNetwork, RejectedStartOrDestinationAndNoPath) {
  auto none = [] { return std::make_unique<Location>(GeoPoint{0, 0}, 0); };
  auto missing = [] { return OnSegment(99, 0, 0, 1); };
  auto notRoad = [] { return OnSegment(5, 0, 0, 1); };
  auto good = [] { return OnSegment(1, 500, 0, 1); };
  const struct {
    const char* name;
    std::function<std::unique_ptr<Location>()> start;
    std::function<std::unique_ptr<Location>()> destination;
    uint32_t result;
    uint32_t kind;
    const char* logged;
  } cases[] = {
      // Text arguments print quoted: the location's (empty) text, then the mark.
      {"start without candidates", none, good, 2, 0, "Route start \"\"\" REJECTED\"."},
      {"start element missing", missing, good, 2, 0, "Route start \"\"\" REJECTED\"."},
      {"start on no road", notRoad, good, 2, 0, "Route start \"\"\" REJECTED\"."},
      {"destination without candidates", good, none, 2, 1, "Route destination \"\"\" REJECTED\"."},
      {"destination on no road", good, notRoad, 2, 1, "Route destination \"\"\" REJECTED\"."},
      {"no path", good, [] { return OnSegment(4, 500, 0, 1); }, 1, 2, "DID NOT find route \"\" -> \"\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Notifier notifier;
    RouteEventSink sink(notifier);
    lmv::testing::CaptureSink log("RouteSearch");
    RouteCalculator calculator(graph_, &notifier, c.start(), c.destination());
    EXPECT_EQ(RunRouteCalculation(calculator), c.result);
    auto events = sink.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_EQ(events[0].route, nullptr);
    bool heard = false;
    for (const std::string& message : log.Messages()) {
      heard |= message.find(c.logged) != std::string::npos;
    }
    EXPECT_TRUE(heard) << c.logged << " in " << testing::PrintToString(log.Messages());
    if (c.kind == 2) {
      EXPECT_EQ(calculator.PhaseText(), "failed");
    }
  }
}

// Messages of paths that the cases above do not log, by level and by how
// the message ends (a calculator's address stands first).
TEST_F(LineNetwork, MessagesOfTheCalculatorAndTheSearch) {
  auto calculate = [this] {
    Notifier notifier;
    RouteEventSink sink(notifier);
    RouteCalculator calculator(graph_, &notifier, OnSegment(1, 500, 0, 0), OnSegment(3, 500, 0, 0));
    EXPECT_EQ(RunRouteCalculation(calculator), 1u);
  };
  // The backward side holds segment 2 as reached from a stalled vertex; the
  // forward step from segment 1 reaches it below best: the path is logged
  // and best stays.
  auto throughStalled = [this] {
    BidirectionalAStar search(graph_);
    search.Reset();
    search.Seed(0, Pseudo(1, 0), 0);
    search.UpdateHeap(1, 0, 0, 1, Pseudo(2, 0), VertexKey::None());
    search.Step(0);
    EXPECT_EQ(search.Best(), BidirectionalAStar::kUnreachable);
  };
  // The marks are text arguments, printed quoted: none for the vertex
  // relaxed, "(stalled)" for the one reached.
  const std::string stalled = "Found shortest path via stalled node: " + std::to_string(Pseudo(1, 0).vertexId) +
                              "\"\" -> " + std::to_string(Pseudo(2, 0).vertexId) + "\"(stalled)\"";
  const struct {
    const char* name;
    std::function<void()> run;
    int level;
    std::string ending;
  } cases[] = {
      // Text arguments print quoted: the location's (empty) text, then the empty mark.
      {"start taken", calculate, ostrellib::debug::kInfo, ": Route start \"\"\"\"."},
      {"destination taken", calculate, ostrellib::debug::kInfo, ": Route destination \"\"\"\"."},
      {"a path through a stalled vertex", throughStalled, ostrellib::debug::kError, stalled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lmv::testing::CaptureSink log("RouteSearch");
    c.run();
    bool heard = false;
    for (const auto& line : log.lines) {
      heard |= line.level == c.level && line.message.size() >= c.ending.size() &&
               line.message.compare(line.message.size() - c.ending.size(), c.ending.size(), c.ending) == 0;
    }
    EXPECT_TRUE(heard) << c.ending << " in " << testing::PrintToString(log.Messages());
  }
}

TEST_F(LineNetwork, ACalculatorStartsAfreshAtEachInitialization) {
  Notifier notifier;
  RouteEventSink sink(notifier);
  RouteCalculator calculator(graph_, &notifier, OnSegment(1, 500, 0, 0), OnSegment(3, 500, 0, 0));
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(RunRouteCalculation(calculator), 1u);
  }
  auto events = sink.Events();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_NE(events[1].route, nullptr);
  EXPECT_EQ(events[1].route->size(), 3u);
  EXPECT_EQ(calculator.StartPositions().size(), 1u);
}

TEST_F(LineNetwork, TheEventIsPostedToTheNotifiersThreadOrDeliveredAtOnce) {
  // At once, on the calculating thread, before the driver returns.
  {
    Notifier notifier;
    RouteEventSink sink(notifier);
    RouteCalculator calculator(graph_, &notifier, OnSegment(1, 500, 0, 0), OnSegment(3, 500, 0, 0));
    ASSERT_EQ(RunRouteCalculation(calculator), 1u);
    auto events = sink.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
  }
  // Posted to the owner thread's queue, handled there.
  Athr owner;
  ASSERT_TRUE(owner.CreateThread());
  {
    Notifier notifier(&owner);
    RouteEventSink sink(notifier);
    RouteCalculator found(graph_, &notifier, OnSegment(1, 500, 0, 0), OnSegment(3, 500, 0, 0));
    ASSERT_EQ(RunRouteCalculation(found), 1u);
    RouteCalculator rejected(graph_, &notifier, OnSegment(99, 0, 0, 1), OnSegment(3, 500, 0, 0));
    ASSERT_EQ(RunRouteCalculation(rejected), 2u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink.Count() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto events = sink.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 2u);
    EXPECT_NE(events[0].route, nullptr);
    EXPECT_EQ(events[1].kind, 0u);
    for (const auto& event : events) {
      EXPECT_NE(event.thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(owner.HardStop());
  }
}

} // namespace

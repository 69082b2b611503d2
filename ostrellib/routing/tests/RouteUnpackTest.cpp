// Unpacking a route over hand-assembled routing data: a shortcut through a
// middle vertex (whose edge towards the shortcut's start is stored at the
// middle vertex) and an edge with a via list, in the forward and in the
// backward half of the route; an edge that cannot be found again and a
// cycle of shortcuts fail the route with its one event.
#include <gtest/gtest.h>

#include "ostrellib/journey/RouteEvent.h"
#include "ostrellib/routing/RouteCalculator.h"
#include "ostrellib/routing/tests/RouteFixtures.h"
#include "tests/support/CaptureSink.h"

using namespace ostrellib::routing;
using namespace route_fixture;
using ostrellib::core::Notifier;
using ostrellib::position::Location;
using ostrellib::position::SegmentCandidate;
using road_fixture::At;

namespace {

constexpr uint32_t kMap = 6;
constexpr uint32_t kAgainst = 0x80000000u;

enum class Variant { kSound, kEdgeMissing, kShortcutCycle };

// Vertices by index: the digitised directions of segments 1, 2, 3 and 5,
// then the other directions. 3 is the top in both; 2 lies below 1 and 3.
enum : uint32_t { v1, v2, v3, v5, w1, w2, w3, w5 };

std::vector<VertexSpec> Overlay(Variant variant) {
  std::vector<VertexSpec> vertices(8);
  // Travel 1 -> 3 through 2: the shortcut at 1; 2 holds the edges into
  // 1 (for the backward search) and on to 3.
  vertices[v1] = {1, 0, 0, {v2}, {EdgeSpec{v3, 1, 144, v2, {}}}};
  vertices[v2] = {2, 0, 0, {}, {EdgeSpec{v1, 2, 72, -1, {}}, EdgeSpec{v3, 1, 72, -1, {}}}};
  if (variant == Variant::kEdgeMissing) {
    vertices[v2].edges.pop_back();
  } else if (variant == Variant::kShortcutCycle) {
    vertices[v2].edges.back().middle = v1;
  }
  vertices[v3] = {3, 1, 0, {v1, v2, v5, w3}, {EdgeSpec{w3, 1, 100000, -1, {}}}};
  // Travel 3 -> 4 -> 5 as one edge with segment 4 in its via list, at 5
  // for the backward search.
  vertices[v5] = {5, 0, 0, {}, {EdgeSpec{v3, 2, 144, -1, {4}}}};
  // The mirror: travel 5 -> 4 -> 3 forward through the via list, 3 -> 2 -> 1
  // backward through the shortcut at 1.
  vertices[w5] = {5 | kAgainst, 0, 0, {}, {EdgeSpec{w3, 1, 144, -1, {4 | kAgainst}}}};
  vertices[w3] = {3 | kAgainst, 1, 0, {w5, w1, w2, v3}, {EdgeSpec{v3, 1, 100000, -1, {}}}};
  vertices[w1] = {1 | kAgainst, 0, 0, {w2}, {EdgeSpec{w3, 2, 144, w2, {}}}};
  vertices[w2] = {2 | kAgainst, 0, 0, {}, {EdgeSpec{w3, 2, 72, -1, {}}, EdgeSpec{w1, 1, 72, -1, {}}}};
  return vertices;
}

class HandAssembledOverlay : public ::testing::TestWithParam<Variant> {
protected:
  void Build(Variant variant) {
    std::vector<uint32_t> offsets;
    const Bytes routing = EncodeRouting(Overlay(variant), &offsets);
    std::vector<MapPoint> junctions;
    for (int32_t i = 0; i <= 5; ++i) {
      junctions.push_back(At(400 * i, 0));
    }
    std::vector<SegmentSpec> segments(5);
    for (uint32_t i = 0; i < 5; ++i) {
      segments[i].from = i;
      segments[i].to = i + 1;
    }
    const uint32_t forward[] = {offsets[v1], offsets[v2], offsets[v3], kNoVertex, offsets[v5]};
    const uint32_t backward[] = {offsets[w1], offsets[w2], offsets[w3], kNoVertex, offsets[w5]};
    for (uint32_t i = 0; i < 5; ++i) {
      segments[i].vertex0 = forward[i];
      segments[i].vertex1 = backward[i];
    }
    map_ = road_fixture::WriteRoadMap(kMap, BuildRoads(junctions, segments), {{"ROUT", routing}});
    ASSERT_NE(map_, nullptr);
    ASSERT_NE(map_->RoutingData(), nullptr);
    ASSERT_TRUE(maps_.Maps().Add(map_.get()));
  }

  std::unique_ptr<Location> OnSegment(uint32_t segment, uint8_t direction) {
    auto location = std::make_unique<Location>(GeoPoint{1, 1}, 0);
    location->AddCandidate(SegmentCandidate{kMap, segment, 500, direction, 0, 0, 0});
    return location;
  }

  std::unique_ptr<MapArchive> map_;
  road_fixture::ScopedMapSet maps_;
  OverlayGraph graph_;
};

using Segments = std::vector<std::pair<uint32_t, uint8_t>>;

TEST_F(HandAssembledOverlay, ShortcutAndViaListUnpackInBothHalves) {
  Build(Variant::kSound);
  const struct {
    const char* name;
    uint32_t from;
    uint32_t to;
    uint8_t direction;
    Segments expected;
  } cases[] = {
      {"shortcut forward, via list backward", 1, 5, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {"via list forward, shortcut backward", 5, 1, 1, {{5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Notifier notifier;
    RouteEventSink sink(notifier);
    RouteCalculator calculator(graph_, &notifier, OnSegment(c.from, c.direction), OnSegment(c.to, c.direction));
    ASSERT_EQ(RunRouteCalculation(calculator), 1u);
    EXPECT_TRUE(calculator.Search().Found());
    // 36 on the start, 144 + 144 and 36 on the destination, over the top vertex.
    EXPECT_EQ(calculator.Search().Best(), 36u + 144u + 144u + 36u);
    auto events = sink.Events();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_NE(events[0].route, nullptr);
    Segments segments;
    for (const auto& segment : *events[0].route) {
      EXPECT_EQ(segment.mapId, kMap);
      segments.emplace_back(segment.segmentId, segment.direction);
    }
    EXPECT_EQ(segments, c.expected);
  }
}

TEST_F(HandAssembledOverlay, AnEdgeThatCannotBeUnpackedFailsTheRoute) {
  const struct {
    const char* name;
    Variant variant;
    const char* logged;
  } cases[] = {
      {"edge missing", Variant::kEdgeMissing, "No edge from vertex"},
      {"shortcut cycle", Variant::kShortcutCycle, "exceeds 4194304 segments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    maps_.Maps().Remove(kMap);
    Build(c.variant);
    Notifier notifier;
    RouteEventSink sink(notifier);
    lmv::testing::CaptureSink log("RouteSearch");
    RouteCalculator calculator(graph_, &notifier, OnSegment(1, 0), OnSegment(5, 0));
    ASSERT_EQ(RunRouteCalculation(calculator), 1u);
    EXPECT_TRUE(calculator.Search().Found());
    auto events = sink.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 2u);
    EXPECT_EQ(events[0].route, nullptr);
    EXPECT_EQ(calculator.PhaseText(), "failed");
    bool heard = false, failed = false;
    for (const std::string& message : log.Messages()) {
      heard |= message.find(c.logged) != std::string::npos;
      failed |= message.find("DID NOT find route") != std::string::npos;
    }
    EXPECT_TRUE(heard);
    EXPECT_TRUE(failed);
  }
}

} // namespace
